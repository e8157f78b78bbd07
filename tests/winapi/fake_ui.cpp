// The fake user32/comdlg32 side: one modal dialog run with the platform's loop rules, its
// controls, message boxes that pump the posted queue, and the open-file dialog.
#include <cstring>
#include <strings.h>

#include "../shared/dialog_controls.h"
#include "fake.h"
#include "fake_record.h"
#include "resource.h"

namespace fake {

// Runs one modal dialog without any real windows: DialogBoxParamA rebuilds the controls, sends
// WM_INITDIALOG and then loops until EndDialog has been called or the scripted user has nothing
// left to do. Every message reaches the program's dialog procedure through Deliver, whether it
// comes from a click, from the posted queue or from a message box that pumps that queue while
// open. The other entry points read or change the same dialog object, and tests inspect it after
// the run.
Dialog dialog;
// Actions run one at a time, each only when the dialog is visible and no posted message waits.
// Those left when a run ends stay queued until Reset.
std::deque<std::function<void()>> user;
// Set when the actions run out while the dialog is still open; the run is then ended, as it would
// otherwise loop forever.
bool abandoned;
// When set, DialogBoxParamA returns dialogShortcutValue without calling the dialog procedure.
bool dialogShortcut;
INT_PTR dialogShortcutValue;
int dialogRuns;
std::vector<Box> boxes;
OpenFile openFile;

// A made-up value that is only compared, never dereferenced.
static HWND const kDialogWindow = reinterpret_cast<HWND>(0xd1a10);
static HICON const kAppIcon = reinterpret_cast<HICON>(0x1c0);
static bool g_running;               // inside DialogBoxParamA, before the run has ended
// A stack, because a message box opened by one handler can dispatch a posted message before that
// handler returns.
static std::vector<int> g_handling;  // the messages being handled, innermost last

int HandlingNow() { return g_handling.empty() ? kNoMessage : g_handling.back(); }

// Each id gets its own window value, and the label's id of -1 gives 0x1ffff, so EnableWindow can
// find a control by its window alone.
static HWND ControlWindow(int id) { return reinterpret_cast<HWND>(static_cast<intptr_t>(0x20000 + id)); }

using controls::Name;

// The controls of IDD_DRIVER as the template creates them, the startup radios among them: all
// enabled, none checked.
static void CreateControls() {
  struct {
    int id;
    const char* text;
  } const kTemplate[] = {
      {-1, "Full pathname of the driver"},
      {IDC_PATH, ""},
      {IDC_BROWSE, "..."},
      {IDC_INSTALL, "Install"},
      {IDC_START, "Start"},
      {IDC_STOP, "Stop"},
      {IDC_REMOVE, "Remove"},
      {IDC_STATUS, ""},
      {IDCANCEL, "Close"},
  };
  dialog.controls.clear();
  for (const auto& c : kTemplate) {
    Control control;
    control.text = c.text;
    control.hwnd = ControlWindow(c.id);
    dialog.controls[c.id] = control;
  }
  // Ids and labels come from the shared table, so the radios here follow any change made there.
  for (const controls::StartupRadio& r : controls::kRadios) {
    Control control;
    control.text = r.label;
    control.hwnd = ControlWindow(r.id);
    dialog.controls[r.id] = control;
  }
}

// Controls are created here as well, so they can be looked at before a run. DialogBoxParamA builds
// them afresh, so text typed before it is lost; typing belongs in a user action.
void ResetUi() {
  dialog = Dialog();
  CreateControls();
  user.clear();
  abandoned = false;
  dialogShortcut = false;
  dialogShortcutValue = 0;
  dialogRuns = 0;
  boxes.clear();
  openFile = OpenFile();
  g_running = false;
  g_handling.clear();
}

// Any window other than the dialog's is treated as having no controls, so a wrong handle shows up
// as a missing control.
static Control* FindControl(HWND dialogWindow, int id) {
  if (dialogWindow != kDialogWindow) return nullptr;
  auto c = dialog.controls.find(id);
  return c == dialog.controls.end() ? nullptr : &c->second;
}

static INT_PTR Deliver(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) calls.push_back("WM_COMMAND " + Name(LOWORD(wParam)));
  // Paired with the pop after the procedure returns, so HandlingNow names the innermost message.
  // Messages other than commands and WM_INITDIALOG count as kNoMessage.
  g_handling.push_back(message == WM_COMMAND ? LOWORD(wParam) : message == WM_INITDIALOG ? kInitDialog : kNoMessage);
  INT_PTR result = dialog.proc(kDialogWindow, message, wParam, lParam);
  g_handling.pop_back();
  return result;
}

// A click: the button sends WM_COMMAND with BN_CLICKED (0) and its own window, synchronously.
// A disabled button takes no click.
static void SendCommandFrom(int id) {
  Control* c = FindControl(kDialogWindow, id);
  if (c && !c->enabled) {
    calls.push_back("click ignored " + Name(id));
    return;
  }
  // The cast to WORD keeps the high half zero, which is the BN_CLICKED code. An id of -1 becomes
  // 0xffff; widened with its sign it would fill the notification code too.
  Deliver(WM_COMMAND, static_cast<WPARAM>(static_cast<WORD>(id)), reinterpret_cast<LPARAM>(ControlWindow(id)));
}

// Handles posted messages until none is waiting or the run has ended.
static void Pump() {
  // Checked again before each message: once a handler ends the dialog, the messages still queued
  // are not delivered.
  while (g_running && !dialog.ended && !dialog.posted.empty()) {
    Dialog::Message m = dialog.posted.front();
    // Removed before delivery, since the handler may open a message box that pumps this same queue
    // and would otherwise handle the message again.
    dialog.posted.pop_front();
    Deliver(m.message, m.wParam, m.lParam);
  }
}

// Changes the text directly: the dialog procedure gets no notification.
void TypePath(const std::string& text) { dialog.controls[IDC_PATH].text = text; }

void Click(int id) {
  // Radios take their own path because their marks have to change as well as the command being
  // sent.
  if (controls::Radio(id)) {
    SelectRadio(id);
    return;
  }
  SendCommandFrom(id);
}

// The command carries no control window and skips the enabled check. The template has no IDOK
// control, so the procedure sees a command with no button behind it.
void PressEnter() { Deliver(WM_COMMAND, IDOK, 0); }
// Reaches the procedure even while the Close button is disabled, unlike a click on it.
void PressEscape() { Deliver(WM_COMMAND, IDCANCEL, 0); }

void SelectRadio(int id) {
  Control* c = FindControl(kDialogWindow, id);
  if (c && !c->enabled) {
    calls.push_back("click ignored " + Name(id));
    return;
  }
  // The marks move before the command is sent, so a handler that asks IsDlgButtonChecked already
  // sees the new choice, and exactly one radio is checked.
  for (const controls::StartupRadio& r : controls::kRadios) dialog.controls[r.id].checked = r.id == id;
  SendCommandFrom(id);
}

}  // namespace fake

using namespace fake;

INT_PTR WINAPI DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
  DWORD code;
  if (Failing("DialogBoxParamA", std::string("DialogBoxParamA ") + templateName, &code))
    return Failed<INT_PTR>(code, -1);
  ++dialogRuns;
  // A fresh dialog is filled in even when the shortcut is taken, so tests can still inspect the
  // template name, owner and parameter.
  dialog = Dialog();
  CreateControls();
  dialog.proc = proc;
  dialog.templateName = templateName;
  dialog.owner = owner;
  dialog.initParam = param;
  if (dialogShortcut) return dialogShortcutValue;
  if (strcasecmp(templateName, "IDD_DRIVER") != 0 || !proc) return -1;

  dialog.hwnd = kDialogWindow;
  // Must be set before WM_INITDIALOG, because EndDialog and PostMessageA refuse to work outside a
  // run and the procedure may call either while initializing.
  g_running = true;

  calls.push_back("WM_INITDIALOG");
  // The path field is passed as the control due to get the focus. The procedure's answer is not
  // used.
  Deliver(WM_INITDIALOG, reinterpret_cast<WPARAM>(ControlWindow(IDC_PATH)), param);
  // One step per turn, in order of priority: posted messages, then showing the dialog, then a user
  // action. If initialization already ended the dialog, the loop is not entered and the dialog is
  // not shown by it.
  while (!dialog.ended) {
    if (!dialog.posted.empty()) {
      Pump();
    } else if (!dialog.visible) {
      // The modal loop shows a still-hidden dialog the first time it finds the queue empty.
      calls.push_back("loop shows dialog");
      // A dialog that shows itself before the queue runs empty does not come here, so shownByLoop
      // tells the two cases apart.
      dialog.visible = true;
      ++dialog.shownByLoop;
    } else if (!user.empty()) {
      std::function<void()> action = user.front();
      // Taken off the queue before it runs, so an action may add further actions without being
      // repeated itself.
      user.pop_front();
      action();
    } else {
      abandoned = true;
      dialog.ended = true;
      dialog.endValue = kAbandoned;
    }
  }
  // Later calls to EndDialog and PostMessageA now fail. The rest of the dialog object stays for
  // tests to examine until the next run or Reset.
  g_running = false;
  dialog.hwnd = nullptr;
  return dialog.endValue;
}

BOOL WINAPI EndDialog(HWND window, INT_PTR result) {
  DWORD code;
  if (Failing("EndDialog", "EndDialog " + std::to_string(result), &code)) return Failed<BOOL>(code, FALSE);
  if (window != kDialogWindow || !g_running) return FALSE;
  // The first result stands; a second call still answers TRUE but changes nothing. This only marks
  // the end, so the handler runs on and the loop stops after it returns.
  if (!dialog.ended) {
    dialog.ended = true;
    dialog.endValue = result;
  }
  return TRUE;
}

int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  DWORD code;
  if (Failing("MessageBoxA", std::string("MessageBoxA ") + text, &code)) return Failed(code, 0);
  // Visibility and the held mutex are noted before pumping, because the messages handled while the
  // box is open can change both.
  boxes.push_back(Box{owner, text, caption ? caption : "", type, dialog.visible, MutexOwnedHere()});
  // The box's own loop dispatches whatever is posted to the dialog while it is open.
  Pump();
  return IDOK;
}

UINT WINAPI GetDlgItemTextW(HWND window, int id, LPWSTR buffer, int size) {
  DWORD code;
  // The platform empties the buffer before it looks for the control.
  if (Failing("GetDlgItemTextW", "", &code)) {
    if (size > 0) buffer[0] = 0;
    return Failed<UINT>(code, 0);
  }
  Control* c = FindControl(window, id);
  // A missing control answers 0, just as an empty one does, and sets no last error.
  if (!c || size <= 0) {
    if (size > 0) buffer[0] = 0;
    return 0;
  }
  std::u16string text = Utf16(c->text);
  // For "abcdef", size 7 copies all 6 units, while size 4 copies 3 and answers 3. The cut text
  // gives no other sign that it was cut.
  size_t n = text.size() < static_cast<size_t>(size) ? text.size() : static_cast<size_t>(size - 1);
  memcpy(buffer, text.data(), n * sizeof(WCHAR));
  buffer[n] = 0;
  return static_cast<UINT>(n);
}

// The control keeps the platform's text: an 8-bit one as the code page reads it.
BOOL WINAPI SetDlgItemTextA(HWND window, int id, LPCSTR text) {
  DWORD code;
  if (Failing("SetDlgItemTextA", "SetDlgItemTextA " + Name(id) + " " + text, &code)) return Failed<BOOL>(code, FALSE);
  Control* c = FindControl(window, id);
  if (!c) {
    SetLastError(1400);  // ERROR_INVALID_WINDOW_HANDLE, as the platform says for a missing control
    return FALSE;
  }
  // The recorded line holds the bytes as passed, while the control holds their converted reading,
  // so the two can differ for text outside ASCII.
  c->text = Truth(text);
  return TRUE;
}

BOOL WINAPI SetDlgItemTextW(HWND window, int id, LPCWSTR text) {
  DWORD code;
  // Converted first because the recorded line needs it; the same text is then stored in the
  // control.
  std::string utf8 = Utf8(text);
  if (Failing("SetDlgItemTextW", "SetDlgItemTextW " + Name(id) + " " + utf8, &code)) return Failed<BOOL>(code, FALSE);
  Control* c = FindControl(window, id);
  if (!c) {
    SetLastError(1400);
    return FALSE;
  }
  c->text = utf8;
  return TRUE;
}

HWND WINAPI GetDlgItem(HWND window, int id) {
  DWORD code;
  if (Failing("GetDlgItem", "", &code)) return Failed<HWND>(code, nullptr);
  Control* c = FindControl(window, id);
  return c ? c->hwnd : nullptr;
}

BOOL WINAPI EnableWindow(HWND window, BOOL enable) {
  // The caller passes a window, not an id, so the controls are searched for it. The call is
  // recorded inside the loop to name the control, and the return keeps it from being recorded a
  // second time below.
  for (auto& entry : dialog.controls) {
    if (entry.second.hwnd == window) {
      Observed("EnableWindow", "EnableWindow " + Name(entry.first) + " " + std::to_string(enable ? 1 : 0));
      // Read before the change: the platform answers whether the window was disabled earlier, not
      // whether the call worked.
      bool wasDisabled = !entry.second.enabled;
      entry.second.enabled = enable != FALSE;
      return wasDisabled;
    }
  }
  Observed("EnableWindow", "EnableWindow (no window)");
  return FALSE;
}

BOOL WINAPI IsWindowVisible(HWND window) {
  Observed("IsWindowVisible", "");
  return window == kDialogWindow && dialog.visible;
}

BOOL WINAPI ShowWindow(HWND window, int show) {
  Observed("ShowWindow", "ShowWindow " + std::to_string(show));
  if (window != kDialogWindow) return FALSE;
  // The answer is the previous visibility, so FALSE for the dialog means it was hidden, not that
  // showing it failed.
  BOOL was = dialog.visible;
  dialog.visible = show != SW_HIDE;
  return was;
}

BOOL WINAPI CheckRadioButton(HWND window, int first, int last, int check) {
  DWORD code;
  if (Failing("CheckRadioButton", "CheckRadioButton " + Name(first) + " " + Name(last) + " " + Name(check), &code))
    return Failed<BOOL>(code, FALSE);
  if (window != kDialogWindow) return FALSE;
  // Both ends are included and ids without a control are skipped. A check outside the range clears
  // every radio in it. No WM_COMMAND is sent, unlike a click.
  for (int id = first; id <= last; ++id) {
    Control* c = FindControl(window, id);
    if (c) c->checked = id == check;
  }
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND window, int id) {
  Observed("IsDlgButtonChecked", "");
  Control* c = FindControl(window, id);
  return c && c->checked ? BST_CHECKED : BST_UNCHECKED;
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD code;
  if (Failing("PostMessageA",
              message == WM_COMMAND ? "PostMessageA " + Name(LOWORD(wParam))
                                    : "PostMessageA message " + std::to_string(message),
              &code))
    return Failed<BOOL>(code, FALSE);
  // Outside a run there is no queue to serve. Inside one the message only waits: Pump delivers it
  // later, from the main loop or from an open message box.
  if (window != kDialogWindow || !g_running) return FALSE;
  dialog.posted.push_back(Dialog::Message{message, wParam, lParam});
  return TRUE;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
  DWORD code;
  if (Failing("LoadIconA", std::string("LoadIconA ") + name, &code)) return Failed<HICON>(code, nullptr);
  // Resource names are matched without regard to case.
  return strcasecmp(name, "APPICON") == 0 ? kAppIcon : nullptr;
}

DWORD WINAPI SetClassLongA(HWND window, int index, LONG value) {
  DWORD code;
  if (Failing("SetClassLongA", "SetClassLongA " + std::to_string(index), &code)) return Failed<DWORD>(code, 0);
  if (window != kDialogWindow || index != GCL_HICON) return 0;
  HICON old = dialog.classIcon;
  // The 32-bit value is widened to a handle. The fake icon is small enough to survive this, so
  // both class setters store the same icon.
  dialog.classIcon = reinterpret_cast<HICON>(static_cast<intptr_t>(value));
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(old));
}

ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value) {
  DWORD code;
  if (Failing("SetClassLongPtrA", "SetClassLongPtrA " + std::to_string(index), &code))
    return Failed<ULONG_PTR>(code, 0);
  if (window != kDialogWindow || index != GCLP_HICON) return 0;
  HICON old = dialog.classIcon;
  dialog.classIcon = reinterpret_cast<HICON>(value);
  return reinterpret_cast<ULONG_PTR>(old);
}

// Only the file dialog's DLL, by its full path in the system directory, is there to load.
static HMODULE const kComdlg32 = reinterpret_cast<HMODULE>(0xc0d1);

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  DWORD code;
  if (Failing("LoadLibraryA", std::string("LoadLibraryA ") + fileName, &code)) return Failed<HMODULE>(code, nullptr);
  // Only the full path matches, in any letter case: with the default directory
  // "C:\\windows\\system32\\comdlg32.dll" loads, while a bare "comdlg32.dll" is reported as not
  // found.
  if (files.comdlg32Missing || strcasecmp(fileName, (fake::system.systemDirectory + "\\comdlg32.dll").c_str()) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  // Raised once per successful load and lowered by FreeLibrary, so a load without its release
  // shows in the count.
  ++files.loadedLibraries;
  return kComdlg32;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name) {
  DWORD code;
  if (Failing("GetProcAddress", std::string("GetProcAddress ") + name, &code)) return Failed<FARPROC>(code, nullptr);
  // The exported name must match in letter case too, unlike the library path.
  if (module != kComdlg32 || strcmp(name, "GetOpenFileNameW") != 0) return nullptr;
  // The pointer leads back to the fake below, so a call made through it is recorded and can be
  // made to fail like a direct one.
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&GetOpenFileNameW));
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  DWORD code;
  if (Failing("FreeLibrary", "FreeLibrary", &code)) return Failed<BOOL>(code, FALSE);
  if (module != kComdlg32) return FALSE;
  --files.loadedLibraries;
  return TRUE;
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW record) {
  DWORD code;
  if (Failing("GetOpenFileNameW", "GetOpenFileNameW", &code)) return Failed<BOOL>(code, FALSE);
  ++openFile.calls;
  // A copy of the structure only: its pointers still refer to the caller's buffers, whose contents
  // may be gone after the call.
  openFile.record = *record;
  openFile.filter.clear();
  if (record->lpstrFilter) {
    const WCHAR* p = record->lpstrFilter;
    // The filter is a run of terminated strings closed by an empty one. "Drivers\0*.sys\0\0"
    // becomes "Drivers|*.sys||", the last bar standing for the closing empty string.
    while (*p) {
      std::u16string piece(p);
      openFile.filter += Utf8(piece) + '|';
      // One more than the length, to step over the piece's terminator.
      p += piece.size() + 1;
    }
    openFile.filter += '|';
  }
  // Read before the choice is written, as both use the same buffer.
  openFile.initialFile = record->lpstrFile ? Utf8(record->lpstrFile) : "";
  // Without a pick the call answers as if the user had cancelled, and the file buffer stays as it
  // was.
  if (!openFile.pick) return FALSE;
  // A path that does not fit the file buffer makes the call fail.
  std::u16string choice = Utf16(openFile.choice);
  // The terminator counts: a path of 10 units needs nMaxFile of at least 11.
  if (choice.size() + 1 > record->nMaxFile) return FALSE;
  memcpy(record->lpstrFile, choice.c_str(), (choice.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

static HWINSTA const kStation = reinterpret_cast<HWINSTA>(0x57a7);

HWINSTA WINAPI GetProcessWindowStation(void) {
  DWORD code;
  if (Failing("GetProcessWindowStation", "GetProcessWindowStation", &code)) return Failed<HWINSTA>(code, nullptr);
  if (fake::system.noStation) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return kStation;
}

BOOL WINAPI GetUserObjectInformationA(HANDLE object, int index, PVOID info, DWORD length, LPDWORD needed) {
  DWORD code;
  if (Failing("GetUserObjectInformationA", "GetUserObjectInformationA " + std::to_string(index), &code))
    return Failed<BOOL>(code, FALSE);
  if (object != static_cast<HANDLE>(kStation) || index != UOI_FLAGS) {
    // A wrong handle is reported ahead of a wrong index when both are bad.
    SetLastError(object != static_cast<HANDLE>(kStation) ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Written before the length check, so a caller whose buffer is too small still learns the size
  // it needs.
  if (needed) *needed = sizeof(USEROBJECTFLAGS);
  if (length < sizeof(USEROBJECTFLAGS)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  USEROBJECTFLAGS flags = {FALSE, FALSE, fake::system.stationFlags};
  memcpy(info, &flags, sizeof flags);
  return TRUE;
}

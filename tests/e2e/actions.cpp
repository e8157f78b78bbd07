/*
 * Drives a program from another process the way a user would: it copies and starts the executable,
 * finds its windows by process id and caption, and reads and works their controls through
 * messages. Clicks, key presses and box dismissals are posted and then followed by SettleProcess,
 * so that a caller reads the state the handler left behind. Waits poll for a window or for the end
 * of the process, whichever comes first. Runs can also be started on a desktop of their own, where
 * their debugger output, gathered by a reader thread into one locked list, stands in for what a
 * user would see.
 */
#include "actions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "../shared/dialog_controls.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

namespace e2e {
namespace {

// The ids are those under which BoxText and BoxIcon find the text and the picture inside a message
// box. TEXT_BUFFER counts bytes in WindowText but wide characters in ReadControlUtf8.
enum { TEXT_BUFFER = 4096, MSGBOX_TEXT_ID = 0xFFFF, MSGBOX_ICON_ID = 1088 };

// A message sent to another thread is answered only when that thread next fetches messages,
// which may be after a slow service call. SMTO_ABORTIFHUNG would give up on a thread that has
// not fetched for 5 s, as a busy machine can make it; only the timeout bounds the wait here.
bool Send(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result) {
  DWORD_PTR ignored = 0;
  // False means that no answer came, because of the timeout or because the window has gone. An
  // answer of 0 is still a success and is found in result.
  return SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL, DEFAULT_WAIT_MS,
                             result ? result : &ignored) != 0;
}

// Makes the case's name usable as one directory or file name: "install/start: twice" becomes
// "install_start__twice". Names that differ only in the replaced characters end up the same.
std::string CaseDirName() {
  std::string name = CurrentCase();
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == ' ') c = '_';
  return name;
}

// When the window has gone the buffer stays empty, so the result matches no class a caller
// compares it with.
std::string ClassName(HWND window) {
  char name[64] = "";
  GetClassNameA(window, name, sizeof name);
  return name;
}

// Question and answer of one enumeration, handed to the callback through its LPARAM.
// FindAnyVisible looks at pid alone, so caption and visibleOnly mean nothing to it.
struct WindowQuery {
  DWORD pid;
  const char* caption;
  bool visibleOnly;
  HWND found;
};

// TRUE goes on to the next window and FALSE ends the enumeration, so the first match is the one
// kept. "#32770" is the system's dialog class, which message boxes have too.
BOOL CALLBACK MatchWindow(HWND window, LPARAM param) {
  WindowQuery* query = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != query->pid || ClassName(window) != "#32770") return TRUE;
  if (query->visibleOnly && !IsWindowVisible(window)) return TRUE;
  // The caption as the window manager holds it: for another process's window GetWindowTextA
  // asks no one, so a search neither waits for a busy program nor trips on a closing window.
  char caption[64] = "";
  GetWindowTextA(window, caption, sizeof caption);
  // The comparison minds case, and must: "Tavrin" is a box and "TAVRIN" the dialog, and class and
  // process do not tell them apart.
  if (std::string(caption) != query->caption) return TRUE;
  query->found = window;
  return FALSE;
}

// Null when nothing matches. EnumWindows goes through the desktop of the calling thread, so the
// windows of a run started unseen are not found this way; WindowsOnUnseenDesktop looks for those.
HWND FindTopLevel(const Run& run, const char* caption, bool visibleOnly) {
  WindowQuery query = {run.process.dwProcessId, caption, visibleOnly, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// Takes whatever the process shows, of any class and caption, because the destructor of Run has to
// picture windows that no case expected.
BOOL CALLBACK FindAnyVisible(HWND window, LPARAM param) {
  WindowQuery* query = reinterpret_cast<WindowQuery*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid != query->pid || !IsWindowVisible(window)) return TRUE;
  query->found = window;
  return FALSE;
}

// A 32-bit top-down DIB of w x h pixels, selected into a memory DC.
struct Canvas {
  // The canvas owns the DC and the bitmap. A copy of it would release both a second time, so keep
  // it a local of the comparison that uses it.
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* pixels = nullptr;
  int width, height;
  Canvas(int w, int h) : width(w), height(h) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height puts the top row first, so the pixel at column x and row y is pixels[y *
    // width + x]; rows of 32-bit pixels need no padding.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc = CreateCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<DWORD*>(bits);
    if (bitmap) old = SelectObject(dc, bitmap);
  }
  // The DC's first bitmap goes back in before the deletion, since a bitmap still selected into a
  // DC cannot be deleted.
  ~Canvas() {
    if (old) SelectObject(dc, old);
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
  // The pointer stays null when the DIB could not be made, so this must be asked before Fill or
  // any use of pixels.
  bool ok() const { return pixels != nullptr; }
  void Fill(DWORD rgbx) {
    for (int i = 0; i < width * height; ++i) pixels[i] = rgbx;
  }
};

// Compares the three colour bytes, each with a tolerance of 24, and ignores the top byte. 0x204060
// and 0x385860 are close (differences 24, 24 and 0); with 0x395860 the first difference is 25 and
// they are not.
bool Close(DWORD a, DWORD b) {
  for (int shift = 0; shift < 24; shift += 8) {
    int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    if (d > 24 || d < -24) return false;
  }
  return true;
}

HWND ProgramDialog(DWORD pid) {
  WindowQuery query = {pid, "TAVRIN", false, nullptr};
  EnumWindows(MatchWindow, reinterpret_cast<LPARAM>(&query));
  return query.found;
}

// A process object outlives its process while someone holds a handle to it, as a Run does, so
// being able to open it proves nothing: the wait of 0 ms tells whether it has ended. An id that
// cannot be opened counts as gone.
bool ProcessGone(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// A dialog that does not take a message is fine only when it is on its way out: the run ended.
void RequireEnding(HWND dialog, DWORD pid, const char* what) {
  // Either sign is enough, because the window can be destroyed a while before its process ends.
  REQUIRE(WaitUntil([&] { return !IsWindow(dialog) || ProcessGone(pid); }, DEFAULT_WAIT_MS),
          "the dialog %s and stays (%lu ms)", what, static_cast<unsigned long>(DEFAULT_WAIT_MS));
}

// Returns once the dialog has handled what reached it before the call, or has ended. A handler
// that opens a message box does not block this: the box's own loop fetches the marker, so a click
// settles with its box still up. Without a dialog there is nothing to wait for.
void SettleProcess(DWORD pid) {
  HWND dialog = ProgramDialog(pid);
  if (!dialog) return;
  // The message being handled now: the thread answers a sent message only once it fetches
  // messages again, so the answer means that handler has returned (or runs a box's loop).
  if (!Send(dialog, WM_NULL, 0, 0, nullptr)) return RequireEnding(dialog, pid, "does not answer");
  // Messages already posted: a sent message jumps the queue of posted ones, so a posted marker
  // is needed. The thread's posted messages are handled in order, whatever window they are
  // for, so once the marker has been, everything posted before it has been too. The marker is
  // the path box's modified flag, which the program never reads and which shows nowhere.
  HWND edit = GetDlgItem(dialog, IDC_PATH);
  // The flag is cleared by a sent message, done on return, before the marker that sets it is
  // posted. Otherwise the flag left by an earlier call would pass for this call's marker.
  if (!edit || !Send(edit, EM_SETMODIFY, FALSE, 0, nullptr) || !PostMessageA(edit, EM_SETMODIFY, TRUE, 0))
    return RequireEnding(dialog, pid, "takes no message in its path box");
  bool handled = WaitUntil(
      [&] {
        DWORD_PTR modified = 0;
        if (Send(edit, EM_GETMODIFY, 0, 0, &modified) && modified) return true;
        // A dialog that ended drops what was still queued for it.
        return !IsWindow(edit) || ProcessGone(pid);
      },
      DEFAULT_WAIT_MS);
  REQUIRE(handled, "the dialog did not handle a posted message within %lu ms",
          static_cast<unsigned long>(DEFAULT_WAIT_MS));
}

// Gives 0 once the window is destroyed, which is why callers take the id before they post anything
// that may close the window.
DWORD WindowProcess(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

}  // namespace

// Directories count as well, and a path that cannot be queried for whatever reason counts as
// absent.
bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void Settle(HWND window) {
  DWORD pid = WindowProcess(window);
  if (pid) SettleProcess(pid);
}

// Gives a case its own directory, emptied first so that settings and files of an earlier run
// cannot affect it. With the arch x64, the case "ini/read" gets C:\e2e\x64\ini_read. The settings
// file is only named here, not created; a case that wants one writes it with WriteSetting.
ProgramCopy PrepareCopy(const char* exeName, const char* iniName, const char* dirName) {
  REQUIRE(!Options().exe.empty(), "no executable under test (--exe)");
  ProgramCopy copy;
  copy.dir = "C:\\e2e\\" + Options().arch + "\\" + (dirName ? std::string(dirName) : CaseDirName());
  RemoveTree(copy.dir);
  MakeDirectories(copy.dir);
  copy.exe = copy.dir + "\\" + exeName;
  copy.ini = copy.dir + "\\" + iniName;
  // A failure that sets no error would otherwise be reported with an older call's code. The code
  // is read right after the call, before the work of reporting can change it.
  SetLastError(0xdeadbeef);
  BOOL copied = CopyFileA(Options().exe.c_str(), copy.exe.c_str(), FALSE);
  DWORD error = GetLastError();
  REQUIRE(copied, "copy %s to %s failed with %lu", Options().exe.c_str(), copy.exe.c_str(), error);
  return copy;
}

// ini must be a full path, because the profile functions look for a bare file name in the Windows
// directory. A null value deletes the key.
void WriteSetting(const std::string& ini, const char* section, const char* key, const char* value) {
  SetLastError(0xdeadbeef);
  BOOL written = WritePrivateProfileStringA(section, key, value, ini.c_str());
  DWORD error = GetLastError();
  REQUIRE(written, "writing [%s] %s to %s failed with %lu", section, key, ini.c_str(), error);
}

// False when the key is absent, and value is then left as it was. value may be null when only the
// presence matters. Values longer than 1023 characters come back cut.
bool ReadSetting(const std::string& ini, const char* section, const char* key, std::string* value) {
  // A default that no real value has tells "absent" apart from "empty".
  static const char absent[] = "\001absent\001";
  char buffer[1024];
  GetPrivateProfileStringA(section, key, absent, buffer, sizeof buffer, ini.c_str());
  if (std::string(buffer) == absent) return false;
  if (value) *value = buffer;
  return true;
}

void MakeDirectories(const std::string& path) {
  // Starting at 3 skips the drive and its backslash, so path must be absolute. "C:\e2e\x64"
  // creates "C:\e2e" at the backslash and then the whole path at the end; a part that exists
  // already is fine.
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '\\') {
      std::string part = path.substr(0, i);
      if (!CreateDirectoryA(part.c_str(), nullptr)) {
        DWORD error = GetLastError();
        REQUIRE(error == ERROR_ALREADY_EXISTS, "creating %s failed with %lu", part.c_str(), error);
      }
    }
  }
}

// Empties each directory before removing it, since RemoveDirectoryA takes only empty ones.
// Failures are not reported: a missing path is simply nothing to do, and a file still in use
// stays, together with the directories above it.
void RemoveTree(const std::string& path) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      std::string child = path + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        RemoveTree(child);
      else
        DeleteFileA(child.c_str());
    } while (FindNextFileA(search, &found));
    // The search must be closed first, because its open handle keeps the directory from being
    // removed.
    FindClose(search);
  }
  RemoveDirectoryA(path.c_str());
}

// The order matters: the picture needs the windows, Kill needs the process handle, and the handles
// are closed last. A run whose process was never created holds no handles and has nothing to
// release.
Run::~Run() {
  if (!process.hProcess) return;
  if (!HasExited(*this)) {
    // A case that ends with the program still up has usually stopped at something on the
    // screen: keep a picture of it before the process goes.
    WindowQuery query = {process.dwProcessId, "", true, nullptr};
    EnumWindows(FindAnyVisible, reinterpret_cast<LPARAM>(&query));
    if (query.found) {
      // The arch in front keeps the pictures of two builds from overwriting each other, as the
      // case's name is the same for both.
      std::string name = Options().arch + "_" + CaseDirName();
      if (Screenshot(name)) Note("left open; screenshot " + name + ".png");
    }
    Kill(*this);
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

namespace {

// The unseen desktop as STARTUPINFO names it, made on first use; ends the case when it cannot be.
std::string UnseenDesktopName();
// How many debugger lines the monitor has heard so far (0 when it does not listen).
size_t DebugLineCount();

// Creates the process of one run (suspended when asked, on the given desktop when one is); 0 or
// the error of the last attempt.
DWORD CreateRun(Run& run, const std::string& exe, const std::string& args, const std::string& currentDir, DWORD flags,
                std::string* dirUsed, std::string desktop = "") {
  run.commandLine = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  std::string dir = currentDir;
  // Without a directory given, the program starts in that of its own executable.
  if (dir.empty()) dir = exe.substr(0, exe.find_last_of('\\'));
  *dirUsed = dir;
  // CreateProcessA takes the command line as a writable buffer, so it gets a terminated copy and
  // run.commandLine stays intact for messages.
  std::vector<char> line(run.commandLine.begin(), run.commandLine.end());
  line.push_back(0);
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  // An engine's console program has no console that anyone sees: its output goes nowhere.
  if (!desktop.empty()) startup.lpDesktop = &desktop[0], flags |= CREATE_NO_WINDOW;
  // Counted before the process exists, so that its very first line is already past this mark when
  // DebugLines looks for it.
  run.firstDebugLine = DebugLineCount();
  DWORD error = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    SetLastError(0xdeadbeef);
    if (CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, FALSE, flags, nullptr, dir.c_str(), &startup,
                       &run.process))
      return 0;
    error = GetLastError();
    // Only this one error earns the second attempt; any other would come again and is returned at
    // once.
    if (error != ERROR_INTERNAL_ERROR) break;
    // Wine's rare failure to map a new process's shared memory: a moment later it maps.
    Sleep(100);
  }
  return error;
}

}  // namespace

// Creating a process takes far longer than resuming one. All are therefore created suspended first
// and released in a second loop, which brings their starts as close together as possible.
std::vector<RunPtr> StartTogether(const std::vector<Launch>& launches) {
  std::vector<RunPtr> runs;
  for (const Launch& launch : launches) {
    RunPtr run = std::make_shared<Run>();
    std::string dir;
    DWORD error = CreateRun(*run, launch.exe, launch.args, launch.currentDir, CREATE_SUSPENDED, &dir,
                            launch.unseen ? UnseenDesktopName() : "");
    if (error)
      Abort(__FILE__, __LINE__, Format("starting %s suspended failed with %lu", run->commandLine.c_str(), error));
    runs.push_back(run);
  }
  for (const RunPtr& run : runs)
    REQUIRE(ResumeThread(run->process.hThread) != static_cast<DWORD>(-1), "resuming %s failed with %lu",
            run->commandLine.c_str(), GetLastError());
  return runs;
}

// Returns as soon as the process is created, before it has shown anything, so a case goes on with
// one of the waits.
RunPtr StartProgram(const std::string& exe, const std::string& args, const std::string& currentDir) {
  RunPtr run = std::make_shared<Run>();
  std::string dir;
  DWORD error = CreateRun(*run, exe, args, currentDir, 0, &dir);
  if (!error) return run;
  Abort(__FILE__, __LINE__, Format("starting %s in %s failed with %lu", run->commandLine.c_str(), dir.c_str(), error));
}

// Asks for a visible box, since one that is being closed can still exist hidden.
HWND FindBox(const Run& run) { return FindTopLevel(run, "Tavrin", true); }
// Finds the dialog even while it is hidden; callers to whom that matters check its visibility
// themselves.
HWND FindDialog(const Run& run) { return FindTopLevel(run, "TAVRIN", false); }

HWND WaitBox(const Run& run, DWORD ms) {
  HWND box = nullptr;
  // The end of the process also stops the wait, so a run that ended without a box fails at once
  // instead of after the whole time.
  WaitUntil([&] { return (box = FindBox(run)) != nullptr || HasExited(run); }, ms);
  REQUIRE(box, "no box captioned \"Tavrin\" within %lu ms (%s)", ms,
          HasExited(run) ? "the process ended" : "still running");
  return box;
}

// With visible set, the dialog is also settled, so its start-up handler has finished when this
// returns. Without it the dialog is returned as soon as it exists, possibly in the middle of its
// start-up.
HWND WaitDialog(const Run& run, bool visible, DWORD ms) {
  HWND dialog = nullptr;
  WaitUntil(
      [&] {
        dialog = FindDialog(run);
        // Forgetting the hidden dialog makes a timeout fail below, instead of returning a window
        // that never came up.
        if (dialog && visible && !IsWindowVisible(dialog)) dialog = nullptr;
        return dialog != nullptr || HasExited(run);
      },
      ms);
  REQUIRE(dialog, "no %sdialog \"TAVRIN\" within %lu ms (%s)", visible ? "visible " : "", ms,
          HasExited(run) ? "the process ended" : "still running");
  if (visible) Settle(dialog);
  return dialog;
}

// Reports the first thing seen and leaves the judgement to the caller; even a timeout is an
// outcome. The box is asked for first because it can stand over a dialog that exists too. The
// dialog counts even when hidden.
StartupOutcome WaitStartup(const Run& run, DWORD ms) {
  StartupOutcome outcome = StartupOutcome::Timeout;
  WaitUntil(
      [&] {
        if (FindBox(run))
          outcome = StartupOutcome::Box;
        else if (FindDialog(run))
          outcome = StartupOutcome::Dialog;
        else if (HasExited(run))
          outcome = StartupOutcome::Exited;
        return outcome != StartupOutcome::Timeout;
      },
      ms);
  return outcome;
}

const char* OutcomeName(StartupOutcome outcome) {
  switch (outcome) {
    case StartupOutcome::Box:
      return "a box";
    case StartupOutcome::Dialog:
      return "the dialog";
    case StartupOutcome::Exited:
      return "the end of the process";
    default:
      return "nothing (timeout)";
  }
}

std::string WindowText(HWND window, const char* what) {
  char buffer[TEXT_BUFFER] = "";
  DWORD_PTR result = 0;
  REQUIRE(window && IsWindow(window), "%s %p is not a window (gone?)", what, (void*)window);
  // GetWindowTextA does not read the text of a control in another process, so WM_GETTEXT is sent
  // instead; the system carries the buffer across.
  bool answered = Send(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), &result);
  REQUIRE(answered, "%s %p did not give its text (%s)", what, (void*)window,
          IsWindow(window) ? "no answer" : "it has gone");
  // The answer is the length without the terminator. It is held to 4095, so that an odd answer
  // cannot make the string read past the buffer.
  return std::string(buffer, result < sizeof buffer ? result : sizeof buffer - 1);
}

namespace {

// Gives a control that exists or ends the case, so callers need no null check of their own.
HWND Control(HWND dialog, int id) {
  REQUIRE(dialog && IsWindow(dialog), "reading control %d: the window %p has gone", id, (void*)dialog);
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the window %p has no control %d", (void*)dialog, id);
  return control;
}

}  // namespace

std::string BoxText(HWND box) { return WindowText(Control(box, MSGBOX_TEXT_ID), "the box's text (control 0xFFFF)"); }

std::string ReadControl(HWND dialog, int id) {
  std::string what = Format("control %d", id);
  return WindowText(Control(dialog, id), what.c_str());
}

bool IsControlEnabled(HWND dialog, int id) { return IsWindowEnabled(Control(dialog, id)) != FALSE; }
// IsWindowVisible looks at the parents too: every control of a hidden dialog reads as not visible
// here, whatever its own style.
bool IsControlVisible(HWND dialog, int id) { return IsWindowVisible(Control(dialog, id)) != FALSE; }

bool IsChecked(HWND dialog, int id) {
  DWORD_PTR state = 0;
  HWND control = Control(dialog, id);
  REQUIRE(Send(control, BM_GETCHECK, 0, 0, &state), "control %d did not give its check state (%s)", id,
          IsWindow(control) ? "no answer" : "it has gone");
  return state == BST_CHECKED;
}

// Adds up the enabled radios: none gives "disabled", as many as the table has gives "enabled", and
// anything between gives "mixed".
std::string RadiosEnabled(HWND dialog) {
  size_t enabled = 0;
  for (const controls::StartupRadio& r : controls::kRadios) enabled += IsControlEnabled(dialog, r.id);
  return enabled == 0 ? "disabled" : enabled == std::size(controls::kRadios) ? "enabled" : "mixed";
}

// Empty when no radio is checked and the label when one is. A second checked one turns the answer
// into "several", and further ones leave it so.
std::string CheckedRadio(HWND dialog) {
  std::string checked;
  for (const controls::StartupRadio& r : controls::kRadios)
    if (IsChecked(dialog, r.id)) checked = checked.empty() ? r.label : "several";
  return checked;
}

HWND Owner(HWND window) { return GetWindow(window, GW_OWNER); }

BoxIconKind BoxIcon(HWND box) {
  HWND icon = GetDlgItem(box, MSGBOX_ICON_ID);
  if (!icon || !IsWindowVisible(icon)) return BoxIconKind::None;
  RECT r;
  // Screen coordinates, as needed for copying from the desktop's DC below. The comparison sees
  // what is really on the screen, so nothing may cover the box.
  GetWindowRect(icon, &r);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0 || w > 256 || h > 256) return BoxIconKind::Unknown;

  static const struct {
    BoxIconKind kind;
    LPCSTR id;
  } candidates[] = {
      {BoxIconKind::Information, IDI_INFORMATION},
      {BoxIconKind::Error, IDI_ERROR},
      {BoxIconKind::Warning, IDI_WARNING},
      {BoxIconKind::Question, IDI_QUESTION},
  };
  // The other process draws the icon with the same system image this one loads; the box's
  // picture on the screen is compared with each candidate drawn on the box's background.
  // Painting may lag the box becoming visible, so keep looking for a clear match a while.
  BoxIconKind best = BoxIconKind::Unknown;
  WaitUntil(
      [&] {
        Canvas screen(w, h);
        if (!screen.ok()) return false;
        HDC desktop = GetDC(nullptr);
        BitBlt(screen.dc, 0, 0, w, h, desktop, r.left, r.top, SRCCOPY);
        // The pixel just left of the icon is the box's own background. The candidates are drawn on
        // that colour so that their soft edges blend as they do in the box.
        COLORREF background = GetPixel(desktop, r.left - 1, r.top);
        ReleaseDC(nullptr, desktop);
        // A COLORREF has red in its lowest byte where the DIB has blue, so the bytes change
        // places: 0x00C8D0D4 becomes 0x00D4D0C8.
        DWORD fill = (GetRValue(background) << 16) | (GetGValue(background) << 8) | GetBValue(background);
        double bestScore = 0;
        for (const auto& c : candidates) {
          Canvas drawn(w, h);
          if (!drawn.ok()) return false;
          drawn.Fill(fill);
          DrawIconEx(drawn.dc, 0, 0, LoadIconA(nullptr, c.id), w, h, 0, nullptr, DI_NORMAL);
          int same = 0, inked = 0;
          for (int i = 0; i < w * h; ++i) {
            if ((drawn.pixels[i] & 0xFFFFFF) == fill) continue;  // only the icon's own pixels count
            ++inked;
            if (Close(drawn.pixels[i], screen.pixels[i])) ++same;
          }
          // The share of the icon's own pixels that agree: 930 of 1000 give 0.93 and are accepted
          // below, while 890 give 0.89 and are not. A candidate without such pixels scores 0
          // rather than dividing by zero.
          double score = inked ? static_cast<double>(same) / inked : 0;
          if (score > bestScore) {
            bestScore = score;
            best = c.kind;
          }
        }
        if (bestScore < 0.9) best = BoxIconKind::Unknown;
        return best != BoxIconKind::Unknown;
      },
      DEFAULT_WAIT_MS);
  return best;
}

const char* IconName(BoxIconKind kind) {
  switch (kind) {
    case BoxIconKind::None:
      return "none";
    case BoxIconKind::Information:
      return "information";
    case BoxIconKind::Error:
      return "error";
    case BoxIconKind::Warning:
      return "warning";
    case BoxIconKind::Question:
      return "question";
    default:
      return "unknown";
  }
}

void DismissBox(HWND box) {
  // Taken while the box still exists; afterwards the handle leads to no process to settle.
  DWORD pid = WindowProcess(box);
  REQUIRE(pid && PostMessageA(box, WM_COMMAND, IDOK, 0), "the box %p has gone before OK", (void*)box);
  // Until it is destroyed, a search can still return the box, hidden and without its text.
  REQUIRE(WaitUntil([&] { return !IsWindow(box); }, DEFAULT_WAIT_MS), "the box did not close within %lu ms",
          static_cast<unsigned long>(DEFAULT_WAIT_MS));
  // The code that showed the box goes on after it: let it finish.
  SettleProcess(pid);
}

void ClickButton(HWND window, int id) {
  HWND button = Control(window, id);
  REQUIRE(IsWindowEnabled(button), "control %d is disabled: a user cannot click it", id);
  DWORD pid = WindowProcess(window);
  // Posted, because a handler that opens a message box would leave a sent click unanswered until
  // that box closes. SettleProcess then waits for the handler to return or to reach the box.
  REQUIRE(PostMessageA(button, BM_CLICK, 0, 0), "clicking control %d failed with %lu", id, GetLastError());
  SettleProcess(pid);
}

// Replaces the control's whole text with one message, without any key strokes. The message is
// sent, so the new text is in place on return.
void TypeText(HWND dialog, int id, const std::string& text) {
  HWND control = Control(dialog, id);
  REQUIRE(Send(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), nullptr),
          "typing into control %d: no answer", id);
}

// Only asks the dialog to close and returns at once; use WaitExit for the end of the run.
void CloseDialog(HWND dialog) { PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0); }

bool HasExited(const Run& run) { return WaitForSingleObject(run.process.hProcess, 0) == WAIT_OBJECT_0; }

void Kill(Run& run) {
  if (HasExited(run)) return;
  TerminateProcess(run.process.hProcess, 0xDEAD);
  // TerminateProcess merely starts the termination. Waiting for it keeps the next step from
  // meeting files and windows that are still held.
  WaitForSingleObject(run.process.hProcess, 5000);
}

// The exit code is read after the wait, because a process that is still running reports
// STILL_ACTIVE in its place.
DWORD WaitExit(Run& run, DWORD ms) {
  // Left running: the run's destructor takes its picture and kills it.
  if (WaitForSingleObject(run.process.hProcess, ms) != WAIT_OBJECT_0)
    Abort(__FILE__, __LINE__, Format("%s did not end within %lu ms", run.commandLine.c_str(), ms));
  DWORD code = 0;
  GetExitCodeProcess(run.process.hProcess, &code);
  return code;
}

bool Screenshot(const std::string& name, HWND cropTo) {
  if (Options().shots.empty()) return false;
  std::string file = Options().shots + "\\" + name + ".png";
  // The new file's appearance is the only answer this gets, so an older picture of the same name
  // has to go first.
  DeleteFileA(file.c_str());
  std::string geometry;
  RECT r;
  // A window from (100, 50) to (420, 250) gives " 320x200+100+50": size, then position. Without a
  // window, or when it has gone, the request carries no geometry.
  if (cropTo && GetWindowRect(cropTo, &r))
    geometry = Format(" %ldx%ld+%ld+%ld", r.right - r.left, r.bottom - r.top, r.left, r.top);
  // The wrapper that reads this output takes the picture of the X display and writes the file.
  printf("@screenshot %s%s\n", name.c_str(), geometry.c_str());
  // Without the flush the request could sit in the output buffer while the loop below waits for
  // its result.
  fflush(stdout);
  return WaitUntil([&] { return FileExists(file); }, 10000);
}

// Goes through MatchWindow, so it finds only windows of the dialog class, whatever their caption.
HWND FindWindowCaptioned(const Run& run, const char* caption) { return FindTopLevel(run, caption, true); }

HWND WaitWindowCaptioned(const Run& run, const char* caption, DWORD ms) {
  HWND window = nullptr;
  WaitUntil([&] { return (window = FindWindowCaptioned(run, caption)) != nullptr || HasExited(run); }, ms);
  REQUIRE(window, "no window \"%s\" within %lu ms (%s)", caption, ms,
          HasExited(run) ? "the process ended" : "still running");
  return window;
}

void PressKey(HWND dialog, int id, UINT key) {
  HWND control = Control(dialog, id);
  DWORD pid = WindowProcess(dialog);
  UINT scan = MapVirtualKeyA(key, 0);
  // The low word is the repeat count and the scan code starts at bit 16; a release also sets the
  // top two bits, "was down" and "going up". For Enter, scan code 0x1C, that is 0x001C0001 and
  // then 0xC01C0001. Posting lets the program's message loop see the key, which a sent message
  // would bypass.
  PostMessageA(control, WM_KEYDOWN, key, 1 | (scan << 16));
  PostMessageA(control, WM_KEYUP, key, 1 | (scan << 16) | (3u << 30));
  SettleProcess(pid);
}

Watched WatchRun(Run& run, AtDialog atDialog, DWORD ms) {
  Watched seen;
  // The dialog can still be there at the next looks after it was told to close; this keeps it from
  // being read and closed twice.
  bool closed = false;
  WaitUntil(
      [&] {
        if (HasExited(run)) return seen.ended = true;
        // Boxes come before the dialog, because a box stands in the way of the dialog's own work
        // until it is dismissed. Returning false looks again, so one box after another is
        // recorded, in the order shown.
        if (HWND box = FindBox(run)) {
          seen.boxes.push_back(BoxText(box));
          DismissBox(box);
          return false;
        }
        HWND dialog = FindDialog(run);
        if (dialog && !closed && IsWindowVisible(dialog)) {
          seen.dialogShown = true;
          if (atDialog == AtDialog::Stop) return true;
          if (atDialog == AtDialog::Close) {
            // The status line is read only after the handlers have finished, or it could still
            // hold an earlier text.
            Settle(dialog);
            seen.statusLine = ReadControl(dialog, IDC_STATUS);
            CloseDialog(dialog);
            closed = true;
          }
        }
        return false;
      },
      ms);
  return seen;
}

// Takes one look at each run per round, so a box in one run does not leave the others unattended.
// A run is done when it has ended or shows its dialog. seen[i] belongs to runs[i], and after a
// timeout an unfinished run has neither flag set.
std::vector<Watched> WatchRuns(const std::vector<RunPtr>& runs, DWORD ms) {
  std::vector<Watched> seen(runs.size());
  WaitUntil(
      [&] {
        bool all = true;
        for (size_t i = 0; i < runs.size(); ++i) {
          Watched& w = seen[i];
          if (w.ended || w.dialogShown) continue;
          if (HasExited(*runs[i])) {
            w.ended = true;
            continue;
          }
          all = false;
          if (HWND box = FindBox(*runs[i])) {
            w.boxes.push_back(BoxText(box));
            DismissBox(box);
          } else if (HWND dialog = FindDialog(*runs[i])) {
            w.dialogShown = IsWindowVisible(dialog) != FALSE;
          }
        }
        return all;
      },
      ms);
  return seen;
}

void ExpectEndsUnseen(Run& run) {
  // Stops at the dialog instead of closing it, since its appearance is already the failure; boxes
  // are dismissed on the way and reported together below.
  Watched seen = WatchRun(run, AtDialog::Stop);
  EXPECT(!seen.dialogShown, "the dialog came onto the screen");
  for (const std::string& text : seen.boxes) Fail(__FILE__, __LINE__, "unexpected box " + Quote(text));
  EXPECT(seen.ended || seen.dialogShown, "the run did not end by itself within %lu ms",
         static_cast<unsigned long>(DEFAULT_WAIT_MS));
  // Guarded because WaitExit ends the case for a run that is still up.
  if (seen.ended) EXPECT_EQ(WaitExit(run), 0, "exit code");
}

}  // namespace e2e

// ---- Runs that nobody watches, and their debugger output ----

namespace e2e {

namespace {

// Only the interactive window station is displayed, so whatever opens on a desktop of this one
// stays off the screen.
const char kUnseenStation[] = "TavrinUnseen";
const char kUnseenDesktop[] = "Default";
// Made once and kept open for the probe's life; runs started unseen share it.
HDESK unseenDesktop;

// A desktop is made on the process's own window station, so the probe moves there for the
// creation and back.
bool MakeUnseenDesktop() {
  if (unseenDesktop) return true;
  HWINSTA own = GetProcessWindowStation();
  HWINSTA station = CreateWindowStationA(kUnseenStation, 0, WINSTA_ALL_ACCESS, nullptr);
  if (!station || !SetProcessWindowStation(station)) return false;
  unseenDesktop = CreateDesktopA(kUnseenDesktop, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  // Done before the result is looked at, so that a failed creation does not leave the probe on the
  // wrong station as well.
  SetProcessWindowStation(own);
  return unseenDesktop != nullptr;
}

struct DesktopWindows {
  DWORD pid;
  std::vector<std::string> found;
};

// Returns TRUE throughout, to collect them all: hidden windows and every class are included. An
// entry looks like "TAVRIN (#32770)".
BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  DesktopWindows* windows = reinterpret_cast<DesktopWindows*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == windows->pid) {
    char caption[128] = "";
    GetWindowTextA(window, caption, sizeof caption);
    windows->found.push_back(std::string(caption) + " (" + ClassName(window) + ")");
  }
  return TRUE;
}

// lock guards lines, which the reader thread extends while cases read it. The list only grows, so
// a count taken earlier stays a valid starting index. The handles and the view are set before that
// thread starts and do not change afterwards.
struct DebugMonitor {
  CRITICAL_SECTION lock;
  HANDLE bufferReady = nullptr, dataReady = nullptr;
  const char* view = nullptr;
  std::vector<std::pair<DWORD, std::string>> lines;
};
// Null until the listening is set up, and then kept to the end, since the reader thread goes on
// using it.
DebugMonitor* monitor;

// A writer takes DBWinMutex, waits for the buffer, fills in its process id and text and
// signals the data; the reader copies it out and hands the buffer back.
DWORD WINAPI ReadDebugOutput(LPVOID) {
  for (;;) {
    if (WaitForSingleObject(monitor->dataReady, INFINITE) != WAIT_OBJECT_0) return 1;
    DWORD pid;
    memcpy(&pid, monitor->view, sizeof pid);
    // The buffer holds the process id and then the text. The length is bounded by the 4092 bytes
    // behind the id, so a text without a terminator does not lead past the view.
    std::string text(monitor->view + sizeof pid, strnlen(monitor->view + sizeof pid, 4096 - sizeof pid));
    EnterCriticalSection(&monitor->lock);
    monitor->lines.emplace_back(pid, text);
    LeaveCriticalSection(&monitor->lock);
    SetEvent(monitor->bufferReady);
  }
}

size_t DebugLineCount() {
  if (!monitor) return 0;
  EnterCriticalSection(&monitor->lock);
  size_t count = monitor->lines.size();
  LeaveCriticalSection(&monitor->lock);
  return count;
}

std::string UnseenDesktopName() {
  REQUIRE(MakeUnseenDesktop(), "no unseen window station and desktop (error %lu)", GetLastError());
  return std::string(kUnseenStation) + "\\" + kUnseenDesktop;
}

}  // namespace

// The searches for boxes and dialogs do not reach this run. Follow it with EndsWithin, DebugLines
// and WindowsOnUnseenDesktop.
RunPtr StartProgramUnseen(const std::string& exe, const std::string& args, const std::string& currentDir) {
  RunPtr run = std::make_shared<Run>();
  std::string desktop = UnseenDesktopName(), dir;
  DWORD error = CreateRun(*run, exe, args, currentDir, 0, &dir, desktop);
  REQUIRE(error == 0, "starting %s in %s on %s failed with %lu", run->commandLine.c_str(), dir.c_str(), desktop.c_str(),
          error);
  return run;
}

std::vector<std::string> WindowsOnUnseenDesktop(const Run& run) {
  DesktopWindows windows{run.process.dwProcessId, {}};
  if (unseenDesktop) EnumDesktopWindows(unseenDesktop, CollectWindow, reinterpret_cast<LPARAM>(&windows));
  return windows.found;
}

// Answers false for a run that goes on, where WaitExit would end the case.
bool EndsWithin(Run& run, DWORD ms) { return WaitForSingleObject(run.process.hProcess, ms) == WAIT_OBJECT_0; }

// Call it before starting the runs whose output matters. The object names below are the ones
// OutputDebugString itself uses, so they must not be changed.
bool ListenToDebugOutput() {
  if (monitor) return true;
  DebugMonitor* m = new DebugMonitor;
  InitializeCriticalSection(&m->lock);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, "DBWinMutex");
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, "DBWIN_BUFFER");
  // Starts signalled, as the buffer is free for the first writer; the data event starts
  // unsignalled, as there is nothing to read yet. Both reset themselves when a wait succeeds, so
  // each signal stands for one line.
  m->bufferReady = CreateEventA(nullptr, FALSE, TRUE, "DBWIN_BUFFER_READY");
  m->dataReady = CreateEventA(nullptr, FALSE, FALSE, "DBWIN_DATA_READY");
  if (mapping) m->view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (!mutex || !m->view || !m->bufferReady || !m->dataReady) return false;
  // Must be set before the thread starts, because the thread reads it at once.
  monitor = m;
  HANDLE thread = CreateThread(nullptr, 0, ReadDebugOutput, nullptr, 0, nullptr);
  if (thread) CloseHandle(thread);
  return thread != nullptr;
}

// Gives what has been stored so far. Both conditions are needed: the process id leaves out other
// programs, and the starting index leaves out an older process that had the same id.
std::vector<std::string> DebugLines(const Run& run) {
  std::vector<std::string> lines;
  if (!monitor) return lines;
  EnterCriticalSection(&monitor->lock);
  for (size_t i = run.firstDebugLine; i < monitor->lines.size(); ++i)
    if (monitor->lines[i].first == run.process.dwProcessId) lines.push_back(monitor->lines[i].second);
  LeaveCriticalSection(&monitor->lock);
  return lines;
}

}  // namespace e2e

// ---- Texts in any language

namespace e2e {

// With -1 as the length, n includes the terminator, which the resize cuts off again: a two-byte
// "é" gives n = 2 and a string of length 1. A failed conversion gives n = 0 and an empty string;
// the buffer of one character keeps &wide[0] valid.
std::wstring Wide(const std::string& utf8) {
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? n : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &wide[0], n);
  wide.resize(n > 0 ? n - 1 : 0);
  return wide;
}

std::string Utf8(const std::wstring& wide) {
  int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string utf8(n > 0 ? n : 1, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, &utf8[0], n, nullptr, nullptr);
  utf8.resize(n > 0 ? n - 1 : 0);
  return utf8;
}

// A file that cannot be opened gives the same empty string as an empty file, so a caller that
// needs the difference asks FileExists. Opening also fails while another process has the file open
// for writing.
std::string ReadFileBytes(const std::string& path) {
  std::string bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read) bytes.append(buffer, read);
  CloseHandle(file);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  SetLastError(0xdeadbeef);
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD error = GetLastError();
  REQUIRE(file != INVALID_HANDLE_VALUE, "creating %s failed with %lu", path.c_str(), error);
  DWORD written = 0;
  BOOL done = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Taken before CloseHandle, which could replace it.
  error = GetLastError();
  CloseHandle(file);
  REQUIRE(done && written == bytes.size(), "writing %s failed with %lu", path.c_str(), error);
}

// Removes the activeCodePage element from the manifest inside the copied executable, so that this
// copy runs with the system's ANSI code page instead of the one the element names.
ProgramCopy PrepareLegacyCopy() {
  ProgramCopy copy = PrepareCopy();
  std::string image = ReadFileBytes(copy.exe);
  static const char kOpen[] = "<activeCodePage ", kClose[] = "</activeCodePage>";
  size_t start = image.find(kOpen);
  // A missing opening tag passes its npos on to end, so the one check below covers both tags.
  size_t end = start == std::string::npos ? start : image.find(kClose, start);
  REQUIRE(end != std::string::npos, "%s has no activeCodePage element", copy.exe.c_str());
  // Blanks of the same length keep every offset and size in the executable as it was. With start
  // at 1000 and end at 1080, the closing tag's 17 characters make it 97 blanks; the 1 taken off is
  // the terminator that sizeof counts.
  image.replace(start, end + sizeof kClose - 1 - start, end + sizeof kClose - 1 - start, ' ');
  WriteFileBytes(copy.exe, image);
  return copy;
}

RunPtr StartProgramUtf8(const std::string& exe, const std::string& args) {
  RunPtr run = std::make_shared<Run>();
  run->commandLine = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
  // Everything goes through the wide call, so paths and arguments outside the ANSI code page
  // arrive intact. CreateProcessW may write into its command line, so line has to be a modifiable
  // string.
  std::wstring line = Wide(run->commandLine), file = Wide(exe), dir = Wide(exe.substr(0, exe.find_last_of('\\')));
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  DWORD error = RetryOnceOnInternalError([&]() -> DWORD {
    SetLastError(0xdeadbeef);
    return CreateProcessW(file.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &startup,
                          &run->process)
               ? 0
               : GetLastError();
  });
  if (error) Abort(__FILE__, __LINE__, Format("starting %s failed with %lu", run->commandLine.c_str(), error));
  return run;
}

std::string ReadControlUtf8(HWND dialog, int id) {
  REQUIRE(dialog && IsWindow(dialog), "reading control %d: the window has gone", id);
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the window has no control %d", id);
  wchar_t buffer[TEXT_BUFFER] = L"";
  DWORD_PTR result = 0;
  // The size counts wide characters here, not bytes, and the text is converted to UTF-8 only after
  // it has arrived.
  bool answered = SendMessageTimeoutW(control, WM_GETTEXT, TEXT_BUFFER, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL,
                                      DEFAULT_WAIT_MS, &result) != 0;
  REQUIRE(answered, "control %d did not give its text", id);
  return Utf8(std::wstring(buffer, result < TEXT_BUFFER ? result : TEXT_BUFFER - 1));
}

void TypeTextUtf8(HWND dialog, int id, const std::string& text) {
  REQUIRE(dialog && IsWindow(dialog), "typing into control %d: the window has gone", id);
  HWND control = GetDlgItem(dialog, id);
  REQUIRE(control, "the window has no control %d", id);
  std::wstring wide = Wide(text);
  DWORD_PTR ignored = 0;
  // The wide message carries characters that the probe's own ANSI code page lacks, which TypeText
  // would lose.
  REQUIRE(SendMessageTimeoutW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL,
                              DEFAULT_WAIT_MS, &ignored),
          "typing into control %d: no answer", id);
}

}  // namespace e2e

// Control of the Windows stand-in: the state the fake functions work on, and what they record.
// fake::Reset() gives every test a new machine.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "commdlg.h"
#include "windows.h"

namespace fake {

// Back to a new machine: no files, no settings, an empty service database, no boxes.
void Reset();

// Every notable call, in order ("CopyFileA C:\\a.sys -> C:\\b.sys", "MessageBoxA ...",
// "PostMessageA IDC_INSTALL", "WM_COMMAND IDC_INSTALL", ...), so a test can check the order of
// effects. Controls go by their names (tests/shared/dialog_controls.h).
extern std::vector<std::string> calls;
bool Called(const std::string& prefix);  // any call that starts with prefix
// Index of the first call starting with prefix, or -1.
int CallIndex(const std::string& prefix);

// ---- Every modelled call, and failures on demand (fake_system.cpp) ----
// Besides the notable calls above, every call of a modelled platform function is recorded here by
// name, in order, with the message the dialog procedure was handling at the time. GetLastError and
// SetLastError are the failures' channel and are not recorded.
const int kNoMessage = -1;   // outside the dialog procedure: the entry, the modal run itself
const int kInitDialog = -2;  // inside WM_INITDIALOG
struct PlatformCall {
  std::string function;  // "OpenServiceA"
  std::string detail;    // its line in calls, or the name alone when calls has none for it
  int handling;          // the command (WM_COMMAND's low word), kInitDialog or kNoMessage
  bool canFail;          // the function has a failure value; ShowWindow, EnableWindow,
                         // IsWindowVisible, IsDlgButtonChecked and wsprintfA have none
  bool failed;           // this call was made to fail
};
extern std::vector<PlatformCall> platformCalls;

// A call made to fail returns its function's failure value (null, FALSE, 0, or -1 for
// DialogBoxParamA), sets the last error to code and has no other effect: nothing is created,
// closed, freed, copied, written, shown or posted. Each way below can be combined with the others;
// a call fails when any of them asks for it.
// The next call of function; several failures queue up in order.
void FailNext(const std::string& function, DWORD code);
// The call that will stand at platformCalls[index], whatever its function.
void FailCallAt(size_t index, DWORD code);
// The nth call of function, 1 for the first.
void FailNthCall(const std::string& function, int n, DWORD code);

// Case-insensitive comparison, as Windows names files, sections, keys and services.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const;
};

// ---- System: module path, directories, code page (fake_system.cpp) ----
struct System {
  std::string modulePath;          // GetModuleFileNameW; default "C:\\Tools\\Tavrin.exe"
  std::string currentDirectory;    // GetCurrentDirectoryW; default "C:\\work"
  std::string systemDirectory;     // GetSystemDirectoryW; default "C:\\windows\\system32"
  std::string windowsDirectory;    // GetSystemWindowsDirectoryW; default "C:\\windows"
  std::vector<BYTE> oemLeadBytes;  // GetCPInfo(CP_OEMCP): lead-byte ranges, pairs as the platform gives them
  int cpInfoCalls = 0;
  // The process code page (GetACP, CP_ACP): 65001 as the manifest asks, or 1252 or 932 as on
  // Windows before 1903. The texts above, the command line, the control texts, the service
  // database and the file names are the platform's own, kept in UTF-8: the 8-bit calls answer
  // them in this code page, as the platform converts them (a best-fit letter, or "?", where it
  // has no exact one), the wide calls exactly. A profile string is the file's bytes, cut as the
  // platform cuts, before a character that would not fit whole.
  UINT codePage = CP_UTF8;
  DWORD processId = 4242;  // GetCurrentProcessId
  DWORD session = 1;       // ProcessIdToSessionId of this process; 0 is the services' session
  DWORD stationFlags = 1;  // UOI_FLAGS of the process's window station; WSF_VISIBLE by default
  bool noStation = false;  // GetProcessWindowStation answers null (ERROR_INVALID_HANDLE)
  // OutputDebugStringA, one line a call, in order.
  std::vector<std::string> debugLines;
};
extern System system;
// Code page 932 (Japanese) as both the ANSI and the OEM code page; the stand-in knows its ASCII,
// half-width katakana, hiragana, katakana and fullwidth Latin letters, and maps every other
// well-formed pair to a private-use character of its own.
void UseCodePage932();
// Code page 1252 (Western) as both: "\uFF54" best fits to "t", "\uFF3C" to "\\"; any other
// letter it lacks becomes "?".
void UseCodePage1252();
// The bytes of text that fit room bytes whole, on the process code page.
size_t WholeCharacters(const std::string& text, size_t room);
// Conversions of the fake code pages (fake_codepage.cpp). codePage CP_ACP is the process's.
std::u16string Utf16(const std::string& utf8);
std::string Utf8(const std::u16string& wide);
std::u16string Decode(const std::string& bytes, bool* invalid, UINT codePage = CP_ACP);
std::string Encode(const std::u16string& wide, bool bestFit, bool* inexact, UINT codePage = CP_ACP);
// What an 8-bit call answers for a text of the platform (UTF-8), and what the platform keeps for
// an 8-bit text that the program gives it.
std::string Ansi(const std::string& text);
std::string Truth(const char* ansi);

// ---- The process entry's side (fake_system.cpp) ----
struct Process {
  std::string commandLine;  // GetCommandLineA
  std::vector<UINT> exits;  // the codes given to ExitProcess
};
extern Process process;

// ---- Profile strings: file -> section -> key -> value (fake_system.cpp) ----
typedef std::map<std::string, std::string, NoCase> ProfileSection;
typedef std::map<std::string, ProfileSection, NoCase> ProfileFile;
extern std::map<std::string, ProfileFile, NoCase> profiles;
bool HasProfileKey(const std::string& file, const std::string& section, const std::string& key);
std::string ProfileValue(const std::string& file, const std::string& section, const std::string& key);
void SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value);

// ---- Files (fake_system.cpp) ----
struct Files {
  std::map<std::string, std::string, NoCase> contents;  // path -> file contents
  DWORD copyFailure = 0;                                // non-zero: every CopyFileA fails with this code
  bool redirectionDisabled = false;                     // inside Wow64DisableWow64FsRedirection
  bool redirectionAvailable = true;                     // false: Disable fails with ERROR_INVALID_FUNCTION
  bool copiedWithRedirectionDisabled = false;           // the last copy ran with redirection off
  int loadedLibraries = 0;                              // LoadLibraryA minus FreeLibrary
  bool comdlg32Missing = false;                         // the file dialog's DLL cannot be loaded
  // Another name of a file (a short form, a hard link) -> the file's own path in contents.
  std::map<std::string, std::string, NoCase> otherNames;
};
extern Files files;
// Files open through CreateFileA; CloseHandle closes them, recorded as "CloseHandle <path>".
int OpenFileHandleCount();

// ---- The message catalogue, from res/messages.def (fake_system.cpp): the oracle of the
// product's own table ----
struct CatalogueEntry {
  UINT id;
  const char* text;
};
// Every entry, in the file's order.
const std::vector<CatalogueEntry>& Catalogue();
// The text of id, or null when the catalogue has none.
const char* CatalogueText(UINT id);

// ---- Windows, dialog run and message boxes (fake_ui.cpp) ----
struct Control {
  std::string text;
  bool enabled = true;
  bool checked = false;
  HWND hwnd = nullptr;  // GetDlgItem's answer
};

struct Dialog {
  HWND hwnd = nullptr;  // the running dialog, null when none runs
  DLGPROC proc = nullptr;
  std::string templateName;
  HWND owner = nullptr;
  LPARAM initParam = 0;
  bool visible = false;
  bool ended = false;
  INT_PTR endValue = 0;
  HICON classIcon = nullptr;        // set by SetClassLongA / SetClassLongPtrA with GCL_HICON
  std::map<int, Control> controls;  // the template's controls, by id
  struct Message {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::deque<Message> posted;  // PostMessageA to the dialog, handled in order
  int shownByLoop = 0;         // times the modal loop showed the still-hidden dialog
};
extern Dialog dialog;

// The scripted user acts whenever the modal loop finds no message waiting. Each action runs once,
// in order. When the script runs out while the dialog is still open, the run ends with
// kAbandoned and `abandoned` is set, so a test never hangs.
extern std::deque<std::function<void()>> user;
extern bool abandoned;
const INT_PTR kAbandoned = -77;

// Actions of the scripted user (usable inside `user` or directly).
void TypePath(const std::string& text);  // sets the path box's text
void Click(int id);                      // sends WM_COMMAND id (a click, synchronously)
void PressEnter();                       // WM_COMMAND IDOK
void PressEscape();                      // WM_COMMAND IDCANCEL
void SelectRadio(int id);                // checks id, clears the other radios, then sends WM_COMMAND id

// When set, DialogBoxParamA records its arguments and returns this value at once, without
// running the procedure.
extern bool dialogShortcut;
extern INT_PTR dialogShortcutValue;
extern int dialogRuns;

struct Box {
  HWND owner;
  std::string text;
  std::string caption;
  UINT type;
  bool dialogVisible;    // whether the dialog was visible when the box opened
  std::string lockHeld;  // the mutex this process owned while the box stood, or ""
};
extern std::vector<Box> boxes;
// While a box is open it pumps the posted queue, as the platform's nested loop does.

// The open-file dialog: records the record it was given, then cancels or picks `choice`.
struct OpenFile {
  int calls = 0;
  OPENFILENAMEW record{};   // as given at the last call
  std::string filter;       // the filter list, its zero characters shown as '|' (UTF-8)
  std::string initialFile;  // the file buffer's text at the call (UTF-8)
  bool pick = false;        // false: the user cancels
  std::string choice;       // the full path picked (UTF-8)
};
extern OpenFile openFile;

// ---- Named mutexes (fake_sync.cpp) ----
// The machine's named mutexes, by name (UTF-8), compared with regard to case as the platform compares
// object names. This process has one thread. Another process may hold a mutex; what it does once
// this process waits for it is scripted. A mutex stays here after its last handle has gone, so
// that a test sees how it was left.
//
//   fake::mutexes["Global\\Tavrin.MYDRV"].other = fake::Mutex::RELEASES;  // held by another run
//   EXPECT_EQ(fake::OpenMutexHandleCount(), 0);                          // every handle closed
//   EXPECT_FALSE(fake::mutexes["Global\\Tavrin.MYDRV"].ownedHere);      // and released
//
// Calls go to fake::calls as "CreateMutexExW <name> <flags> <access>", "WaitForSingleObject
// <name> <ms>", "ReleaseMutex <name>" and "CloseHandle <name>" ("?" for a handle not open).
struct Mutex {
  enum Other {
    NONE,      // no other process holds it
    RELEASES,  // another run holds it and releases it while this process waits
    DIES,      // another run holds it and ends without releasing it: the wait finds it abandoned
    KEEPS,     // another run holds it past any wait
  };
  Other other = NONE;
  std::function<void()> otherRun;  // what the other run does to the machine before it lets go
  // The rights this process's account may open it with: all, unless another account made it.
  DWORD grantedAccess = MUTEX_ALL_ACCESS;
  bool ownedHere = false;
  int recursion = 0;
  int openHandles = 0;       // this process's handles
  std::vector<DWORD> waits;  // the timeout of each of this process's waits
};
extern std::map<std::string, Mutex> mutexes;
int OpenMutexHandleCount();
// A name of any mutex that this process owns now, or "" when it owns none.
std::string MutexOwnedHere();

// ---- Service database (fake_services.cpp, fake_services.h) ----
void ResetServices();

}  // namespace fake

#include "fake_services.h"

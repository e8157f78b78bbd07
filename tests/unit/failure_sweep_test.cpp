// Every platform call that a run makes, made to fail in turn. Each run goes through the program
// entry once cleanly, and the stand-in's record of that run is the list of calls to fail: a new
// call is swept as soon as the program makes it. Each failing run must not crash, must leave no
// service handle, block, library or redirection behind, must report the failure through the one
// reporter with its own code (or not, where the rules say so: the table of exceptions below), and
// must end, and keep or delete runonce, as the chain and entry tables say. What it left (the
// service entries, the files, the end value, runonce) may differ from the clean run's only when
// the failure was reported with its own code, or an exception's row gives the reason. The runs
// include some that fail when nothing else does. Only GetCPInfo is out of reach, being read once
// per process; it has a case of its own at the end. A chain's lock on the driver's name is released by
// every run, whatever failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "service/service_name.h"
#include "texts.h"

#if defined(__SANITIZE_ADDRESS__)
#define SWEEP_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SWEEP_SANITIZED 1
#endif
#endif
#ifdef SWEEP_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int);

namespace {

// Application-defined (the customer bit), so the catalogue has no text for it and the report shows
// it in hexadecimal: a report that carries it carries this failure's own code.
const DWORD kInjected = 0x20fa11ed;
const char kInjectedText[] = "(20fa11ed)";

// A crash inside a failing run aborts the whole test; this says which call was failing.
std::string sweeping;
#ifdef SWEEP_SANITIZED
void SayWhatWasFailing() { fprintf(stderr, "\nwhile failing %s\n", sweeping.c_str()); }
#endif

// ---- The runs ----

// The end value when no step failed, and after a failure in Install, Start, Stop or Remove.
struct StepEnds {
  INT_PTR none, install, start, stop, remove;
  bool nobodyCloses = false;  // 0 stands where a user would close the dialog
};
// Without silent and confirm a failure stops the chain with the dialog open; the user closes it.
// Every interactive command leaves the dialog open alike.
const StepEnds kUserCloses = {1, 1, 1, 1, 1};
// Silent or confirm carry the chain on, and its outcome decides: a failed Install or Start is a
// failed install, a failed Remove a failed uninstall; a Stop that fails is no failed removal.
const StepEnds kChainDecides = {1, 0, 0, 1, 0};
// Where nobody can see the desktop, nobody can close the dialog: wherever the run would wait, it
// ends with 0.
const StepEnds kNobodyWaits = {0, 0, 0, 0, 0, true};
// No dialog runs at all: the usage text, a stored line refused.
const StepEnds kNoDialog = {0, 0, 0, 0, 0};

struct Scenario {
  const char* what;
  const char* runonce;  // the stored line; "" for an empty key, so the real (empty) tail is used
  StepEnds ends;
  std::function<void()> machine;
  std::vector<std::function<void()>> user;  // then the user closes, and closes again if need be
  // Where the run fails even when no call does: its end value, and the start of each report
  // of a failed step, in order.
  INT_PTR cleanEnd = 1;
  std::vector<std::string> cleanFailures = {};
};

void OldDriverRunning() { fake::AddService("mydrv", "C:\\old\\mydrv.sys").state = SERVICE_RUNNING; }
// An image path that is resolved against the Windows directory.
void InstalledUnderSystemRoot() { fake::AddService("mydrv", "\\SystemRoot\\System32\\drivers\\mydrv.sys"); }
void RunningInTheDriversDirectory() {
  fake::AddService("mydrv", "C:\\windows\\system32\\drivers\\mydrv.sys").state = SERVICE_RUNNING;
}
// A second deploy: the driver runs from its copy, which holds the same bytes already, and a copy
// onto that loaded image fails.
void SameDriverRunningInPlace() {
  RunningInTheDriversDirectory();
  fake::files.contents["C:\\windows\\system32\\drivers\\mydrv.sys"] = "new image";
  fake::files.copyFailure = ERROR_SHARING_VIOLATION;
}
void Win32ServiceOfTheName() {
  fake::Service& service = fake::AddService("mydrv", "C:\\svc\\mydrv.exe");
  service.type = SERVICE_WIN32_OWN_PROCESS;
  service.state = SERVICE_RUNNING;
}
// A driver without an unload routine, as Wine keeps one: the stop is accepted, the driver runs on.
void RunningWithoutUnload() {
  fake::Service& service = fake::AddService("mydrv", kDriver);
  service.state = SERVICE_RUNNING;
  service.keepsRunningAfterStop = true;
}
// And as Windows keeps one: the stop is refused.
void RunningStopRefused() {
  fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING;
  fake::FailNext("ControlService", ERROR_INVALID_SERVICE_CONTROL);
}
// Nobody can see the desktop: the window station lacks WSF_VISIBLE.
void Unseen() { fake::system.stationFlags = 0; }
void UnseenInstalled() {
  Unseen();
  Installed();
}
void UnseenDriverFails() {
  Unseen();
  fake::FailNext("StartServiceA", 31);  // ERROR_GEN_FAILURE: DriverEntry failed
}
void UnseenLongLine() {
  Unseen();
  fake::SetProfileValue(kIni, "AutoRun", "runonce", "/i /s C:\\" + std::string(300, 'a') + ".sys");
}
void InstalledWithAnotherImage() { fake::AddService("mydrv", "C:\\old\\other.sys"); }
void InTheCurrentDirectory() { fake::system.currentDirectory = "C:\\drv"; }
void Remembered() {
  fake::SetProfileValue(kIni, "Recent", "filename", kDriver);
  fake::AddService("mydrv", "\\??\\C:\\drv\\mydrv.sys").state = SERVICE_RUNNING;
}
void OtherToPick() {
  fake::files.contents[kOther] = "other image";
  fake::AddService("other", "System32\\drivers\\other.sys").state = SERVICE_RUNNING;
  fake::openFile.pick = true;
  fake::openFile.choice = kOther;
}

std::function<void()> Click(int id) {
  return [id] { fake::Click(id); };
}

// clang-format off
const Scenario kScenarios[] = {
    // The install chain.
    {"/i", "/i C:\\drv\\mydrv.sys", kUserCloses, Fresh, {}},
    {"/i /s over a running driver", "/i /s C:\\drv\\mydrv.sys", kChainDecides, OldDriverRunning, {}},
    {"/i /c", "/i /c C:\\drv\\mydrv.sys", kChainDecides, Fresh, {}},
    {"/i /m over the image", "/i /m C:\\drv\\mydrv.sys", kUserCloses, InstalledUnderSystemRoot, {}},
    {"/i /m /s into the drivers directory", "/i /m /s C:\\drv\\mydrv.sys", kChainDecides, Fresh, {}},
    {"/i /m /s, the same driver running in place", "/i /m /s C:\\drv\\mydrv.sys", kChainDecides,
     SameDriverRunningInPlace, {}},
    {"/i /s with a relative path", "/i /s mydrv.sys", kChainDecides, InTheCurrentDirectory, {}},
    // The uninstall chain.
    {"/u", "/u C:\\drv\\mydrv.sys", kUserCloses, Running, {}},
    {"/u /s", "/u /s C:\\drv\\mydrv.sys", kChainDecides, Running, {}},
    {"/u /c", "/u /c C:\\drv\\mydrv.sys", kChainDecides, Running, {}},
    {"/u /m /s: the move first", "/u /m /s C:\\drv\\mydrv.sys", kChainDecides, RunningInTheDriversDirectory, {}},
    // The interactive commands.
    {"/m alone: the state, then the move", "/m C:\\drv\\mydrv.sys", kUserCloses, Fresh, {}},
    {"Install", kDriver, kUserCloses, Fresh, {Click(IDC_INSTALL)}},
    {"/c alone, then Install", "/c C:\\drv\\mydrv.sys", kUserCloses, Fresh, {Click(IDC_INSTALL)}},
    {"automatic Install, then Remove", kDriver, kUserCloses, Fresh,
     {Click(IDC_AUTOMATIC), Click(IDC_INSTALL), Click(IDC_REMOVE)}},
    {"Start", kDriver, kUserCloses, Installed, {Click(IDC_START)}},
    {"Stop", kDriver, kUserCloses, Running, {Click(IDC_STOP)}},
    {"Remove", kDriver, kUserCloses, Installed, {Click(IDC_REMOVE)}},
    {"Browse", kDriver, kUserCloses, OtherToPick, {Click(IDC_BROWSE)}},
    {"Enter", kDriver, kUserCloses, InstalledUnderSystemRoot, {fake::PressEnter}},
    {"start-up with the remembered path, then Close", "", kUserCloses, Remembered, {}},
    // Runs that fail when nothing else does.
    {"/i /s over a Win32 service of the name", "/i /s C:\\drv\\mydrv.sys", kChainDecides, Win32ServiceOfTheName, {},
     0, {"Install 'mydrv': Driver (or service) already exists"}},
    // A stop that fails is no failed removal: the entry goes once the driver is unloaded.
    {"/u /s of a driver that runs on after its stop", "/u /s C:\\drv\\mydrv.sys", kChainDecides,
     RunningWithoutUnload, {}},
    {"/u /s of a driver whose stop is refused", "/u /s C:\\drv\\mydrv.sys", kChainDecides, RunningStopRefused, {},
     1, {"Stop 'mydrv': Invalid service control code"}},
    {"/m alone, the move refused", "/m C:\\drv\\mydrv.sys", kUserCloses, InstalledWithAnotherImage, {}, 1,
     {"Install: Driver (or service) already exists"}},
    {"/i /m /s, the move refused", "/i /m /s C:\\drv\\mydrv.sys", kChainDecides, InstalledWithAnotherImage, {}, 0,
     {"Install 'mydrv': Driver (or service) already exists"}},
    // Where nobody can see the desktop.
    {"/i /s, nobody sees, the driver fails", "/i /s C:\\drv\\mydrv.sys", kChainDecides, UnseenDriverFails, {}, 0,
     {"Start 'mydrv': "}},
    {"/i, nobody sees, the driver fails", "/i C:\\drv\\mydrv.sys", kNobodyWaits, UnseenDriverFails, {}, 0,
     {"Start 'mydrv': "}},
    {"/i /c, nobody sees", "/i /c C:\\drv\\mydrv.sys", kChainDecides, Unseen, {}},
    {"/u /s, nobody sees, not installed", "/u /s C:\\drv\\mydrv.sys", kChainDecides, Unseen, {}, 0,
     {"Stop 'mydrv': ", "Remove 'mydrv': "}},
    {"interactive start, nobody sees", kDriver, kNobodyWaits, UnseenInstalled, {}, 0},
    {"/s alone, nobody sees", "/s C:\\drv\\mydrv.sys", kNobodyWaits, UnseenInstalled, {}, 0},
    {"/?, nobody sees", "/?", kNoDialog, Unseen, {}, 0},
    {"a stored line too long, nobody sees", "", kNoDialog, UnseenLongLine, {}, 0},
};
// clang-format on

// ---- What a run did ----

// How the stand-in records a text going to the status line (IDC_STATUS), and a report's line in
// the debugger output.
const char kStatusLine[] = "SetDlgItemTextA IDC_STATUS ";
const char kDebugLine[] = "OutputDebugStringA Tavrin: ";

struct Report {
  std::string text;
  int handling;  // the message being handled when it was shown
};

struct Outcome {
  std::vector<fake::PlatformCall> calls;
  std::vector<Report> reports;  // the reports and boxes, in order
  INT_PTR end;                  // what the modal run gave the entry; 0 when none ran
  bool runonceKept;
  // What the run left on the machine: each entry as "name image start-type", each file as
  // "path = contents", in order.
  std::vector<std::string> entries;
  std::vector<std::string> files;
  bool userActed;  // the scripted user got to act: the run waited for a person
};

// The ways in which a run can leave the machine otherwise than the clean run did.
enum Effect { ENTRIES = 1, FILES = 2, END = 4, RUNONCE = 8, WAITS = 16 };

// A wait for a person counts only where nobody can see the desktop: elsewhere the user is there.
int Differences(const Outcome& clean, const Outcome& out, bool unseen) {
  return (clean.entries != out.entries ? ENTRIES : 0) | (clean.files != out.files ? FILES : 0) |
         (clean.end != out.end ? END : 0) | (clean.runonceKept != out.runonceKept ? RUNONCE : 0) |
         (unseen && out.userActed ? WAITS : 0);
}

std::string EffectWords(int effects) {
  std::string words;
  for (auto e : {std::make_pair(ENTRIES, "entries"), std::make_pair(FILES, "files"), std::make_pair(END, "end value"),
                 std::make_pair(RUNONCE, "runonce"), std::make_pair(WAITS, "a wait for a person nobody sees")})
    if (effects & e.first) words += std::string(words.empty() ? "" : ", ") + e.second;
  return words;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

const char* StepWord(int command) {
  switch (command) {
    case IDC_INSTALL:
      return "Install";
    case IDC_START:
      return "Start";
    case IDC_STOP:
      return "Stop";
    case IDC_REMOVE:
      return "Remove";
  }
  return nullptr;
}

// The step that a report stands for: the one being handled. The move at start-up reports as
// Install, and only the install chain answers for it.
int StepOf(const Report& r) {
  if (r.handling == fake::kInitDialog && StartsWith(r.text, "Install")) return RunMode.install ? IDC_INSTALL : 0;
  return r.handling;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A report of a step's failure, made by that step: its word, then anything but success. A
// success whose text could not be loaded shows its code, 0.
bool StepFailed(const Report& r) {
  const char* word = StepWord(StepOf(r));
  return word && StartsWith(r.text, word) && !EndsWith(r.text, "Operation was successful") && !EndsWith(r.text, " (0)");
}

INT_PTR EndAfterFailureOf(const StepEnds& ends, int step) {
  switch (step) {
    case IDC_INSTALL:
      return ends.install;
    case IDC_START:
      return ends.start;
    case IDC_STOP:
      return ends.stop;
    default:
      return ends.remove;
  }
}

// ---- The calls whose failure is not reported with its own code ----

// A call of the clean run, with what the run was.
struct Swept {
  const std::vector<fake::PlatformCall>& calls;
  size_t index;
  RunModeFlags mode;  // as the clean run parsed it
  bool unseen;        // nobody could see the desktop in the clean run
  const fake::PlatformCall& call() const { return calls[index]; }
  // A later call of the same message handling is one of function.
  bool Before(const char* function) const {
    for (size_t j = index + 1; j < calls.size() && calls[j].handling == call().handling; ++j)
      if (calls[j].function == function) return true;
    return false;
  }
  // An earlier call of the same message handling is one of function.
  bool After(const char* function) const {
    for (size_t j = index; j-- > 0 && calls[j].handling == call().handling;)
      if (calls[j].function == function) return true;
    return false;
  }
};

// Where in a run a call stands.
bool StatusLine(const Swept& s) { return StartsWith(s.call().detail, kStatusLine); }
// The path box set to the place, after the copy or after the look that found the file there: a
// box that still names the source is a move that did not happen.
bool NotAfterTheCopy(const Swept& s) { return !s.After("CopyFileA") && !s.After("CreateFileA"); }
// The window station's query, in a run whose station nobody sees (the sweep's only kind of
// unseen run): failing, it leaves the desktop counted as visible.
bool StationFoundUnseen(const Swept& s) {
  return s.unseen &&
         (s.call().function == "GetProcessWindowStation" || s.call().function == "GetUserObjectInformationA");
}
// The entry, before the dialog: the module path's conversion comes before the first settings read.
bool InEntry(const Swept& s) { return s.call().handling == fake::kNoMessage; }
bool ModulePathConversion(const Swept& s) { return InEntry(s) && !s.After("GetPrivateProfileStringA"); }
bool NotInInstall(const Swept& s) { return s.call().handling != IDC_INSTALL; }
bool InInstall(const Swept& s) { return s.call().handling == IDC_INSTALL; }
bool ClearingTheWay(const Swept& s) { return InInstall(s) && s.Before("CreateServiceA"); }
bool StopBeforeRemoval(const Swept& s) {
  return s.call().handling == IDC_REMOVE &&
         (s.Before("ControlService") || (s.call().function == "ControlService" && s.Before("DeleteService")));
}
bool AfterRemoval(const Swept& s) { return s.call().handling == IDC_REMOVE && s.After("DeleteService"); }
bool OpeningTheFileDialog(const Swept& s) { return s.call().handling == IDC_BROWSE && s.Before("FreeLibrary"); }
// A chain that cannot take its lock ends with its first step, as after a failure of its last.
bool TakingTheLock(const fake::PlatformCall& call) {
  return call.function == "CreateMutexExW" || call.function == "WaitForSingleObject";
}
// Whatever keeps a chain from its lock at start-up: the lock itself, and the path box that names
// the driver, set, read and converted on the way to it.
bool LockNotTaken(const Swept& s) {
  const fake::PlatformCall& call = s.call();
  bool pathBox = call.function == "GetDlgItemTextW" || StartsWith(call.detail, "SetDlgItemTextA IDC_PATH") ||
                 call.function == "WideCharToMultiByte" || call.function == "MultiByteToWideChar";
  return TakingTheLock(call) || (call.handling == fake::kInitDialog && pathBox && s.Before("CreateMutexExW"));
}
// The conversion of the service name into the lock's: it fails the lock, reported as such.
bool NamingTheLock(const Swept& s) {
  return s.index + 1 < s.calls.size() && s.calls[s.index + 1].function == "CharUpperBuffW";
}
bool NotNamingTheLock(const Swept& s) { return !NamingTheLock(s); }
// Start-up's look at the driver, which a chain's lock at start-up is not.
bool UnattendedStartup(const Swept& s) {
  const RunModeFlags& m = s.mode;
  return s.call().handling == fake::kInitDialog && (m.install || m.uninstall || m.silent || m.confirm || s.unseen) &&
         !m.move && !TakingTheLock(s.call()) && !NamingTheLock(s);
}

const INT_PTR kFollowsReports = -100;  // the end value follows the failures that steps reported
// An interactive run's: the user's Close gives 1; where nobody can see the desktop, 0.
const INT_PTR kInteractiveEnd = -101;
// As kFollowsReports, but for the run as it goes where somebody sees the desktop.
const INT_PTR kAsSeen = -102;

// What the run would end with where somebody sees it: the user is there to close the dialog.
const StepEnds& Seen(const StepEnds& ends) { return ends.nobodyCloses ? kUserCloses : ends; }

struct Exception {
  const char* functions;  // separated by blanks; "*" for any
  const char* reason;
  bool (*applies)(const Swept&) = nullptr;  // null: every call of the function
  INT_PTR end = kFollowsReports;            // or the end value that the entry receives instead
  int effects = 0;                          // what the run may leave otherwise than the clean run, for the reason given
};

// The first row that applies decides.
const int kAnyEffect = ENTRIES | FILES | END | RUNONCE;
// clang-format off
const Exception kExceptions[] = {
    // The run ends before anything could be reported.
    {"OpenSCManagerA", "no connection: start-up's own box (none under /s), then the end with 0", nullptr, 0,
     kAnyEffect},
    {"DialogBoxParamA", "no dialog could be made: nothing to report in, and the entry keeps runonce", nullptr, -1,
     kAnyEffect},
    {"GetCurrentDirectoryW", "no directory to make a relative path whole: the too-long box refuses the line, "
     "and no dialog runs", nullptr, 0, kAnyEffect},
    {"*", "a desktop query that fails tells nothing: the desktop counts as visible, so the dialog shows and "
     "waits for the user, whose Close ends with 1", StationFoundUnseen, kAsSeen, END | RUNONCE | WAITS},
    {"ProcessIdToSessionId GetProcessWindowStation GetUserObjectInformationA", "a desktop query that fails "
     "tells nothing: the desktop counts as visible and the boxes stay, as in the clean run"},
    // The settings file.
    {"GetModuleFileNameW", "no settings file: no stored line and nothing written; the real (empty) command line runs",
     nullptr, kInteractiveEnd, kAnyEffect},
    {"GetPrivateProfileStringA", "a read that fails answers the default, as a missing file or key does: the real "
     "(empty) command line runs", nullptr, kInteractiveEnd, kAnyEffect},
    {"WritePrivateProfileStringA", "the settings writes (the remembered path, runonce's deletion) are not looked at",
     nullptr, kFollowsReports, RUNONCE},
    // The code page's conversions: a text that cannot be converted is one that the code page does
    // not carry, and is refused as such (1113), never used half converted; the lock's name and the
    // file dialog's texts, which are the program's own, are then empty.
    {"MultiByteToWideChar WideCharToMultiByte", "the module path's conversion: no settings file, as for a module "
     "path that cannot name it; the real (empty) command line runs", ModulePathConversion, kInteractiveEnd,
     kAnyEffect},
    {"MultiByteToWideChar WideCharToMultiByte", "the stored line's or the command line's check: the run is refused "
     "with its box, and no dialog runs", InEntry, 0, kAnyEffect},
    {"MultiByteToWideChar WideCharToMultiByte", "a conversion in the dialog: the path or name is refused (1113 or "
     "123) as one that the code page cannot carry", NotNamingTheLock, kFollowsReports, kAnyEffect},
    // The dialog's own controls, and the reporter's own output.
    {"LoadIconA SetClassLongA SetClassLongPtrA", "the icon is decoration: the dialog keeps its class's icon"},
    {"CheckRadioButton", "neither radio checked reads as manual startup, the preselection"},
    {"GetDlgItem", "the radios and buttons keep their state: enabling them is not looked at"},
    {"GetDlgItemTextW", "the platform empties the buffer: the box reads as empty, and a step refuses the empty "
     "name (123)", nullptr, kFollowsReports, kAnyEffect},
    {"SetDlgItemTextA", "the reporter's own output: there is nothing left to report it through", StatusLine},
    {"SetDlgItemTextA", "the path box keeps its text, and every command reads the box: they act on what it shows, "
     "and refuse an empty box (123)", NotAfterTheCopy, kFollowsReports, kAnyEffect},
    {"SetDlgItemTextW", "the file dialog's choice does not reach the path box: every command reads the box, and "
     "acts on what it shows", nullptr, kFollowsReports, kAnyEffect},
    {"MessageBoxA", "the reporter's and the confirmation's own output; boxes are not looked at"},
    {"PostMessageA", "a lost post stops the chain there and leaves the dialog to the user, whose Close ends with 1; "
     "where nobody can see it, the run ends with 0", nullptr, kInteractiveEnd, ENTRIES | END | RUNONCE},
    {"EndDialog", "the dialog stays: the loop shows it, and the user's Close ends with 1; the platform fails it "
     "only for a window that is no dialog, and gives no other way to end the run", nullptr, 1,
     END | RUNONCE | WAITS},
    {"CloseServiceHandle", "a release's result is not read; the platform keeps a deleted entry while a handle to it "
     "is open, and a create then meets it (1072)", nullptr, kFollowsReports, ENTRIES | END | RUNONCE},
    {"LocalFree FreeLibrary ReleaseMutex CloseHandle", "a release's result is not read: the operation's outcome stands"},
    // The open-file dialog and the move.
    {"*", "an open-file dialog that cannot be had counts as cancelled: nothing changes", OpeningTheFileDialog},
    {"CreateFileA GetFileInformationByHandle ReadFile", "the look before the copy: a file that cannot be opened, "
     "told apart from the source or read counts as not in place and is copied, as without the look; onto a "
     "running driver's image that copy fails (32) and ends the install chain, the entry left as it was", nullptr,
     kFollowsReports, ENTRIES | END | RUNONCE},
    {"Wow64DisableWow64FsRedirection", "fails where there is no redirection to turn off; the copy says what matters"},
    {"Wow64RevertWow64FsRedirection", "the copy's outcome is the move's"},
    // The service calls whose failure another outcome stands for.
    {"*", "an unattended start, or one that nobody sees, does not show the driver's state (a move would refuse "
     "on it)", UnattendedStartup},
    {"QueryServiceStatus", "in the status query: the driver counts as not running, the query's result stays 0",
     NotInInstall},
    {"OpenServiceA", "an entry that cannot be opened is not cleared: the create says why it cannot be made",
     ClearingTheWay, kFollowsReports, ENTRIES | END | RUNONCE},
    {"ControlService", "the stop before the replace is not looked at: the status asked after it decides",
     ClearingTheWay, kFollowsReports, ENTRIES | END | RUNONCE},
    {"DeleteService", "the removal before the create is not looked at: the create meets the entry (1073)",
     ClearingTheWay, kFollowsReports, ENTRIES | END | RUNONCE},
    {"*", "the stop before a removal under Automatic startup is not looked at: the removal decides, and the "
     "platform keeps a running driver's entry, marked, until it stops", StopBeforeRemoval, kFollowsReports, ENTRIES},
    {"*", "the status query after a removal tells only whether the entry stays until a restart: the exit code "
     "under /e, 0 or 3010", AfterRemoval},
};
// clang-format on

bool Names(const char* list, const std::string& function) {
  std::istringstream words(list);
  for (std::string word; words >> word;)
    if (word == "*" || word == function) return true;
  return false;
}

const Exception* ExceptionFor(const Swept& s) {
  for (const Exception& e : kExceptions)
    if (Names(e.functions, s.call().function) && (!e.applies || e.applies(s))) return &e;
  return nullptr;
}

// ---- The sweep ----

class FailureSweep : public FreshProcess {
 protected:
  void StartFresh() override {
    FreshProcess::StartFresh();
#ifdef SWEEP_SANITIZED
    __sanitizer_set_death_callback(SayWhatWasFailing);
#endif
    // The OEM lead bytes are read once per process: read them now, so that every run makes the
    // same calls. A failure of that read has a test of its own below.
    char name[PATH_BUFFER];
    DeriveServiceName("C:\\any.sys", name);
  }

  // Runs the scenario through the program entry, with the call at failAt failing (none when -1).
  Outcome Execute(const Scenario& scenario, long failAt) {
    FreshProcess::StartFresh();
    fake::files.contents[kDriver] = "new image";
    fake::SetProfileValue(kIni, "AutoRun", "runonce", scenario.runonce);
    scenario.machine();
    for (const auto& action : scenario.user) fake::user.push_back(action);
    fake::user.push_back(fake::PressEscape);
    fake::user.push_back(fake::PressEscape);
    if (failAt >= 0) fake::FailCallAt(static_cast<size_t>(failAt), kInjected);
    const size_t queued = fake::user.size();

    char tail[] = "";
    WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, tail, SW_SHOWNORMAL);

    Outcome out;
    out.calls = fake::platformCalls;
    out.end = 0;
    for (const fake::PlatformCall& c : out.calls) {
      if (c.function == "DialogBoxParamA") out.end = c.failed ? -1 : fake::dialog.endValue;
      // Every report, on the status line, in a box or in neither where nobody can see the
      // desktop, goes to the debugger output once.
      if (StartsWith(c.detail, kDebugLine))
        out.reports.push_back(Report{c.detail.substr(strlen(kDebugLine)), c.handling});
    }
    out.runonceKept = fake::HasProfileKey(kIni, "AutoRun", "runonce");
    out.userActed = fake::user.size() < queued;
    for (const auto& entry : fake::services)
      out.entries.push_back(entry.second.name + " " + entry.second.imagePath + " " +
                            std::to_string(entry.second.startType));
    for (const auto& file : fake::files.contents) out.files.push_back(file.first + " = " + file.second);
    return out;
  }
};

void ExpectNothingLeft(const Outcome& out, const fake::PlatformCall* failed) {
  auto failing = [failed](const char* function) { return failed && failed->function == function; };
  bool serviceCloseFailed = failing("CloseServiceHandle") && failed->detail != "CloseServiceHandle manager";
  EXPECT_EQ(serviceCloseFailed ? 1 : 0, fake::OpenServiceHandleCount()) << "service handles";
  // The one connection stays open unless Close closed it; a chain's end leaves it to the process.
  bool connected = false, closed = false;
  for (const fake::PlatformCall& c : out.calls) {
    connected |= c.function == "OpenSCManagerA" && !c.failed;
    closed |= c.detail == "CloseServiceHandle manager" && !c.failed;
  }
  EXPECT_EQ(connected && !closed ? 1 : 0, fake::OpenHandleCount() - fake::OpenServiceHandleCount()) << "connections";
  EXPECT_EQ(failing("LocalFree") ? 1 : 0, fake::LiveAllocations()) << "configuration buffers";
  EXPECT_EQ(failing("FreeLibrary") ? 1 : 0, fake::files.loadedLibraries) << "libraries";
  EXPECT_EQ(failing("Wow64RevertWow64FsRedirection"), fake::files.redirectionDisabled) << "redirection";
  bool lockCloseFailed = failing("CloseHandle") && failed->detail == "CloseHandle Global\\Tavrin.MYDRV";
  EXPECT_EQ(lockCloseFailed ? 1 : 0, fake::OpenMutexHandleCount()) << "lock handles";
  EXPECT_EQ(failing("CloseHandle") && !lockCloseFailed ? 1 : 0, fake::OpenFileHandleCount()) << "file handles";
  EXPECT_EQ(failing("ReleaseMutex") ? "Global\\Tavrin.MYDRV" : "", fake::MutexOwnedHere()) << "lock";
  EXPECT_FALSE(fake::abandoned) << "the run did not end";
}

// runonce goes exactly when the dialog ended with more than 0, in a run that has its settings file.
void ExpectRunonceAsTheEntrySays(const Outcome& out, const fake::PlatformCall* failed) {
  bool deletionFailed = failed && StartsWith(failed->detail, "WritePrivateProfileStringA AutoRun runonce");
  bool deleted = out.end > 0 && SettingsPath[0] && !deletionFailed;
  EXPECT_EQ(!deleted, out.runonceKept) << "runonce, after the end value " << out.end;
}

TEST_F(FailureSweep, EveryCallOfEveryRunFailsInTurn) {
  for (const Scenario& run : kScenarios) {
    SCOPED_TRACE(run.what);
    sweeping = std::string(run.what) + ", clean";
    const Outcome clean = Execute(run, -1);
    const RunModeFlags mode = RunMode;
    const bool unseen = DesktopUnseen;
    ASSERT_EQ(run.cleanEnd, clean.end) << "the end value when nothing fails";
    std::vector<std::string> failures;
    for (const Report& r : clean.reports)
      if (StepFailed(r) || (r.handling == fake::kInitDialog && StartsWith(r.text, "Install")))
        failures.push_back(r.text);
    std::string seen;
    for (const std::string& f : failures) seen += "\n  " + f;
    ASSERT_EQ(run.cleanFailures.size(), failures.size()) << "the failed steps when nothing fails:" << seen;
    for (size_t i = 0; i < failures.size(); ++i)
      EXPECT_TRUE(StartsWith(failures[i], run.cleanFailures[i])) << failures[i];
    ExpectNothingLeft(clean, nullptr);
    ExpectRunonceAsTheEntrySays(clean, nullptr);
    EXPECT_FALSE(unseen && clean.userActed) << "waited for a person where nobody can see the desktop";

    for (size_t i = 0; i < clean.calls.size(); ++i) {
      const fake::PlatformCall& call = clean.calls[i];
      // A call that the scenario itself makes fail is swept by being the scenario.
      if (!call.canFail || call.failed) continue;
      sweeping = std::string(run.what) + ", call " + std::to_string(i) + ": " + call.detail;
      SCOPED_TRACE(sweeping);
      const Outcome out = Execute(run, static_cast<long>(i));

      // The same run up to the failing call, and that call failed.
      ASSERT_GT(out.calls.size(), i);
      for (size_t j = 0; j < i; ++j) ASSERT_EQ(clean.calls[j].detail, out.calls[j].detail) << "call " << j;
      ASSERT_EQ(call.function, out.calls[i].function);
      ASSERT_TRUE(out.calls[i].failed);

      ExpectNothingLeft(out, &call);

      const Swept swept{clean.calls, i, mode, unseen};
      const Exception* exception = ExceptionFor(swept);
      std::vector<Report> carrying;
      for (const Report& r : out.reports)
        if (r.text.find(kInjectedText) != std::string::npos) carrying.push_back(r);
      if (exception) {
        EXPECT_TRUE(carrying.empty()) << "reported although " << exception->reason << ": " << carrying[0].text;
      } else {
        EXPECT_FALSE(carrying.empty()) << "reported with its own code";
        if (const char* word = StepWord(call.handling)) {
          for (const Report& r : carrying) EXPECT_TRUE(StartsWith(r.text, word)) << "as its step's: " << r.text;
        }
      }

      // What the run did: otherwise than the clean run only for a failure reported with its
      // own code, or for the reason of its exception.
      const int differences = Differences(clean, out, unseen);
      if (differences && carrying.empty()) {
        int allowed = exception ? exception->effects : 0;
        EXPECT_EQ(0, differences & ~allowed)
            << "left " << EffectWords(differences & ~allowed) << " otherwise than the clean run, unreported"
            << (exception ? std::string(", although ") + exception->reason : std::string());
      }

      const INT_PTR rule = exception ? exception->end : kFollowsReports;
      INT_PTR end = rule;
      if (rule == kInteractiveEnd) {
        end = unseen ? 0 : 1;
      } else if (rule == kFollowsReports || rule == kAsSeen) {
        const StepEnds& ends = rule == kAsSeen ? Seen(run.ends) : run.ends;
        end = ends.none;
        for (const Report& r : out.reports)
          if (StepFailed(r)) end = std::min(end, EndAfterFailureOf(ends, StepOf(r)));
        if (LockNotTaken(swept)) end = EndAfterFailureOf(ends, mode.install ? IDC_START : IDC_REMOVE);
      }
      EXPECT_EQ(end, out.end) << "end value";
      ExpectRunonceAsTheEntrySays(out, &call);
    }
  }
  sweeping.clear();
}

// The one call the sweep cannot reach, since a process reads the OEM code page once: without an
// answer every byte is a character of its own, as on a single-byte code page.
void DeriveWithoutACodePage() {
  fake::Reset();
  fake::UseCodePage932();
  fake::system.oemLeadBytes = {0x81, 0x9F};
  fake::FailNext("GetCPInfo", kInjected);
  char name[PATH_BUFFER];
  DWORD result = DeriveServiceName("C:\\\x81\\x.sys", name);
  exit(result == 0 && strcmp(name, "x") == 0 && fake::Called("GetCPInfo 1") ? 0 : 1);
}

TEST(FailureSweepOemCodePage, AFailedCodePageReadSplitsByBytes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DeriveWithoutACodePage(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

// Every platform call that a run makes, made to fail in turn. Each run goes through the program
// entry once cleanly, and the stand-in's record of that run is the list of calls to fail: a new
// call is swept as soon as the program makes it. Each failing run must not crash, must leave no
// service handle, block, library or redirection behind, must report the failure through the one
// reporter with its own code (or not, where the rules say so: the table of exceptions below), and
// must end, and keep or delete runonce, as the chain and entry tables say. A chain's lock on the
// driver's name is released by every run, whatever failed. Only GetCPInfo is out
// of reach, being read once per process; it has a case of its own at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "service/service_name.h"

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

const char kIni[] = "C:\\Tools\\Tavrin.ini";
const char kDriver[] = "C:\\drv\\mydrv.sys";
const char kOther[] = "C:\\drv\\other.sys";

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

// The end value after a failure in Install, Start, Stop or Remove.
struct StepEnds {
  INT_PTR install, start, stop, remove;
};
// Without silent and confirm a failure stops the chain with the dialog open; the user closes it.
// Every interactive command leaves the dialog open alike.
const StepEnds kUserCloses = {1, 1, 1, 1};
// Silent or confirm carry the chain on, and its outcome decides: a failed Install or Start is a
// failed install, a failed Remove a failed uninstall; a Stop that fails is no failed removal.
const StepEnds kChainDecides = {0, 0, 1, 0};

struct Scenario {
  const char* what;
  const char* runonce;  // the stored line; "" for an empty key, so the real (empty) tail is used
  StepEnds ends;
  std::function<void()> machine;
  std::vector<std::function<void()>> user;  // then the user closes, and closes again if need be
};

void Fresh() {}
void OldDriverRunning() { fake::AddService("mydrv", "C:\\old\\mydrv.sys").state = SERVICE_RUNNING; }
void Installed() { fake::AddService("mydrv", kDriver); }
void Running() { fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING; }
// An image path that is resolved against the Windows directory.
void InstalledUnderSystemRoot() { fake::AddService("mydrv", "\\SystemRoot\\System32\\drivers\\mydrv.sys"); }
void RunningInTheDriversDirectory() {
  fake::AddService("mydrv", "C:\\windows\\system32\\drivers\\mydrv.sys").state = SERVICE_RUNNING;
}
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
};
// clang-format on

// ---- What a run did ----

// How the stand-in records a text going to the status line (IDC_STATUS).
const char kStatusLine[] = "SetDlgItemTextA 3006 ";

struct Report {
  std::string text;
  int handling;  // the message being handled when it was shown
};

struct Outcome {
  std::vector<fake::PlatformCall> calls;
  std::vector<Report> reports;  // status lines and message boxes, in order
  INT_PTR end;                  // what the modal run gave the entry; 0 when none ran
  bool runonceKept;
};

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

// A report of a step's failure, made by that step: its word, then anything but success.
bool StepFailed(const Report& r) {
  const char* word = StepWord(r.handling);
  static const std::string kSuccess = "Operation was successful";
  return word && StartsWith(r.text, word) &&
         (r.text.size() < kSuccess.size() ||
          r.text.compare(r.text.size() - kSuccess.size(), kSuccess.size(), kSuccess) != 0);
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
  const fake::PlatformCall& call() const { return calls[index]; }
  // A later call of the same message handling is one of function.
  bool Before(const char* function) const {
    for (size_t j = index + 1; j < calls.size() && calls[j].handling == call().handling; ++j)
      if (calls[j].function == function) return true;
    return false;
  }
};

// Where in a run a call stands.
bool StatusLine(const Swept& s) { return StartsWith(s.call().detail, kStatusLine); }
bool NotInInstall(const Swept& s) { return s.call().handling != IDC_INSTALL; }
bool InInstall(const Swept& s) { return s.call().handling == IDC_INSTALL; }
bool ClearingTheWay(const Swept& s) { return InInstall(s) && s.Before("CreateServiceA"); }
bool StopBeforeRemoval(const Swept& s) { return s.call().handling == IDC_REMOVE && s.Before("OpenServiceA"); }
bool OpeningTheFileDialog(const Swept& s) { return s.call().handling == IDC_BROWSE && s.Before("FreeLibrary"); }
bool UnattendedStartup(const Swept& s) {
  const RunModeFlags& m = s.mode;
  return s.call().handling == fake::kInitDialog && (m.install || m.uninstall || m.silent || m.confirm) && !m.move;
}

const INT_PTR kFollowsReports = -100;  // the end value follows the failures that steps reported

struct Exception {
  const char* functions;  // separated by blanks; "*" for any
  const char* reason;
  bool (*applies)(const Swept&) = nullptr;  // null: every call of the function
  INT_PTR end = kFollowsReports;            // or the end value that the entry receives instead
};

// The first row that applies decides.
// clang-format off
const Exception kExceptions[] = {
    // The run ends before anything could be reported.
    {"OpenSCManagerA", "no connection: start-up's own box (none under /s), then the end with 0", nullptr, 0},
    {"DialogBoxParamA", "no dialog could be made: nothing to report in, and the entry keeps runonce", nullptr, -1},
    {"GetCurrentDirectoryA", "no directory to make a relative path whole: the too-long box refuses the line, "
     "and no dialog runs", nullptr, 0},
    // The settings file.
    {"GetModuleFileNameA", "no settings file: no stored line and nothing written; the real (empty) command line runs"},
    {"GetPrivateProfileStringA", "a read that fails answers the default, as a missing file or key does"},
    {"WritePrivateProfileStringA", "the settings writes (the remembered path, runonce's deletion) are not looked at"},
    // The dialog's own controls, and the reporter's own output.
    {"LoadIconA SetClassLongA SetClassLongPtrA", "the icon is decoration: the dialog keeps its class's icon"},
    {"CheckRadioButton", "neither radio checked reads as manual startup, the preselection"},
    {"GetDlgItem", "the radios and buttons keep their state: enabling them is not looked at"},
    {"GetDlgItemTextA", "the platform empties the buffer: the box reads as empty, and a step refuses the empty "
     "name (123)"},
    {"SetDlgItemTextA", "the reporter's own output: there is nothing left to report it through", StatusLine},
    {"SetDlgItemTextA", "the path box keeps its text, and every command reads the box: they act on what it shows"},
    {"LoadStringA", "the reporter's own lookup: a text it cannot load gives the fallback and the code in hexadecimal"},
    {"MessageBoxA", "the reporter's and the confirmation's own output; boxes are not looked at"},
    {"PostMessageA", "posts are not looked at: a lost one leaves the dialog to the user, whom the loop shows it"},
    {"EndDialog", "the dialog stays: the loop shows it, and the user closes it again"},
    {"CloseServiceHandle LocalFree FreeLibrary ReleaseMutex CloseHandle",
     "a release's result is not read: the operation's outcome stands"},
    // The open-file dialog and the move.
    {"*", "an open-file dialog that cannot be had counts as cancelled: nothing changes", OpeningTheFileDialog},
    {"Wow64DisableWow64FsRedirection", "fails where there is no redirection to turn off; the copy says what matters"},
    {"Wow64RevertWow64FsRedirection", "the copy's outcome is the move's"},
    // The service calls whose failure another outcome stands for.
    {"*", "an unattended start does not show the driver's state (a move would refuse on it)", UnattendedStartup},
    {"QueryServiceStatus", "in the status query: the driver counts as not running, the query's result stays 0",
     NotInInstall},
    {"OpenServiceA", "an entry that cannot be opened is not cleared: the create says why it cannot be made",
     ClearingTheWay},
    {"ControlService", "the stop before the replace is not looked at: the status asked after it decides",
     ClearingTheWay},
    {"DeleteService", "the removal before the create is not looked at: the create meets the entry (1073)",
     ClearingTheWay},
    {"*", "the stop before a removal under Automatic startup is not looked at: the removal decides",
     StopBeforeRemoval},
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
  void SetUp() override {
    FreshProcess::SetUp();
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
    FreshProcess::SetUp();
    fake::files.contents[kDriver] = "new image";
    fake::SetProfileValue(kIni, "AutoRun", "runonce", scenario.runonce);
    scenario.machine();
    for (const auto& action : scenario.user) fake::user.push_back(action);
    fake::user.push_back(fake::PressEscape);
    fake::user.push_back(fake::PressEscape);
    if (failAt >= 0) fake::FailCallAt(static_cast<size_t>(failAt), kInjected);

    char tail[] = "";
    WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, tail, SW_SHOWNORMAL);

    Outcome out;
    out.calls = fake::platformCalls;
    out.end = 0;
    for (const fake::PlatformCall& c : out.calls) {
      if (c.function == "DialogBoxParamA") out.end = c.failed ? -1 : fake::dialog.endValue;
      if (c.failed) continue;
      if (StartsWith(c.detail, kStatusLine))
        out.reports.push_back(Report{c.detail.substr(strlen(kStatusLine)), c.handling});
      if (c.function == "MessageBoxA")
        out.reports.push_back(Report{c.detail.substr(strlen("MessageBoxA ")), c.handling});
    }
    out.runonceKept = fake::HasProfileKey(kIni, "AutoRun", "runonce");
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
  EXPECT_EQ(failing("CloseHandle") ? 1 : 0, fake::OpenMutexHandleCount()) << "lock handles";
  EXPECT_EQ(failing("ReleaseMutex") ? "Global\\Tavrin.MYDRV" : "", fake::MutexOwnedHere()) << "lock";
  EXPECT_FALSE(fake::abandoned) << "the run did not end";
}

// A chain that cannot take its lock ends with its first step, as after a failure of its last.
bool TakingTheLock(const fake::PlatformCall& call) {
  return call.function == "CreateMutexExA" || call.function == "WaitForSingleObject";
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
    ASSERT_EQ(1, clean.end) << "every run ends well when nothing fails";
    for (const Report& r : clean.reports) EXPECT_FALSE(StepFailed(r)) << r.text;
    ExpectNothingLeft(clean, nullptr);
    ExpectRunonceAsTheEntrySays(clean, nullptr);

    for (size_t i = 0; i < clean.calls.size(); ++i) {
      const fake::PlatformCall& call = clean.calls[i];
      if (!call.canFail) continue;
      sweeping = std::string(run.what) + ", call " + std::to_string(i) + ": " + call.detail;
      SCOPED_TRACE(sweeping);
      const Outcome out = Execute(run, static_cast<long>(i));

      // The same run up to the failing call, and that call failed.
      ASSERT_GT(out.calls.size(), i);
      for (size_t j = 0; j < i; ++j) ASSERT_EQ(clean.calls[j].detail, out.calls[j].detail) << "call " << j;
      ASSERT_EQ(call.function, out.calls[i].function);
      ASSERT_TRUE(out.calls[i].failed);

      ExpectNothingLeft(out, &call);

      const Swept swept{clean.calls, i, mode};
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

      INT_PTR end = 1;
      if (exception && exception->end != kFollowsReports) {
        end = exception->end;
      } else {
        for (const Report& r : out.reports)
          if (StepFailed(r)) end = std::min(end, EndAfterFailureOf(run.ends, r.handling));
        if (TakingTheLock(call)) end = EndAfterFailureOf(run.ends, mode.install ? IDC_START : IDC_REMOVE);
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

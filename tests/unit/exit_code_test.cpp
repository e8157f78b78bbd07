// The exit code: 0 as always without "/e"; with it, the outcome that deployment engines read. Each
// run goes through the program entry and the process entry's ExitProcess, as an engine starts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "texts.h"

extern "C" void WinMainCRTStartup();

namespace {

void NoConnection() { fake::FailNext("OpenSCManagerA", ERROR_ACCESS_DENIED); }
void CreateDenied() { fake::FailNext("CreateServiceA", ERROR_ACCESS_DENIED); }
void CopyDenied() { fake::files.copyFailure = ERROR_ACCESS_DENIED; }
void Win32Service() { fake::AddService("mydrv", "C:\\svc\\mydrv.exe").type = SERVICE_WIN32_OWN_PROCESS; }
void RemoveDenied() {
  Running();
  fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
}
// As Wine keeps a driver without an unload routine: the stop is accepted, the driver runs on.
void NoUnload() {
  fake::Service& s = fake::AddService("mydrv", kDriver);
  s.state = SERVICE_RUNNING;
  s.keepsRunningAfterStop = true;
}
// Held open by another process: the removal marks the stopped entry, which goes when that handle
// closes, with no restart.
void HandleOpenElsewhere() {
  Installed();
  fake::services.at("mydrv").openHandles = 1;
}
void LockHeld() { fake::mutexes["Global\\Tavrin.MYDRV"].other = fake::Mutex::KEEPS; }
void LockNameTaken() { fake::FailNext("CreateMutexExW", ERROR_INVALID_HANDLE); }
void Unseen() { fake::system.stationFlags = 0; }
void NoDialog() { fake::FailNext("DialogBoxParamA", ERROR_NOT_ENOUGH_MEMORY); }
void UnseenStartFails() {
  Unseen();
  StartFails();
}

struct ExitCase {
  const char* what;
  std::string line;  // stored as runonce; "/e " goes ahead of it for the run with the switch
  void (*machine)();
  DWORD exitCode;  // under /e
  INT_PTR end;     // the dialog's end value, the user closing what stays open; -2 for no dialog
};

const std::string kTooLong = "/i /s C:\\" + std::string(300, 'a') + ".sys";

// clang-format off
const ExitCase kRuns[] = {
    // No claim: 0.
    {"the usage text", "/?", Fresh, 0, -2},
    {"an interactive start, closed", "C:\\drv\\mydrv.sys", Fresh, 0, 1},
    {"an interactive start nobody sees", "C:\\drv\\mydrv.sys", Unseen, 0, 0},
    // The install chain: the move's failure, else Install's, else Start's.
    {"/i /s succeeding", "/i /s C:\\drv\\mydrv.sys", Fresh, 0, 1},
    {"/i /c succeeding", "/i /c C:\\drv\\mydrv.sys", Fresh, 0, 1},
    {"/i /s, Start failing", "/i /s C:\\drv\\mydrv.sys", StartFails, 31, 0},
    {"/i /s, Install failing, then Start", "/i /s C:\\drv\\mydrv.sys", CreateDenied, ERROR_ACCESS_DENIED, 0},
    {"/i /s, a Win32 service of the name", "/i /s C:\\drv\\mydrv.sys", Win32Service, ERROR_SERVICE_EXISTS, 0},
    {"/i /m /s, the move failing", "/i /m /s C:\\drv\\mydrv.sys", CopyDenied, ERROR_ACCESS_DENIED, 0},
    {"/i, Start failing, the user closes", "/i C:\\drv\\mydrv.sys", StartFails, 31, 1},
    {"/i, Start failing, nobody sees", "/i C:\\drv\\mydrv.sys", UnseenStartFails, 31, 0},
    {"/i /m, the move failing, the user closes", "/i /m C:\\drv\\mydrv.sys", CopyDenied, ERROR_ACCESS_DENIED, 1},
    // The uninstall chain: Remove's, or Stop's where it stopped the chain; 3010 for an entry
    // that stays until the next restart.
    {"/u /s succeeding", "/u /s C:\\drv\\mydrv.sys", Running, 0, 1},
    {"/u /s, Stop failing, Remove succeeding", "/u /s C:\\drv\\mydrv.sys", Installed, 0, 1},
    {"/u /s, Remove failing", "/u /s C:\\drv\\mydrv.sys", RemoveDenied, ERROR_ACCESS_DENIED, 0},
    {"/u, Stop failing, the user closes", "/u C:\\drv\\mydrv.sys", Installed, ERROR_SERVICE_NOT_ACTIVE, 1},
    {"/u /s, a driver without unload", "/u /s C:\\drv\\mydrv.sys", NoUnload, ERROR_SUCCESS_REBOOT_REQUIRED, 1},
    {"/u /c, a driver without unload", "/u /c C:\\drv\\mydrv.sys", NoUnload, ERROR_SUCCESS_REBOOT_REQUIRED, 1},
    {"/u /s, a stopped entry held open elsewhere", "/u /s C:\\drv\\mydrv.sys", HandleOpenElsewhere, 0, 1},
    // The run's own failures.
    {"a stored line too long", kTooLong, Fresh, ERROR_FILENAME_EXCED_RANGE, -2},
    {"no dialog could be made", "/i /s C:\\drv\\mydrv.sys", NoDialog, ERROR_NOT_ENOUGH_MEMORY, -2},
    {"no connection", "/i C:\\drv\\mydrv.sys", NoConnection, ERROR_ACCESS_DENIED, 0},
    {"no connection, silent", "/i /s C:\\drv\\mydrv.sys", NoConnection, ERROR_ACCESS_DENIED, 0},
    {"the lock held past the wait", "/i /s C:\\drv\\mydrv.sys", LockHeld, WAIT_TIMEOUT, 0},
    {"the lock's name taken by another kind", "/u /s C:\\drv\\mydrv.sys", LockNameTaken, ERROR_INVALID_HANDLE, 0},
};
// clang-format on

class ExitCode : public FreshProcess {
 protected:
  UINT Execute(const ExitCase& run, bool withSwitch) {
    StartFresh();
    fake::files.contents[kDriver] = "new image";
    fake::SetProfileValue(kIni, "AutoRun", "runonce", (withSwitch ? "/e " : "") + run.line);
    run.machine();
    fake::user.push_back(fake::PressEscape);
    fake::user.push_back(fake::PressEscape);
    fake::process.commandLine = "Tavrin.exe";
    WinMainCRTStartup();
    EXPECT_FALSE(fake::abandoned);
    EXPECT_EQ(run.end, fake::dialogRuns ? fake::dialog.endValue : -2);
    EXPECT_EQ(1u, fake::process.exits.size());
    return fake::process.exits.empty() ? 0xdeadbeef : fake::process.exits[0];
  }
};

TEST_F(ExitCode, IsTheOutcomeUnderTheSwitchAndZeroWithout) {
  for (const ExitCase& run : kRuns) {
    SCOPED_TRACE(run.what);
    EXPECT_EQ(0u, Execute(run, false)) << "without /e";
    EXPECT_EQ(run.exitCode, Execute(run, true)) << "with /e";
  }
}

// A stored line too long to run still says whether its caller reads the code, by the whole
// switches ahead of the cut; a token that the cut may have shortened says nothing.
TEST_F(ExitCode, RefusedStoredLineAsksByTheSwitchesAheadOfTheCut) {
  const std::string kPath = "C:\\" + std::string(300, 'a') + ".sys";
  // Whole switches up to two characters before the end of what the refusal reads back (one byte
  // short of a path buffer and two more), so that a "/e" after them is the last thing read.
  std::string filler;
  while (filler.size() + 2 < PATH_BUFFER + 1) filler += "/s ";
  filler.resize(PATH_BUFFER + 1 - 2, ' ');
  struct {
    const char* what;
    std::string line;
    UINT exitCode;
  } const cases[] = {
      {"ahead of the path", "/i /e /s " + kPath, ERROR_FILENAME_EXCED_RANGE},
      {"beyond the cut", "/i /s " + kPath + " /e", 0},
      {"ends just before the cut", filler.substr(0, filler.size() - 6) + "/e /i " + kPath, ERROR_FILENAME_EXCED_RANGE},
      {"the cut right after it: \"/ex\" may have followed", filler + "/e /i " + kPath, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::SetProfileValue(kIni, "AutoRun", "runonce", c.line);
    fake::process.commandLine = "Tavrin.exe";
    WinMainCRTStartup();
    EXPECT_EQ(0, fake::dialogRuns);
    EXPECT_EQ(std::vector<UINT>{c.exitCode}, fake::process.exits);
  }
}

// Where a failure stopped the chain and a person takes over, what the person then does is the
// outcome: a chain step that succeeds settles the run anew.
TEST_F(ExitCode, APersonWhoFinishesAStoppedChainEndsItWell) {
  StartFresh();
  Installed();
  fake::SetProfileValue(kIni, "AutoRun", "runonce", "/e /u C:\\drv\\mydrv.sys");
  fake::user.push_back([] { fake::Click(IDC_REMOVE); });
  fake::process.commandLine = "Tavrin.exe";
  WinMainCRTStartup();
  EXPECT_EQ(1, fake::dialog.endValue);
  EXPECT_EQ(std::vector<UINT>{0}, fake::process.exits);
}

// A Start that succeeds after a failed Install started an entry that this run did not make: the
// install chain ends as the Install's failure, whatever way it failed, and a run that failed
// keeps its one-shot line for the next attempt.
TEST_F(ExitCode, InstallChainThatFailsAtInstallFailsThoughStartSucceeds) {
  // A stopped entry of the name that the Install's clearing cannot take away: it stays, and a
  // Start then starts it.
  static auto kOldEntryStays = [] {
    Installed();
    fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
  };
  struct {
    const char* what;
    const char* line;
    void (*machine)();
    const char* failing;  // made to fail at its first call while Install is handled, or null
    std::vector<std::function<void()>> user;
    DWORD exitCode;
    INT_PTR end;
    bool runonceKept;
  } const cases[] = {
      {"the create denied",
       "/e /i /s C:\\drv\\mydrv.sys",
       [] {
         kOldEntryStays();
         CreateDenied();
       },
       nullptr,
       {},
       ERROR_ACCESS_DENIED,
       0,
       true},
      {"the old entry's status unreadable",
       "/e /i /s C:\\drv\\mydrv.sys",
       Installed,
       "QueryServiceStatus",
       {},
       ERROR_ACCESS_DENIED,
       0,
       true},
      {"cut short by the lock, the user starts and closes",
       "/e /i C:\\drv\\mydrv.sys",
       [] {
         Installed();
         LockHeld();
       },
       nullptr,
       {[] { fake::Click(IDC_START); }, fake::PressEscape},
       WAIT_TIMEOUT,
       1,
       false},
      {"cut short by the lock, the user's Install refused, then Start",
       "/e /i C:\\drv\\mydrv.sys",
       [] {
         Installed();
         LockHeld();
       },
       nullptr,
       {[] { fake::TypePath("C:\\" + Repeat('a', PATH_BUFFER)); }, [] { fake::Click(IDC_INSTALL); },
        [] { fake::TypePath(kDriver); }, [] { fake::Click(IDC_START); }, fake::PressEscape},
       ERROR_FILENAME_EXCED_RANGE,
       1,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int nth = 0;
    for (int pass = 0; pass < 2; ++pass) {
      StartFresh();
      fake::SetProfileValue(kIni, "AutoRun", "runonce", c.line);
      c.machine();
      if (pass == 1 && c.failing) fake::FailNthCall(c.failing, nth, ERROR_ACCESS_DENIED);
      for (const auto& action : c.user) fake::user.push_back(action);
      fake::process.commandLine = "Tavrin.exe";
      WinMainCRTStartup();
      if (pass == 1) break;
      // The clean run finds the call to fail: the function's first call during Install.
      for (const fake::PlatformCall& call : fake::platformCalls) {
        if (!c.failing || call.function != c.failing) continue;
        ++nth;
        if (call.handling == IDC_INSTALL) break;
      }
    }
    EXPECT_EQ(SERVICE_RUNNING, fake::services.at("mydrv").state) << "Start succeeded";
    EXPECT_FALSE(fake::abandoned);
    EXPECT_EQ(c.end, fake::dialog.endValue);
    EXPECT_EQ(std::vector<UINT>{c.exitCode}, fake::process.exits);
    EXPECT_EQ(c.runonceKept, fake::HasProfileKey(kIni, "AutoRun", "runonce"));
  }
}

}  // namespace

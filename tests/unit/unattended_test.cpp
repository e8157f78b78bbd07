// Runs where nobody can see the desktop: no box, no dialog, no wait for a person; and every
// outcome in the debugger output. Each run goes through the program entry, as an engine starts it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/desktop.h"
#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "texts.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int);

namespace {

TEST(DesktopUnseen, SessionZeroOrAnInvisibleStationAndNothingElse) {
  struct {
    BOOL sessionKnown;
    DWORD session;
    BOOL flagsKnown;
    DWORD flags;
    bool unseen;
  } const cases[] = {
      {TRUE, 1, TRUE, WSF_VISIBLE, false},
      {TRUE, 0, TRUE, WSF_VISIBLE, true},
      {TRUE, 1, TRUE, 0, true},
      {TRUE, 2, TRUE, WSF_VISIBLE | 0x100, false},
      {TRUE, 1, TRUE, 0x100, true},          // other flags without the visible one
      {FALSE, 0, TRUE, WSF_VISIBLE, false},  // a session that is not known is not session 0
      {TRUE, 1, FALSE, 0, false},            // flags that are not known are no invisible station
      {FALSE, 0, FALSE, 0, false},           // nothing known: visible, the boxes stay
      {FALSE, 0, TRUE, 0, true},
      {TRUE, 0, FALSE, 0, true},  // the query that answered decides
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.session) + " " + std::to_string(c.flags));
    EXPECT_EQ(c.unseen, DesktopUnseenFrom(c.sessionKnown, c.session, c.flagsKnown, c.flags));
  }
}

TEST(DesktopUnseen, QueriesTheProcessSessionAndItsOwnStation) {
  struct {
    const char* what;
    DWORD session;
    DWORD flags;
    const char* failing;  // a query made to fail, or null
    bool noStation;
    bool unseen;
  } const cases[] = {
      {"a user's desktop", 1, WSF_VISIBLE, nullptr, false, false},
      {"session 0", 0, WSF_VISIBLE, nullptr, false, true},
      {"an invisible station", 1, 0, nullptr, false, true},
      {"session 0, its query failing", 0, WSF_VISIBLE, "ProcessIdToSessionId", false, false},
      {"an invisible station, no station handle", 1, 0, "GetProcessWindowStation", false, false},
      {"an invisible station, no flags", 1, 0, "GetUserObjectInformationA", false, false},
      {"an invisible station the process has none of", 1, 0, nullptr, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::Reset();
    fake::system.session = c.session;
    fake::system.stationFlags = c.flags;
    fake::system.noStation = c.noStation;
    if (c.failing) fake::FailNext(c.failing, ERROR_ACCESS_DENIED);
    EXPECT_EQ(c.unseen, QueryDesktopUnseen());
    EXPECT_TRUE(fake::Called("ProcessIdToSessionId 4242")) << "the current process's session";
  }
}

// ---- Every box and every wait, with the desktop visible and not ----

enum Desktop { VISIBLE, UNSEEN };

struct Case {
  const char* what;
  const char* line;  // stored as runonce
  void (*machine)();
  const char* box;  // the box that a person sees, or null
  INT_PTR endSeen;  // the end value with the desktop visible, the user closing what stays open
  bool waitsForAPerson;
};

void NoConnection() { fake::FailNext("OpenSCManagerA", ERROR_ACCESS_DENIED); }
void InstallFails() { fake::AddService("mydrv", "C:\\other\\mydrv.sys").type = SERVICE_WIN32_OWN_PROCESS; }

const std::string kLineTooLong = "/i /s C:\\" + std::string(300, 'a') + ".sys";

// clang-format off
const Case kRuns[] = {
    {"/?", "/?", Fresh, "Usage: TAVRIN [options] [driver filename]", 0, false},
    {"a stored line too long", kLineTooLong.c_str(), Fresh, "Driver path is too long (at most 259 characters)", 0, false},
    {"no connection", "/i C:\\drv\\mydrv.sys", NoConnection, "Can't connect to service control manager", 0, false},
    {"/i /s, Start failing", "/i /s C:\\drv\\mydrv.sys", StartFails, "Start 'mydrv': An unexpected error occured (1f)", 0, false},
    {"/i /c", "/i /c C:\\drv\\mydrv.sys", Fresh, "The driver \"mydrv\" was successfully installed", 1, false},
    {"/u /c", "/u /c C:\\drv\\mydrv.sys", Running, "The driver \"mydrv\" was successfully removed", 1, false},
    {"/i, Install failing: the chain stops", "/i C:\\drv\\mydrv.sys", InstallFails,
     "Install 'mydrv': Driver (or service) already exists", 1, true},
    {"/s alone", "/s C:\\drv\\mydrv.sys", Fresh, nullptr, 1, true},
    {"/c alone", "/c C:\\drv\\mydrv.sys", Fresh, nullptr, 1, true},
    {"an interactive start", "C:\\drv\\mydrv.sys", Fresh, nullptr, 1, true},
    {"an interactive start with the move", "/m C:\\drv\\mydrv.sys", Fresh, nullptr, 1, true},
    {"/i /s, succeeding", "/i /s C:\\drv\\mydrv.sys", Fresh, nullptr, 1, false},
};
// clang-format on

class Unattended : public FreshProcess {
 protected:
  INT_PTR Execute(const Case& run, Desktop desktop) {
    FreshProcess::StartFresh();
    fake::files.contents[kDriver] = "new image";
    fake::SetProfileValue(kIni, "AutoRun", "runonce", run.line);
    if (desktop == UNSEEN) fake::system.stationFlags = 0;
    run.machine();
    fake::user.push_back(fake::PressEscape);
    char tail[] = "";
    WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, tail, SW_SHOWNORMAL);
    return fake::dialogRuns ? fake::dialog.endValue : 0;
  }
  static bool Runonce() { return fake::HasProfileKey(kIni, "AutoRun", "runonce"); }
  static bool EverShown() {
    return fake::dialog.shownByLoop > 0 || fake::Called("ShowWindow 1") || fake::Called("loop shows dialog");
  }
  static bool InDebugOutput(const std::string& text) {
    for (const std::string& line : fake::system.debugLines)
      if (line.compare(0, 8 + text.size(), "Tavrin: " + text) == 0) return true;
    return false;
  }
};

TEST_F(Unattended, NobodySeesNoBoxAndNoRunWaits) {
  for (const Case& run : kRuns) {
    SCOPED_TRACE(run.what);
    {
      SCOPED_TRACE("visible");
      INT_PTR end = Execute(run, VISIBLE);
      EXPECT_FALSE(fake::abandoned);
      EXPECT_EQ(run.endSeen, end);
      ASSERT_EQ(run.box ? 1u : 0u, fake::boxes.size());
      if (run.box) EXPECT_EQ(0u, fake::boxes[0].text.find(run.box)) << fake::boxes[0].text;
      EXPECT_EQ(run.waitsForAPerson, EverShown());
      EXPECT_EQ(end <= 0, Runonce());
    }
    {
      SCOPED_TRACE("unseen");
      INT_PTR end = Execute(run, UNSEEN);
      EXPECT_FALSE(fake::abandoned) << "waited for a person";
      EXPECT_TRUE(fake::boxes.empty());
      EXPECT_FALSE(EverShown());
      EXPECT_EQ(1u, fake::user.size()) << "the user did nothing";
      // Where a person would have closed the dialog, the run ends with 0 and keeps runonce.
      EXPECT_EQ(run.waitsForAPerson ? 0 : run.endSeen, end);
      EXPECT_EQ(end <= 0, Runonce());
      if (run.box) EXPECT_TRUE(InDebugOutput(run.box)) << "the box's text in the debugger output";
    }
  }
}

TEST_F(Unattended, TheMoveStillHappensBeforeAnUnseenInteractiveStartEnds) {
  const Case run = {"an interactive start with the move", "/m C:\\drv\\mydrv.sys", Fresh, nullptr, 1, true};
  EXPECT_EQ(0, Execute(run, UNSEEN));
  EXPECT_EQ(1u, fake::files.contents.count("C:\\windows\\system32\\drivers\\mydrv.sys"));
  EXPECT_FALSE(fake::Called("CreateServiceA")) << "nothing but the move";
}

void RunningWithoutUnload() {
  Running();
  fake::services.at("mydrv").keepsRunningAfterStop = true;
}

// Every report once, and a line for each run that would otherwise leave none: the stored line that
// replaced the command line comes first, then why a run waits for a person or ends without one.
TEST_F(Unattended, EveryReportGoesToTheDebuggerOutputOnce) {
  const std::string kUnseenEnd = "Tavrin: nobody can see the desktop: the run ends without waiting";
  struct {
    const char* what;
    const char* line;
    Desktop desktop;
    void (*machine)();
    std::vector<std::string> lines;  // after the stored line's
  } const cases[] = {
      {"a hidden chain's successes",
       "/i /s C:\\drv\\mydrv.sys",
       VISIBLE,
       Fresh,
       {"Tavrin: Install 'mydrv': Operation was successful", "Tavrin: Start 'mydrv': Operation was successful"}},
      {"a hidden chain's failure, in its box",
       "/i /s C:\\drv\\mydrv.sys",
       VISIBLE,
       StartFails,
       {"Tavrin: Install 'mydrv': Operation was successful",
        "Tavrin: Start 'mydrv': An unexpected error occured (1f)"}},
      {"the same where nobody sees",
       "/i /s C:\\drv\\mydrv.sys",
       UNSEEN,
       StartFails,
       {"Tavrin: Install 'mydrv': Operation was successful",
        "Tavrin: Start 'mydrv': An unexpected error occured (1f)"}},
      {"a stopped chain where nobody sees",
       "/i C:\\drv\\mydrv.sys",
       UNSEEN,
       StartFails,
       {"Tavrin: Install 'mydrv': Operation was successful", "Tavrin: Start 'mydrv': An unexpected error occured (1f)",
        kUnseenEnd}},
      {"the status line of a visible dialog",
       "C:\\drv\\mydrv.sys",
       VISIBLE,
       Running,
       {"Tavrin: Driver (or service) is running", "Tavrin: no /i or /u: the dialog waits for a person"}},
      {"silent alone",
       "/s C:\\drv\\mydrv.sys",
       VISIBLE,
       Running,
       {"Tavrin: no /i or /u: the dialog waits for a person"}},
      {"an interactive start where nobody sees",
       "C:\\drv\\mydrv.sys",
       UNSEEN,
       Running,
       {"Tavrin: no /i or /u: nobody can see the desktop: the run ends without waiting"}},
      {"no connection under silent",
       "/i /s C:\\drv\\mydrv.sys",
       VISIBLE,
       NoConnection,
       {"Tavrin: Can't connect to service control manager"}},
      {"an uninstall whose driver stays until the restart",
       "/u /s C:\\drv\\mydrv.sys",
       UNSEEN,
       RunningWithoutUnload,
       {"Tavrin: Stop 'mydrv': Operation was successful", "Tavrin: Remove 'mydrv': Operation was successful"}},
      {"the confirmation",
       "/u /c C:\\drv\\mydrv.sys",
       UNSEEN,
       Running,
       {"Tavrin: Stop 'mydrv': Operation was successful", "Tavrin: Remove 'mydrv': Operation was successful",
        "Tavrin: The driver \"mydrv\" was successfully removed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Execute(Case{c.what, c.line, c.machine, nullptr, 0, false}, c.desktop);
    std::vector<std::string> lines = {std::string("Tavrin: command line from the settings file: ") + c.line};
    lines.insert(lines.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(lines, fake::system.debugLines);
  }
}

TEST_F(Unattended, TheRealCommandLineLeavesNoLineOfItsOwn) {
  FreshProcess::StartFresh();
  char tail[] = "/i /s C:\\drv\\mydrv.sys";
  WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, tail, SW_SHOWNORMAL);
  EXPECT_EQ((std::vector<std::string>{"Tavrin: Install 'mydrv': Operation was successful",
                                      "Tavrin: Start 'mydrv': Operation was successful"}),
            fake::system.debugLines);
}

// The box and the status line hold 127 characters; the debugger line holds the whole report, so
// that a name of 255 characters does not hide the outcome.
TEST_F(Unattended, TheDebuggerLineCarriesTheWholeReport) {
  const std::string name(255, 'n');
  const std::string report = "Start '" + name + "': An unexpected error occured (1f)";
  for (Desktop desktop : {VISIBLE, UNSEEN}) {
    SCOPED_TRACE(desktop == VISIBLE ? "visible" : "unseen");
    FreshProcess::StartFresh();
    if (desktop == UNSEEN) fake::system.stationFlags = 0;
    StartFails();
    std::string tail = "/i /s C:\\" + name;  // the longest path that a name of 255 fits in: 258
    WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, &tail[0], SW_SHOWNORMAL);
    ASSERT_EQ(2u, fake::system.debugLines.size());
    EXPECT_EQ("Tavrin: " + report, fake::system.debugLines[1]);
    if (desktop == VISIBLE) {
      ASSERT_EQ(1u, fake::boxes.size());
      EXPECT_EQ(report.substr(0, 127), fake::boxes[0].text);
    }
  }
}

// ---- A move that did not put the driver in place fails the install chain ----

void CopyDenied() { fake::files.copyFailure = ERROR_ACCESS_DENIED; }
void ImageOfAnotherName() { fake::AddService("mydrv", "C:\\windows\\system32\\drivers\\other.sys"); }
void DestinationTooLong() { fake::system.systemDirectory = "C:\\" + std::string(240, 's'); }
void NoSystemDirectory() { fake::FailNext("GetSystemDirectoryA", ERROR_ACCESS_DENIED); }
void PathBoxNotSet() { fake::FailNthCall("SetDlgItemTextA", 2, ERROR_NOT_ENOUGH_MEMORY); }
void AlreadyInPlace() { fake::AddService("mydrv", "\\??\\C:\\drv\\MYDRV.SYS"); }

// The chain ends at once: nothing is registered from the source folder, nothing started, and an
// entry that was there stays as it was; so a later run never finds the source as the image.
TEST_F(Unattended, AFailedMoveEndsTheInstallChainAndChangesNothing) {
  struct {
    const char* what;
    void (*machine)();
    const char* report;  // the move's report, or null
    ResultCode code;
  } const moves[] = {
      {"a copy that is denied", CopyDenied, "Install 'mydrv': Access denied", ERROR_ACCESS_DENIED},
      {"an installed image of another name", ImageOfAnotherName, "Install 'mydrv': Driver (or service) already exists",
       ERROR_SERVICE_EXISTS},
      {"a destination too long", DestinationTooLong, "Install 'mydrv': Driver path is too long",
       ERROR_FILENAME_EXCED_RANGE},
      {"no system directory", NoSystemDirectory, "Install 'mydrv': Access denied", ERROR_ACCESS_DENIED},
      {"a path box that cannot name the copy", PathBoxNotSet, "Install 'mydrv': An unexpected error occured (8)",
       ERROR_NOT_ENOUGH_MEMORY},
      {"already in place", AlreadyInPlace, nullptr, 0},
  };
  for (const auto& m : moves) {
    SCOPED_TRACE(m.what);
    for (const char* line : {"/i /m /s C:\\drv\\mydrv.sys", "/i /m /c C:\\drv\\mydrv.sys"}) {
      SCOPED_TRACE(line);
      INT_PTR end = Execute(Case{m.what, line, m.machine, nullptr, 0, false}, VISIBLE);
      bool inPlace = m.report == nullptr;
      EXPECT_EQ(inPlace ? 1 : 0, end);
      EXPECT_EQ(!inPlace, Runonce());
      EXPECT_EQ(m.code, RunOutcome);
      bool confirmed = false;
      for (const fake::Box& b : fake::boxes) confirmed |= b.text.find("successfully installed") != std::string::npos;
      EXPECT_EQ(inPlace && std::string(line).find("/c") != std::string::npos, confirmed);
      if (m.report) {
        ASSERT_EQ(1u, fake::boxes.size()) << "the move's box alone";
        EXPECT_EQ(0u, fake::boxes[0].text.find(m.report)) << fake::boxes[0].text;
      }
      EXPECT_EQ(inPlace, fake::Called("CreateServiceA mydrv"));
      EXPECT_EQ(inPlace, fake::Called("StartServiceA mydrv"));
      if (!inPlace) {
        EXPECT_FALSE(fake::Called("ControlService") || fake::Called("DeleteService")) << "the entry is untouched";
        EXPECT_EQ("", fake::MutexOwnedHere());
      }
    }
  }
}

}  // namespace

// The chain table: every row of the chains' state machine and of what silent and confirm change.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dialog_run.h"
#include "fake.h"
#include "resource.h"
#include "ui/chain.h"

namespace {

using namespace dialog_run;

RunModeFlags Mode(int switches) {
  RunModeFlags mode = RunModeFlags();
  mode.install = (switches & I) != 0;
  mode.uninstall = (switches & U) != 0;
  mode.silent = (switches & S) != 0;
  mode.confirm = (switches & C) != 0;
  return mode;
}

const char kInstalled[] = "The driver \"%s\" was successfully installed";
const char kRemoved[] = "The driver \"%s\" was successfully removed";
const int OPEN = -1;  // neither a post nor an end: the dialog waits for the user

struct ChainCase {
  const char* what;
  WORD step;
  int switches;
  bool autoStart;
  ResultCode result;
  int post;  // the posted command, or OPEN, or 0 with an end
  int endValue;
  const char* confirmation;
};

TEST(NextChainStep, FollowsTheChainTable) {
  const ChainCase cases[] = {
      // Start-up opens a chain.
      {"start-up, install", CHAIN_STARTUP, I, false, 0, IDC_INSTALL, 0, nullptr},
      {"start-up, install wins over uninstall", CHAIN_STARTUP, I | U, false, 0, IDC_INSTALL, 0, nullptr},
      {"start-up, uninstall", CHAIN_STARTUP, U | S, false, 0, IDC_STOP, 0, nullptr},
      {"start-up, no chain", CHAIN_STARTUP, NONE, false, 0, OPEN, 0, nullptr},
      {"start-up, silent and confirm alone start no chain", CHAIN_STARTUP, S | C, false, 0, OPEN, 0, nullptr},
      // Install: an automatic-start install is followed by Start.
      {"install succeeds", IDC_INSTALL, I, true, 0, IDC_START, 0, nullptr},
      {"install fails, chain stops", IDC_INSTALL, I, true, 1073, OPEN, 0, nullptr},
      {"install fails under silent", IDC_INSTALL, I | S, true, 1073, IDC_START, 0, nullptr},
      {"install fails under confirm", IDC_INSTALL, I | C, true, 5, IDC_START, 0, nullptr},
      {"interactive automatic install", IDC_INSTALL, NONE, true, 0, IDC_START, 0, nullptr},
      {"interactive automatic install fails", IDC_INSTALL, NONE, true, 5, OPEN, 0, nullptr},
      {"manual install", IDC_INSTALL, NONE, false, 0, OPEN, 0, nullptr},
      {"manual install under silent", IDC_INSTALL, S | C, false, 5, OPEN, 0, nullptr},
      // Start ends the install chain.
      {"start succeeds", IDC_START, I, false, 0, 0, 1, nullptr},
      {"start succeeds under silent", IDC_START, I | S, false, 0, 0, 1, nullptr},
      {"start succeeds under confirm", IDC_START, I | C, false, 0, 0, 1, kInstalled},
      {"start succeeds under silent and confirm", IDC_START, I | S | C, false, 0, 0, 1, kInstalled},
      {"start fails, chain stops", IDC_START, I, false, 1058, OPEN, 0, nullptr},
      {"start fails under silent", IDC_START, I | S, false, 1058, 0, 0, nullptr},
      {"start fails under confirm: no box", IDC_START, I | C, false, 1058, 0, 0, nullptr},
      {"start without install", IDC_START, NONE, false, 0, OPEN, 0, nullptr},
      {"start without install, silent", IDC_START, U | S | C, false, 1058, OPEN, 0, nullptr},
      // Stop leads to Remove under uninstall.
      {"stop succeeds", IDC_STOP, U, false, 0, IDC_REMOVE, 0, nullptr},
      {"stop fails, chain stops", IDC_STOP, U, false, 1062, OPEN, 0, nullptr},
      {"stop fails under silent", IDC_STOP, U | S, false, 1062, IDC_REMOVE, 0, nullptr},
      {"stop fails under confirm", IDC_STOP, U | C, false, 1062, IDC_REMOVE, 0, nullptr},
      {"stop without uninstall", IDC_STOP, I | S, false, 0, OPEN, 0, nullptr},
      // Remove ends the uninstall chain.
      {"remove succeeds", IDC_REMOVE, U, false, 0, 0, 1, nullptr},
      {"remove succeeds under silent", IDC_REMOVE, U | S, false, 0, 0, 1, nullptr},
      {"remove succeeds under confirm", IDC_REMOVE, U | C, false, 0, 0, 1, kRemoved},
      {"remove fails, chain stops", IDC_REMOVE, U, false, 1060, OPEN, 0, nullptr},
      {"remove fails under silent", IDC_REMOVE, U | S, false, 1060, 0, 0, nullptr},
      {"remove fails under confirm: no box", IDC_REMOVE, U | C, false, 1060, 0, 0, nullptr},
      {"remove without uninstall", IDC_REMOVE, I | C, false, 0, OPEN, 0, nullptr},
      {"remove pressed later under install and uninstall", IDC_REMOVE, I | U, false, 0, 0, 1, nullptr},
      // Commands outside the table take no part in a chain.
      {"browse", IDC_BROWSE, I | U | S | C, true, 0, OPEN, 0, nullptr},
  };
  for (const ChainCase& c : cases) {
    ChainOutcome outcome = NextChainStep(c.step, Mode(c.switches), c.autoStart, c.result);
    if (c.post == OPEN) {
      EXPECT_EQ(0, outcome.post) << c.what;
      EXPECT_FALSE(outcome.end) << c.what;
    } else if (c.post) {
      EXPECT_EQ(c.post, outcome.post) << c.what;
      EXPECT_FALSE(outcome.end) << c.what;
    } else {
      EXPECT_EQ(0, outcome.post) << c.what;
      EXPECT_TRUE(outcome.end) << c.what;
      EXPECT_EQ(c.endValue, outcome.endValue) << c.what;
    }
    if (c.confirmation) {
      ASSERT_NE(nullptr, outcome.confirmation) << c.what;
      EXPECT_STREQ(c.confirmation, outcome.confirmation) << c.what;
    } else {
      EXPECT_EQ(nullptr, outcome.confirmation) << c.what;
    }
  }
}

// ---- The chains as they run in the dialog ----

const char kDriver[] = "C:\\drv\\mydrv.sys";
const char kInstalledBox[] = "The driver \"mydrv\" was successfully installed";
const char kRemovedBox[] = "The driver \"mydrv\" was successfully removed";

enum Shown { HIDDEN, SHOWN_BY_REPORT };

struct ChainRun {
  const char* what;
  int switches;
  std::function<void()> prepare;    // the service database and failures
  std::function<void()> afterStop;  // the user's action once a stopped chain left the dialog open
  const char* commands;             // the commands handled, in order
  INT_PTR end;
  std::vector<std::string> boxes;
  Shown shown;
  std::vector<std::pair<const char*, const char*>> order;  // calls that must come in this order
};

void Installed() { fake::AddService("mydrv", kDriver); }
void Running() { fake::AddService("mydrv", kDriver).state = SERVICE_RUNNING; }
std::function<void()> Fails(
    const char* function, DWORD code, std::function<void()> then = [] {}) {
  return [=] {
    then();
    fake::FailNext(function, code);
  };
}
void Close() { fake::PressEscape(); }
void ClickRemove() { fake::Click(IDC_REMOVE); }

class Chains : public DialogRun {};

TEST_F(Chains, RunAsTheSwitchesSay) {
  const char* kInstallDenied = "Install 'mydrv': Access denied";
  const char* kStartFailed = "Start 'mydrv': An unexpected error occured (1f)";
  const char* kStopNotStarted = "Stop 'mydrv': Driver (or service) hasn't been started";
  const char* kRemoveDenied = "Remove 'mydrv': Access denied";
  // Install fails on an entry that cannot be taken away, so the Start that follows succeeds.
  auto stuckEntry = [] {
    Installed();
    fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
  };
  const char* kExists = "Install 'mydrv': Driver (or service) already exists";
  const ChainRun runs[] = {
      // Install chain.
      {"install succeeds", I, Running, nullptr, "3002 3003", 1, {}, HIDDEN, {}},
      {"install succeeds, silent", I | S, nullptr, nullptr, "3002 3003", 1, {}, HIDDEN, {}},
      {"install succeeds, confirm",
       I | C,
       nullptr,
       nullptr,
       "3002 3003",
       1,
       {kInstalledBox},
       HIDDEN,
       {{"StartServiceA", "MessageBoxA"}, {"MessageBoxA", "EndDialog 1"}}},
      {"install succeeds, silent and confirm",
       I | S | C,
       nullptr,
       nullptr,
       "3002 3003",
       1,
       {kInstalledBox},
       HIDDEN,
       {}},
      {"install fails: chain stops",
       I,
       Fails("CreateServiceA", ERROR_ACCESS_DENIED),
       Close,
       "3002 2",
       1,
       {kInstallDenied},
       SHOWN_BY_REPORT,
       {{"MessageBoxA", "ShowWindow 1"}}},
      {"install fails, silent: start follows",
       I | S,
       Fails("CreateServiceA", ERROR_ACCESS_DENIED),
       nullptr,
       "3002 3003",
       0,
       {kInstallDenied, "Start 'mydrv': Driver (or service) is not installed"},
       HIDDEN,
       {{"CreateServiceA", "MessageBoxA Install"}, {"MessageBoxA Install", "PostMessageA 3003"}}},
      {"install fails, confirm: the start of the old entry confirms nothing",
       I | C,
       stuckEntry,
       nullptr,
       "3002 3003",
       0,
       {kExists},
       HIDDEN,
       {{"MessageBoxA Install", "PostMessageA 3003"}}},
      {"start fails: dialog left open",
       I,
       Fails("StartServiceA", 31),
       Close,
       "3002 3003 2",
       1,
       {kStartFailed},
       SHOWN_BY_REPORT,
       {}},
      {"start fails, silent",
       I | S,
       Fails("StartServiceA", 31),
       nullptr,
       "3002 3003",
       0,
       {kStartFailed},
       HIDDEN,
       {{"StartServiceA", "MessageBoxA"}, {"MessageBoxA", "EndDialog 0"}}},
      {"start fails, confirm: no success box",
       I | C,
       Fails("StartServiceA", 31),
       nullptr,
       "3002 3003",
       0,
       {kStartFailed},
       HIDDEN,
       {}},
      {"install and uninstall: the install chain only", I | U, Running, nullptr, "3002 3003", 1, {}, HIDDEN, {}},
      // Uninstall chain.
      {"uninstall succeeds", U, Running, nullptr, "3004 3005", 1, {}, HIDDEN, {}},
      {"uninstall succeeds, silent", U | S, Running, nullptr, "3004 3005", 1, {}, HIDDEN, {}},
      {"uninstall succeeds, confirm",
       U | C,
       Running,
       nullptr,
       "3004 3005",
       1,
       {kRemovedBox},
       HIDDEN,
       {{"DeleteService", "MessageBoxA"}, {"MessageBoxA", "EndDialog 1"}}},
      {"stop fails: chain stops, the user removes",
       U,
       Installed,
       ClickRemove,
       "3004 3005",
       1,
       {kStopNotStarted},
       SHOWN_BY_REPORT,
       {}},
      {"stop fails, silent: remove follows",
       U | S,
       Installed,
       nullptr,
       "3004 3005",
       1,
       {kStopNotStarted},
       HIDDEN,
       {{"MessageBoxA Stop", "PostMessageA 3005"}}},
      {"stop fails, confirm: remove follows",
       U | C,
       Installed,
       nullptr,
       "3004 3005",
       1,
       {kStopNotStarted, kRemovedBox},
       HIDDEN,
       {}},
      {"remove fails: dialog left open",
       U,
       Fails("DeleteService", ERROR_ACCESS_DENIED, Running),
       Close,
       "3004 3005 2",
       1,
       {kRemoveDenied},
       SHOWN_BY_REPORT,
       {}},
      {"remove fails, silent",
       U | S,
       Fails("DeleteService", ERROR_ACCESS_DENIED, Running),
       nullptr,
       "3004 3005",
       0,
       {kRemoveDenied},
       HIDDEN,
       {{"MessageBoxA", "EndDialog 0"}}},
      {"remove fails, confirm: no success box",
       U | C,
       Fails("DeleteService", ERROR_ACCESS_DENIED, Running),
       nullptr,
       "3004 3005",
       0,
       {kRemoveDenied},
       HIDDEN,
       {}},
  };
  for (const ChainRun& r : runs) {
    SetUp();
    Given(r.switches, kDriver);
    if (r.prepare) r.prepare();
    if (r.afterStop) User({r.afterStop});
    EXPECT_EQ(r.end, Run()) << r.what;
    EXPECT_FALSE(fake::abandoned) << r.what;
    EXPECT_EQ(r.commands, CommandsHandled()) << r.what;
    EXPECT_EQ(r.boxes, BoxTexts()) << r.what;
    for (const fake::Box& b : fake::boxes) EXPECT_FALSE(b.dialogVisible) << r.what;
    EXPECT_EQ(r.shown == SHOWN_BY_REPORT, fake::dialog.visible) << r.what;
    EXPECT_EQ(0, fake::dialog.shownByLoop) << r.what << ": a chain leaves the loop no empty queue";
    for (const auto& o : r.order) {
      ASSERT_GE(At(o.first), 0) << r.what << ": " << o.first;
      EXPECT_LT(At(o.first), At(o.second)) << r.what << ": " << o.first << " before " << o.second;
    }
    EXPECT_EQ(0, fake::OpenServiceHandleCount()) << r.what;
  }
}

TEST_F(Chains, InstallClearsAnyEntryOfTheNameFirstWithoutReport) {
  Given(I, kDriver);
  fake::AddService("mydrv", "D:\\old\\mydrv.sys", SERVICE_DISABLED).state = SERVICE_RUNNING;
  EXPECT_EQ(1, Run());
  EXPECT_LT(At("ControlService mydrv"), At("DeleteService mydrv"));
  EXPECT_LT(At("DeleteService mydrv"), At("CreateServiceA mydrv"));
  const fake::Service* s = fake::FindService("mydrv");
  ASSERT_NE(nullptr, s);
  EXPECT_EQ(kDriver, s->imagePath);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), s->startType);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), s->state);
  EXPECT_TRUE(BoxTexts().empty());
}

TEST_F(Chains, StoppedChainKeepsTheSwitchesForTheUser) {
  // After a failed start the user installs again: the switch still clears first, uses
  // automatic start and posts Start, whose success ends the run.
  Given(I, kDriver);
  fake::FailNext("StartServiceA", 31);
  User({[] { fake::Click(IDC_INSTALL); }});
  EXPECT_EQ(1, Run());
  EXPECT_EQ("3002 3003 3002 3003", CommandsHandled());
  EXPECT_EQ("Start: Operation was successful", Text(IDC_STATUS));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), fake::FindService("mydrv")->state);
}

TEST_F(Chains, ConfirmationHoldsALongestNameWhole) {
  const std::string name(255, 'n');
  const std::string path = name + ".sys";  // 259 characters
  struct {
    int switches;
    const char* head;
    const char* tail;
  } const cases[] = {
      {I | C, "The driver \"", "\" was successfully installed"},
      {U | C, "The driver \"", "\" was successfully removed"},
  };
  for (const auto& c : cases) {
    SetUp();
    Given(c.switches, path.c_str());
    if (c.switches & U) fake::AddService(name, path).state = SERVICE_RUNNING;
    EXPECT_EQ(1, Run());
    ASSERT_EQ(1u, fake::boxes.size());
    const fake::Box& box = fake::boxes[0];
    EXPECT_EQ(c.head + name + c.tail, box.text);
    EXPECT_NE(nullptr, box.owner) << "owned by the dialog";
    EXPECT_EQ("Tavrin", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.type);
  }
}

}  // namespace

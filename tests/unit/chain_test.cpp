// The chain table: every row of the chains' state machine and of what silent and confirm change.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_run.h"
#include "fake.h"
#include "resource.h"
#include "ui/chain.h"
#include "texts.h"

namespace {

using namespace dialog_run;

// The outcome carries the text as a format: "%s" still stands in it, since NextChainStep is given
// no driver name. The boxes of a whole run, further down, show the name filled in.
const char kInstalled[] = "The driver \"%s\" was successfully installed";
const char kRemoved[] = "The driver \"%s\" was successfully removed";
// A marker of the tables alone, never compared with outcome.post: it stands for post 0 with end
// false. It must differ from 0, which in the post column stands for an end.
const int OPEN = -1;
const DWORD AUTO = SERVICE_AUTO_START;
const DWORD DEMAND = SERVICE_DEMAND_START;  // neither a post nor an end: the dialog waits for the user

// One row: the step just handled, the switches, the start type and the step's result go in, the
// rest is expected of the outcome.
struct ChainCase {
  const char* what;
  WORD step;
  int switches;
  DWORD startType;
  ResultCode result;
  int post;  // the posted command, or OPEN, or 0 with an end
  // Compared only where the row expects an end; in the other rows the 0 is a filler.
  int endValue;
  // Null is an expectation too: the outcome must then carry no text at all.
  const char* confirmation;
};

// Asks NextChainStep directly, with no dialog and no service database. The call leaves out the
// install's earlier result, which matters only for the code that a run answers with and has its
// own table below.
TEST(NextChainStep, FollowsTheChainTable) {
  // The rows differ in one input at a time, so that each rule shows. With I | S, AUTO and result
  // 5, Install still posts IDC_START; with result 1073 it ends with 0 instead; with S alone, 1073
  // posts IDC_START again, as no install chain is running.
  const ChainCase cases[] = {
      // Start-up opens a chain.
      {"start-up, install", CHAIN_STARTUP, I, DEMAND, 0, IDC_INSTALL, 0, nullptr},
      {"start-up, install wins over uninstall", CHAIN_STARTUP, I | U, DEMAND, 0, IDC_INSTALL, 0, nullptr},
      {"start-up, uninstall", CHAIN_STARTUP, U | S, DEMAND, 0, IDC_STOP, 0, nullptr},
      {"start-up, no chain", CHAIN_STARTUP, NONE, DEMAND, 0, OPEN, 0, nullptr},
      {"start-up, silent and confirm alone start no chain", CHAIN_STARTUP, S | C, DEMAND, 0, OPEN, 0, nullptr},
      // Install: an automatic-start install is followed by Start.
      {"install succeeds", IDC_INSTALL, I, AUTO, 0, IDC_START, 0, nullptr},
      {"install fails, chain stops", IDC_INSTALL, I, AUTO, 1073, OPEN, 0, nullptr},
      {"install fails under silent", IDC_INSTALL, I | S, AUTO, 5, IDC_START, 0, nullptr},
      // An entry of another kind under the name (1073): the chain installed nothing to start.
      {"install meets another kind under silent", IDC_INSTALL, I | S, AUTO, 1073, 0, 0, nullptr},
      {"install meets another kind under confirm: no box", IDC_INSTALL, I | C, AUTO, 1073, 0, 0, nullptr},
      {"a person's automatic install under silent, 1073", IDC_INSTALL, S, AUTO, 1073, IDC_START, 0, nullptr},
      {"install fails under confirm", IDC_INSTALL, I | C, AUTO, 5, IDC_START, 0, nullptr},
      {"interactive automatic install", IDC_INSTALL, NONE, AUTO, 0, IDC_START, 0, nullptr},
      {"interactive automatic install fails", IDC_INSTALL, NONE, AUTO, 5, OPEN, 0, nullptr},
      {"manual install", IDC_INSTALL, NONE, DEMAND, 0, OPEN, 0, nullptr},
      {"manual install under silent", IDC_INSTALL, S | C, DEMAND, 5, OPEN, 0, nullptr},
      // Start ends the install chain.
      {"start succeeds", IDC_START, I, DEMAND, 0, 0, 1, nullptr},
      {"start succeeds under silent", IDC_START, I | S, DEMAND, 0, 0, 1, nullptr},
      {"start succeeds under confirm", IDC_START, I | C, DEMAND, 0, 0, 1, kInstalled},
      {"start succeeds under silent and confirm", IDC_START, I | S | C, DEMAND, 0, 0, 1, kInstalled},
      {"start fails, chain stops", IDC_START, I, DEMAND, 1058, OPEN, 0, nullptr},
      {"start fails under silent", IDC_START, I | S, DEMAND, 1058, 0, 0, nullptr},
      {"start fails under confirm: no box", IDC_START, I | C, DEMAND, 1058, 0, 0, nullptr},
      {"start without install", IDC_START, NONE, DEMAND, 0, OPEN, 0, nullptr},
      {"start without install, silent", IDC_START, U | S | C, DEMAND, 1058, OPEN, 0, nullptr},
      // Stop leads to Remove under uninstall.
      {"stop succeeds", IDC_STOP, U, DEMAND, 0, IDC_REMOVE, 0, nullptr},
      {"stop fails, chain stops", IDC_STOP, U, DEMAND, 1062, OPEN, 0, nullptr},
      {"stop fails under silent", IDC_STOP, U | S, DEMAND, 1062, IDC_REMOVE, 0, nullptr},
      {"stop fails under confirm", IDC_STOP, U | C, DEMAND, 1062, IDC_REMOVE, 0, nullptr},
      {"stop without uninstall", IDC_STOP, I | S, DEMAND, 0, OPEN, 0, nullptr},
      // Remove ends the uninstall chain.
      {"remove succeeds", IDC_REMOVE, U, DEMAND, 0, 0, 1, nullptr},
      {"remove succeeds under silent", IDC_REMOVE, U | S, DEMAND, 0, 0, 1, nullptr},
      {"remove succeeds under confirm", IDC_REMOVE, U | C, DEMAND, 0, 0, 1, kRemoved},
      {"remove fails, chain stops", IDC_REMOVE, U, DEMAND, 1060, OPEN, 0, nullptr},
      {"remove fails under silent", IDC_REMOVE, U | S, DEMAND, 1060, 0, 0, nullptr},
      {"remove fails under confirm: no box", IDC_REMOVE, U | C, DEMAND, 1060, 0, 0, nullptr},
      {"remove without uninstall", IDC_REMOVE, I | C, DEMAND, 0, OPEN, 0, nullptr},
      {"remove pressed later under install and uninstall", IDC_REMOVE, I | U, DEMAND, 0, 0, 1, nullptr},
      // A chain whose first step could not take the lock ends there, failed, never going on.
      {"no lock for install, chain stops", CHAIN_CUT_SHORT, I, DEMAND, WAIT_TIMEOUT, OPEN, 0, nullptr},
      {"no lock for install under silent", CHAIN_CUT_SHORT, I | S, DEMAND, WAIT_TIMEOUT, 0, 0, nullptr},
      {"no lock for install under confirm: no box", CHAIN_CUT_SHORT, I | C, DEMAND, 5, 0, 0, nullptr},
      {"no lock for uninstall under silent", CHAIN_CUT_SHORT, U | S, DEMAND, WAIT_TIMEOUT, 0, 0, nullptr},
      {"no lock for uninstall, chain stops", CHAIN_CUT_SHORT, U, DEMAND, 5, OPEN, 0, nullptr},
      // Commands outside the table take no part in a chain.
      {"browse", IDC_BROWSE, I | U | S | C, AUTO, 0, OPEN, 0, nullptr},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.what);
    ChainOutcome outcome = NextChainStep(c.step, Mode(c.switches), c.startType, c.result);
    // OPEN has to be tested first: it is -1, so the plain test for a nonzero post below would take
    // it for a command.
    if (c.post == OPEN) {
      EXPECT_EQ(0, outcome.post);
      EXPECT_FALSE(outcome.end);
    } else if (c.post) {
      EXPECT_EQ(c.post, outcome.post);
      EXPECT_FALSE(outcome.end);
    } else {
      // An end posts nothing: a command posted as well would ask for a further step of a chain
      // that is over.
      EXPECT_EQ(0, outcome.post);
      EXPECT_TRUE(outcome.end);
      EXPECT_EQ(c.endValue, outcome.endValue);
    }
    // Checked for every row, whichever branch was taken, so a text on a step that posts or leaves
    // the dialog open fails as well.
    if (c.confirmation) {
      // The fatal form leaves the whole test on a null, so the rows after it do not run.
      ASSERT_NE(nullptr, outcome.confirmation);
      EXPECT_STREQ(c.confirmation, outcome.confirmation);
    } else {
      EXPECT_EQ(nullptr, outcome.confirmation);
    }
  }
}

// What a chain answers for when it stops or ends: the install chain for its Install before its
// Start; a step that posts, and a person's own automatic Install, settle nothing.
TEST(NextChainStep, SettlesTheRunsOutcome) {
  // The same inputs as the table above, with the install's earlier result added and only settles
  // and code expected.
  struct {
    const char* what;
    WORD step;
    int switches;
    DWORD startType;
    // result belongs to the step of the row, installResult to the Install that ran before it. For
    // a Start with 1060 after an Install with 5 the code is 5: the earlier failure wins, even over
    // a Start that succeeds.
    ResultCode result, installResult;
    bool settles;
    // Means something only where settles is true; the 0 in the other rows is not compared.
    ResultCode code;
  } const cases[] = {
      {"start ends the chain well", IDC_START, I | S, DEMAND, 0, 0, true, 0},
      {"start fails", IDC_START, I | S, DEMAND, 31, 0, true, 31},
      {"start fails after a failed install: the install's", IDC_START, I | S, DEMAND, 1060, 5, true, 5},
      {"start succeeds after a failed install", IDC_START, I | S, DEMAND, 0, 5, true, 5},
      {"start stops the chain", IDC_START, I, DEMAND, 31, 0, true, 31},
      {"install fails, chain stops", IDC_INSTALL, I, AUTO, 5, 0, true, 5},
      {"install fails under silent: Start follows", IDC_INSTALL, I | S, AUTO, 5, 0, false, 0},
      {"install meets another kind", IDC_INSTALL, I | S, AUTO, 1073, 0, true, 1073},
      {"stop fails under silent: Remove follows", IDC_STOP, U | S, DEMAND, 1062, 0, false, 0},
      {"stop stops the chain", IDC_STOP, U, DEMAND, 1062, 0, true, 1062},
      {"remove fails", IDC_REMOVE, U | S, DEMAND, 5, 0, true, 5},
      {"no lock", CHAIN_CUT_SHORT, U | S, DEMAND, RESULT_LOCK_TIMED_OUT, 0, true, RESULT_LOCK_TIMED_OUT},
      {"a person's automatic install fails", IDC_INSTALL, NONE, AUTO, 5, 0, false, 0},
      {"a person's start", IDC_START, NONE, DEMAND, 31, 0, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fifth argument is what separates these rows from the first table: without it a Start
    // could not answer for the Install before it.
    ChainOutcome outcome = NextChainStep(c.step, Mode(c.switches), c.startType, c.result, c.installResult);
    EXPECT_EQ(c.settles, outcome.settles);
    if (c.settles) EXPECT_EQ(c.code, outcome.code);
  }
}

// Two result codes are translated, and the loop samples codes that must pass unchanged, success
// among them.
TEST(ExitCodeOf, TheLocksOwnCodesGiveThePlatformsCode) {
  // The casts give both sides an unsigned type; the platform's constants are signed, and the
  // comparison would mix the two.
  EXPECT_EQ(static_cast<DWORD>(WAIT_TIMEOUT), ExitCodeOf(RESULT_LOCK_TIMED_OUT));
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), ExitCodeOf(RESULT_LOCK_NAME_TAKEN));
  for (ResultCode code : {0u, 5u, 1073u, 3010u}) EXPECT_EQ(code, ExitCodeOf(code));
}

// ---- The chains as they run in the dialog ----

const char kInstalledBox[] = "The driver \"mydrv\" was successfully installed";
const char kRemovedBox[] = "The driver \"mydrv\" was successfully removed";

// One run of a chain, built a row at a time: the switches, the commands handled and the end
// value, then what differs from a plain run.
struct Row {
  // Names the row in a failure's trace and in the messages of the step-order check.
  const char* what;
  int switches;
  // Compared as one text with CommandsHandled, names separated by single blanks, so an extra,
  // missing or swapped command fails the row.
  const char* commands;  // the commands handled, in order
  INT_PTR end;
  // Called after StartFresh and Given and before Run; left empty, the run meets the database as
  // StartFresh leaves it.
  std::function<void()> prepare;    // the service database and failures
  std::function<void()> afterStop;  // the user's action once a stopped chain left the dialog open
  // Every box expected, in order. A row without Boxes expects none, so an unexpected report fails
  // it.
  std::vector<std::string> boxes;

  // Leaves both functions and the box list empty, which is the plain run; the setters below add
  // what differs.
  Row(const char* what, int switches, const char* commands, INT_PTR end)
      : what(what), switches(switches), commands(commands), end(end) {}
  // The comma assigns first and then gives the row itself, so that calls can be strung together.
  // The row is a temporary, copied into the table before its full expression ends. A second call
  // replaces the first function.
  Row& Meets(std::function<void()> f) { return prepare = f, *this; }
  // The chain stops at a failure, whose report brings up the dialog; then the user does f.
  Row& Stops(std::function<void()> f) { return afterStop = f, *this; }
  // Takes literals and std::string alike, since each text becomes a std::string in the list.
  template <typename... Texts>
  Row& Boxes(const Texts&... texts) {
    // Replaces the whole list, so all the boxes of a row go into one call.
    return boxes = {texts...}, *this;
  }
};

// Leaves no entry behind, so under silent the Start that follows finds nothing and reports a
// second failure: "Access denied", then "is not installed".
void CreateDenied() { fake::FailNext("CreateServiceA", ERROR_ACCESS_DENIED); }
void RemoveDenied() {
  // A running driver lets Stop succeed, so that the one box expected is Remove's.
  Running();
  fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
}
// Install fails on an entry that cannot be taken away (1073): the chain ends there, and never
// starts the old entry.
void StuckEntry() {
  // Install clears an entry of its name before it creates one. With the delete refused the old
  // entry stays, and the box expected is "already exists", not the "Access denied" of the delete.
  Installed();
  fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
}
// Reaches the dialog as IDCANCEL. The rows that use it expect 1 from Run: the user closed the
// dialog, whatever the chain had met before.
void Close() { fake::PressEscape(); }
// The uninstall switch still holds after the chain stopped, so this Remove ends the run with 1 and
// leaves the dialog no further command.
void ClickRemove() { fake::Click(IDC_REMOVE); }

// Inside every step: the operation, then its report, then the post, the show or the end, so that
// no step runs inside a box's loop and the dialog comes up only after the box.
void ExpectEachStepReportsBeforeItMovesOn(const char* what) {
  // The log of the run just made; the caller must not start afresh before this check.
  const std::vector<std::string>& calls = fake::calls;
  // Compares only the beginning of an entry, since the arguments follow the call's name.
  auto starts = [](const std::string& c, const char* p) { return c.compare(0, strlen(p), p) == 0; };
  for (size_t begin = 0; begin < calls.size(); ++begin) {
    if (!starts(calls[begin], "WM_COMMAND ")) continue;
    // A step is the stretch of the log from one WM_COMMAND up to the next, or to the end of the
    // log.
    size_t end = begin + 1;
    while (end < calls.size() && !starts(calls[end], "WM_COMMAND ")) ++end;
    // Positions in the log; -1 means that the step made no such call.
    int lastService = -1, firstBox = -1, firstMove = -1;
    // The last service call is held against the first box, and the first box against the first
    // move, which is the strictest pairing. With CreateServiceA at 12, MessageBoxA at 13 and
    // PostMessageA at 14 the step passes; one more service call at 15 would make the last 15, and
    // 15 < 13 fails.
    for (size_t i = begin + 1; i < end; ++i) {
      const std::string& c = calls[i];
      if (starts(c, "OpenServiceA") || starts(c, "CreateServiceA") || starts(c, "StartServiceA") ||
          starts(c, "ControlService") || starts(c, "DeleteService"))
        lastService = static_cast<int>(i);
      if (starts(c, "MessageBoxA") && firstBox < 0) firstBox = static_cast<int>(i);
      if ((starts(c, "PostMessageA") || starts(c, "ShowWindow") || starts(c, "EndDialog")) && firstMove < 0)
        firstMove = static_cast<int>(i);
    }
    // A step that reported nothing has no order to keep.
    if (firstBox < 0) continue;
    // A step with a box but no service call passes, as -1 lies before any position.
    EXPECT_LT(lastService, firstBox) << what << ": " << calls[begin] << " reports before its operation";
    // Without this test a step that only reported would fail, since no box lies before -1.
    if (firstMove >= 0) {
      EXPECT_LT(firstBox, firstMove) << what << ": " << calls[begin] << " moves on before its box";
    }
  }
}

// Lends the tests the helpers that set up a run, make it and read it back. A test that makes
// several runs has to call StartFresh between them.
class Chains : public DialogRun {};

TEST_F(Chains, RunAsTheSwitchesSay) {
  // Each box names the operation and the driver, then the reason. In kStartFailed the reason has
  // no text of its own and shows a number: 1f is 31 in hexadecimal.
  const std::string kInstallDenied = "Install 'mydrv': Access denied";
  const std::string kStartMissing = "Start 'mydrv': Driver (or service) is not installed";
  const std::string kStartFailed = "Start 'mydrv': An unexpected error occured (1f)";
  const std::string kStopNotStarted = "Stop 'mydrv': Driver (or service) hasn't been started";
  const std::string kRemoveDenied = "Remove 'mydrv': Access denied";
  const std::string kExists = "Install 'mydrv': Driver (or service) already exists";
  // clang-format off
  const Row runs[] = {
      // Install chain.
      Row("install succeeds", I, "IDC_INSTALL IDC_START", 1).Meets(Running),
      Row("install succeeds, silent", I | S, "IDC_INSTALL IDC_START", 1),
      Row("install succeeds, confirm", I | C, "IDC_INSTALL IDC_START", 1).Boxes(kInstalledBox),
      Row("install succeeds, silent and confirm", I | S | C, "IDC_INSTALL IDC_START", 1).Boxes(kInstalledBox),
      Row("install fails: chain stops", I, "IDC_INSTALL IDCANCEL", 1).Meets(CreateDenied).Stops(Close).Boxes(kInstallDenied),
      Row("install fails, silent", I | S, "IDC_INSTALL IDC_START", 0).Meets(CreateDenied).Boxes(kInstallDenied, kStartMissing),
      Row("install meets an entry of another kind, confirm: no start", I | C, "IDC_INSTALL", 0).Meets(StuckEntry).Boxes(kExists),
      Row("install meets an entry of another kind: chain stops", I, "IDC_INSTALL IDCANCEL", 1).Meets(StuckEntry).Stops(Close).Boxes(kExists),
      Row("start fails: dialog left open", I, "IDC_INSTALL IDC_START IDCANCEL", 1).Meets(StartFails).Stops(Close).Boxes(kStartFailed),
      Row("start fails, silent", I | S, "IDC_INSTALL IDC_START", 0).Meets(StartFails).Boxes(kStartFailed),
      Row("start fails, confirm: no success box", I | C, "IDC_INSTALL IDC_START", 0).Meets(StartFails).Boxes(kStartFailed),
      Row("install and uninstall: install only", I | U, "IDC_INSTALL IDC_START", 1).Meets(Running),
      // Uninstall chain.
      Row("uninstall succeeds", U, "IDC_STOP IDC_REMOVE", 1).Meets(Running),
      Row("uninstall succeeds, silent", U | S, "IDC_STOP IDC_REMOVE", 1).Meets(Running),
      Row("uninstall succeeds, confirm", U | C, "IDC_STOP IDC_REMOVE", 1).Meets(Running).Boxes(kRemovedBox),
      Row("stop fails: the user removes", U, "IDC_STOP IDC_REMOVE", 1).Meets(Installed).Stops(ClickRemove).Boxes(kStopNotStarted),
      Row("stop fails, silent", U | S, "IDC_STOP IDC_REMOVE", 1).Meets(Installed).Boxes(kStopNotStarted),
      Row("stop fails, confirm", U | C, "IDC_STOP IDC_REMOVE", 1).Meets(Installed).Boxes(kStopNotStarted, kRemovedBox),
      Row("remove fails: dialog left open", U, "IDC_STOP IDC_REMOVE IDCANCEL", 1).Meets(RemoveDenied).Stops(Close).Boxes(kRemoveDenied),
      Row("remove fails, silent", U | S, "IDC_STOP IDC_REMOVE", 0).Meets(RemoveDenied).Boxes(kRemoveDenied),
      Row("remove fails, confirm: no success box", U | C, "IDC_STOP IDC_REMOVE", 0).Meets(RemoveDenied).Boxes(kRemoveDenied),
  };
  // clang-format on
  for (const Row& r : runs) {
    SCOPED_TRACE(r.what);
    // The rows share the fake system: without a fresh start the entries, boxes and logged calls of
    // one row would count in the next.
    StartFresh();
    Given(r.switches, kDriver);
    // Calling an empty std::function throws, so a row without Meets or Stops has to be skipped
    // here and on the next line.
    if (r.prepare) r.prepare();
    if (r.afterStop) User({r.afterStop});
    EXPECT_EQ(r.end, Run());
    EXPECT_FALSE(fake::abandoned);
    EXPECT_EQ(r.commands, CommandsHandled());
    EXPECT_EQ(r.boxes, BoxTexts());
    // The chain works while the dialog is hidden, so each report comes before the dialog is seen,
    // also in the rows that open it afterwards.
    for (const fake::Box& b : fake::boxes) EXPECT_FALSE(b.dialogVisible);
    // The dialog is up at the end exactly in the rows that stop; a chain that runs through never
    // shows it.
    EXPECT_EQ(r.afterStop != nullptr, fake::dialog.visible);
    EXPECT_EQ(0, fake::dialog.shownByLoop) << "a chain leaves the loop no empty queue";
    ExpectEachStepReportsBeforeItMovesOn(r.what);
    // Holds for the failing rows too: a step that gives up halfway still has to close what it
    // opened.
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
  }
}

TEST_F(Chains, InstallClearsAnyEntryOfTheNameFirstWithoutReport) {
  Given(I, kDriver);
  // Path and start type differ from what Install writes, so neither can pass by being left over.
  // The entry runs, so that it has to be stopped before it is deleted.
  fake::AddService("mydrv", "D:\\old\\mydrv.sys", SERVICE_DISABLED).state = SERVICE_RUNNING;
  EXPECT_EQ(1, Run());
  // Compares positions in the call log: stop, delete, create. The end state alone would not show
  // that the old entry was stopped first.
  EXPECT_LT(At("ControlService mydrv"), At("DeleteService mydrv"));
  EXPECT_LT(At("DeleteService mydrv"), At("CreateServiceA mydrv"));
  const fake::Service* s = fake::FindService("mydrv");
  // The fatal form, since the lines below read through the pointer.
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
  // Arms one failure only: the first Start gets 31, the second, after the user's Install, goes
  // through.
  fake::FailNext("StartServiceA", 31);
  User({[] { fake::Click(IDC_INSTALL); }});
  // The first Start failed, yet the run ends with 1: the later Start, still under the install
  // switch, ends it.
  EXPECT_EQ(1, Run());
  EXPECT_EQ("IDC_INSTALL IDC_START IDC_INSTALL IDC_START", CommandsHandled());
  EXPECT_EQ("Start: Operation was successful", Text(IDC_STATUS));
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), fake::FindService("mydrv")->state);
}

TEST_F(Chains, ConfirmationHoldsALongestNameWhole) {
  // The longest base name that fits: 255 and the 4 characters of ".sys" fill the 259 that a path
  // may have.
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
    StartFresh();
    Given(c.switches, path.c_str());
    // Uninstall needs a running entry of that long name, or Stop and Remove would report failures;
    // Install creates its own.
    if (c.switches & U) fake::AddService(name, path).state = SERVICE_RUNNING;
    EXPECT_EQ(1, Run());
    // Exactly one box, and fatal, because the next line takes the first.
    ASSERT_EQ(1u, fake::boxes.size());
    const fake::Box& box = fake::boxes[0];
    // The whole text is 12 + 255 + 28 = 295 characters for install and 293 for removal, so room
    // for a path alone would cut it.
    EXPECT_EQ(c.head + name + c.tail, box.text);
    EXPECT_NE(nullptr, box.owner) << "owned by the dialog";
    EXPECT_EQ("Tavrin", box.caption);
    EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.type);
  }
}

}  // namespace

// The chain table: every row of the chains' state machine and of what silent and confirm change.
#include <gtest/gtest.h>

#include <string>

#include "fake.h"
#include "resource.h"
#include "ui/chain.h"

namespace {

enum Switches { NONE = 0, I = 1, U = 2, S = 4, C = 8 };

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

}  // namespace

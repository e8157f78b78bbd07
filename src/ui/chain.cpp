#include "ui/chain.h"

#include "base/output.h"
#include "base/user_texts.h"
#include "resource.h"
#include "ui/startup_choice.h"

namespace {

// A name's units take up to three bytes each.
const size_t kLongestName = 3 * static_cast<size_t>(MAX_SERVICE_NAME);
static_assert(sizeof kInstalledText - 3 + kLongestName + 1 <= CONFIRM_BUFFER, "installed text cut");
static_assert(sizeof kRemovedText - 3 + kLongestName + 1 <= CONFIRM_BUFFER, "removed text cut");
static_assert(DEBUG_LINE_PREFIX + CONFIRM_BUFFER <= DEBUG_LINE_BUFFER, "confirmation cut in the debugger line");

// What makes a step part of a chain.
enum Gate : unsigned char {
  GATE_INSTALL_SWITCH,
  GATE_UNINSTALL_SWITCH,
  GATE_STARTS_ON_INSTALL,  // an install of a start type that starts on install is followed by a
                           // start, chain or not
};

// One row per step; the first row whose gate holds applies. A gated step goes on when it
// succeeded, or under silent or confirm, which carry a chain past a failure: it posts next, or,
// with no next, ends the dialog with 1 for success and 0 for failure, after the success box
// under confirm where the row confirms: the gate's switch says which box. A step without a
// holding gate, or a failure without silent and confirm, leaves the dialog open; the failure's
// report has then shown it. Small fields, and no pointer: the table is data of the executable.
struct ChainRow {
  WORD step;
  WORD next;
  Gate gate;
  bool confirms;
};

const ChainRow kChain[] = {
    {CHAIN_STARTUP, IDC_INSTALL, GATE_INSTALL_SWITCH, false},  // install wins over uninstall
    {CHAIN_STARTUP, IDC_STOP, GATE_UNINSTALL_SWITCH, false},   // uninstall alone
    {IDC_INSTALL, IDC_START, GATE_STARTS_ON_INSTALL, false},   // also for the user's Install
    {IDC_START, 0, GATE_INSTALL_SWITCH, true},                 // the install chain's last step
    {IDC_STOP, IDC_REMOVE, GATE_UNINSTALL_SWITCH, false},      // Remove follows Stop
    {IDC_REMOVE, 0, GATE_UNINSTALL_SWITCH, true},              // the uninstall chain's last step
    {CHAIN_CUT_SHORT, 0, GATE_INSTALL_SWITCH, false},          // the chain ends where it is
    {CHAIN_CUT_SHORT, 0, GATE_UNINSTALL_SWITCH, false},
};

bool GateHolds(Gate gate, const RunModeFlags& mode, DWORD startType) {
  switch (gate) {
    case GATE_INSTALL_SWITCH:
      return mode.install != 0;
    case GATE_UNINSTALL_SWITCH:
      return mode.uninstall != 0;
    case GATE_STARTS_ON_INSTALL:
      return StartsOnInstall(startType);
  }
  return false;
}

}  // namespace

ResultCode LastInstallResult;  // start-up sets both before any step reads them
ResultCode LastMoveResult;

ResultCode InstallChainResult() { return LastMoveResult ? LastMoveResult : LastInstallResult; }

bool FailureStopsChain(const RunModeFlags& mode) { return !mode.silent && !mode.confirm; }

ChainOutcome NextChainStep(WORD step, const RunModeFlags& mode, DWORD startType, ResultCode result,
                           ResultCode installResult) {
  ChainOutcome outcome = {false, 0, nullptr, false, 0, false, 0};
  // The install chain answers for its Install first: a start of an entry that it did not install
  // is no successful install.
  if (step == IDC_START && mode.install && installResult) result = installResult;
  // An entry of another kind holds the name: the chain installed nothing there to start.
  if (step == IDC_INSTALL && mode.install && result == ERROR_SERVICE_EXISTS) step = CHAIN_CUT_SHORT;
  for (const ChainRow& row : kChain) {
    if (row.step != step || !GateHolds(row.gate, mode, startType)) continue;
    // An Install that starts its driver and that a person asked for is part of no chain, and settles nothing.
    outcome.settles = row.gate != GATE_STARTS_ON_INSTALL || mode.install;
    outcome.code = result;
    if (result != 0 && FailureStopsChain(mode)) {
      outcome.stopped = true;
      break;
    }
    if (row.next) {
      outcome.post = row.next;
      outcome.settles = false;
    } else {
      if (row.confirms && mode.confirm && result == 0)
        outcome.confirmation = row.gate == GATE_INSTALL_SWITCH ? kInstalledText : kRemovedText;
      outcome.end = true;
      outcome.endValue = result == 0 ? 1 : 0;
    }
    break;
  }
  return outcome;
}

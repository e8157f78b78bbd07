// The unattended chains: which command follows a step, or how the dialog ends, as one table.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "base/result_code.h"
#include "resource.h"              // CHAIN_STARTUP, CHAIN_CUT_SHORT
#include "service/service_name.h"  // MAX_SERVICE_NAME

// Two steps of the table that no control sends. CHAIN_STARTUP: start-up, which opens a chain.
// CHAIN_CUT_SHORT: a chain cut short at the step it is at: the step that opens it could not take
// the lock of the driver's name, or under install the move could not put the driver in place, or
// Install met an entry of another kind under the name. The chain ends there, as after a failed
// last step: it never goes on without the lock, nor registers or starts what it did not put in
// place.

// A confirmation text holds a name of the longest length whole, three bytes a unit: 40 bytes
// besides the name.
enum { CONFIRM_BUFFER = 40 + 3 * MAX_SERVICE_NAME + 1 };

struct ChainOutcome {
  bool stopped;              // a failure stopped the chain: the dialog stays open for the user
  WORD post;                 // the command to post next, 0 for none
  const char* confirmation;  // wsprintfA format of the success box to show before the end, or null
  bool end;                  // end the dialog, with endValue
  INT_PTR endValue;
  bool settles;     // a chain stopped or ended: code is now the run's outcome
  ResultCode code;  // the chain's outcome: its first failure that counts, or 0
};

// Run-wide, and set by this layer alone: the latest Install step's outcome in this dialog, for
// the install chain's last step: set by start-up to "nothing installed yet" and by every Install
// step.
extern ResultCode LastInstallResult;
// Run-wide: the move's outcome at start-up, 0 without the move switch: a driver that is not in its
// place makes the install chain a failure, whatever Install and Start answer.
extern ResultCode LastMoveResult;
// What the install chain's last step answers for besides its own outcome: the move's failure,
// else the latest Install step's outcome.
ResultCode InstallChainResult();

// Whether a failed step stops a chain under these switches: without silent and confirm it does,
// and the user then needs the visible dialog. The reporter shows the dialog by this answer.
bool FailureStopsChain(const RunModeFlags& mode);

// What follows step (CHAIN_STARTUP, CHAIN_CUT_SHORT, IDC_INSTALL, IDC_START, IDC_STOP or IDC_REMOVE) once it has
// run and been reported. startType: the start type that the Install step created the service
// with; the other steps pass SERVICE_DEMAND_START, which starts nothing.
// result: the step's own outcome (0 for start-up). installResult: the outcome of the latest
// Install step, which the install chain's Start step answers for too: a start of an entry that
// this run did not install is no successful install. With nothing to post and no end, the dialog
// stays open for the user.
ChainOutcome NextChainStep(WORD step, const RunModeFlags& mode, DWORD startType, ResultCode result,
                           ResultCode installResult = 0);

// The dialog's commands on WM_COMMAND: keys, buttons, radios and the chains' own posts.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// Runs command (the low 16 bits of wParam). Returns what the dialog procedure answers the
// platform: TRUE for Enter, Close and the two radios, FALSE for the rest. Nothing hangs on it.
INT_PTR HandleCommand(HWND dialog, WORD command);

// Takes the machine-wide lock of the driver that the path box names, for the chain that step
// opens, waiting for another run's chain of that name to end. A person's clicks take none. Without
// the lock the step fails with the lock's code, reported as usual, and the chain ends there as
// after a failed last step: false then. A path box that cannot be read or is refused, and an empty
// name (ERROR_INVALID_NAME), fail the step alike: no chain goes on without its lock.
bool LockChain(HWND dialog, WORD step);

// Ends the chain at step, whose failure result has been reported: the lock goes, and the run ends
// or, where the switches stop a chain at a failure, the dialog stays for a person.
void CutChainShort(HWND dialog, WORD step, ResultCode result, const char* name);

// Where nobody can see the desktop nobody would close the dialog: the run ends with 0, and the
// debugger output says why, after before.
void EndUnseenRun(HWND dialog, const char* before = "");

// The dialog's commands on WM_COMMAND: keys, buttons, radios and the chains' own posts.
#pragma once

#include <windows.h>

#include "base/globals.h"  // PATH_BUFFER
#include "base/result_code.h"

// Runs command (the low 16 bits of wParam). Returns what the dialog procedure answers the
// platform: TRUE for Enter, Close and the startup radios, FALSE for the rest. Nothing hangs on it.
INT_PTR HandleCommand(HWND dialog, WORD command);

// Takes the machine-wide lock of the driver that the path box names, into name, for the chain
// that start-up opens, waiting for another run's chain of that name to end. A person's clicks take
// none. Returns 0 when held, else why not: the lock's code, or a path box that cannot be read or is
// refused, or an empty name (ERROR_INVALID_NAME). The chain then ends without a step: no chain goes
// on without its lock.
ResultCode LockChain(HWND dialog, char (&name)[PATH_BUFFER]);

// A path box or a name that does not fit, or a chain that could not begin its first step: nothing
// is done, and the refusal is the step's outcome, reported and followed as any other, where the
// chain's table looks it up as tableStep (0: the step itself; CHAIN_CUT_SHORT: the chain ends
// there). The lock goes before the report's box waits for a person. Returns whether there was a
// refusal, and the step is over.
bool ReportRefusalAndFinish(HWND dialog, WORD step, ResultCode refusal, DWORD startType, const char* name,
                            WORD tableStep = 0);

// Where nobody can see the desktop nobody would close the dialog: the run ends with 0, and the
// debugger output says why, after before.
void EndUnseenRun(HWND dialog, const char* before = "");

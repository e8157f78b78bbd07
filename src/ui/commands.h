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

// Ends the chain at its first step, which failed with result before it could run: the lock goes,
// the failure is reported as the step's, and the run ends or, where the switches stop a chain at a
// failure, the dialog stays for a person.
void CutChainShort(HWND dialog, WORD step, ResultCode result, const char* name);

// Where nobody can see the desktop nobody would close the dialog: the run ends with 0, and the
// debugger output says why, after before.
void EndUnseenRun(HWND dialog, const char* before = "");

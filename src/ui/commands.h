// The dialog's commands on WM_COMMAND: keys, buttons, radios and the chains' own posts.
#pragma once

#include <windows.h>

// Runs command (the low 16 bits of wParam). Returns what the dialog procedure answers the
// platform: TRUE for Enter, Close and the two radios, FALSE for the rest. Nothing hangs on it.
INT_PTR HandleCommand(HWND dialog, WORD command);

// Takes the machine-wide lock of the driver that the path box names, for the chain that step
// opens, waiting for another run's chain of that name to end. A person's clicks take none. Without
// the lock the step fails with the platform's code, reported as usual, and the chain ends there
// as after a failed last step: false then. A path box or name that the step will refuse takes no
// lock.
bool LockChain(HWND dialog, WORD step);

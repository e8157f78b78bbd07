// The dialog's commands on WM_COMMAND: keys, buttons, radios and the chains' own posts.
#pragma once

#include <windows.h>

// Runs command (the low 16 bits of wParam). Returns what the dialog procedure answers the
// platform: TRUE for Enter, Close and the two radios, FALSE for the rest. Nothing hangs on it.
INT_PTR HandleCommand(HWND dialog, WORD command);

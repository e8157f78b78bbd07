// Dialog start-up, on WM_INITDIALOG.
#pragma once

#include <windows.h>

// Shows the dialog (interactive start), fills the path box, connects, shows the driver's state,
// moves the driver under the move switch and posts a chain's first command. Ends the dialog
// with 0 when there is no connection, and where nobody can see the desktop when no chain starts.
// A chain whose lock cannot be had, or under install whose move fails, ends before its first step.
void StartDialog(HWND dialog);

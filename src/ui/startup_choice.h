// The startup choice: the radio buttons, and the start type each stands for.
#pragma once

#include <windows.h>

// Enables (1) or disables (0) every startup radio button, in the table's order; the selection stays.
void EnableStartupChoice(HWND dialog, BOOL enable);

// Checks the default startup radio button, demand start, and unchecks the others.
void ResetStartupChoice(HWND dialog);

// The start type of the checked startup radio button: the table's first (demand start) when no
// later one is checked.
DWORD ChosenStartType(HWND dialog);

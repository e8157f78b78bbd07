// The driver's state in the dialog, shared by start-up and the commands.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/driver_status.h"

// Enables (1) or disables (0) every startup radio button, in the table's order; the selection stays.
void EnableStartupChoice(HWND dialog, BOOL enable);

// Checks the default startup radio button, demand start, and unchecks the others.
void ResetStartupChoice(HWND dialog);

// The start type of the checked startup radio button: the table's first (demand start) when no
// later one is checked.
DWORD ChosenStartType(HWND dialog);

// Reads the path box into DriverPath, derives the name and queries the driver into entry. With
// show set it also reports the status in the dialog and lets the startup choice be changed only
// while the driver is not installed. Returns the status, or the refusal of a path box or name
// that does not fit (then reported, with show, and the radios left alone).
ResultCode RefreshDriverStatus(HWND dialog, bool show, char (&name)[PATH_BUFFER], DriverEntry* entry);

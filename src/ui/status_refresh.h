// The driver's state in the dialog, shared by start-up and the commands.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/driver_status.h"

// Reads the path box into DriverPath, derives the name and queries the driver into entry. With
// show set it also reports the status in the dialog and lets the startup choice be changed only
// while the driver is not installed. Returns the status, or the refusal of a path box or name
// that does not fit (then reported, with show, and the radios left alone).
ResultCode RefreshDriverStatus(HWND dialog, bool show, char (&name)[PATH_BUFFER], DriverEntry* entry);

// The driver's state in the dialog, shared by start-up and the commands.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/service_control.h"

// Enables (1) or disables (0) both startup radio buttons, Manual first; the selection stays.
void EnableStartupChoice(HWND dialog, BOOL enable);

// Reads the path box into DriverPath, derives the name and queries the driver, filling
// imagePath. With show set it also reports the status in the dialog and lets the startup
// choice be changed only while the driver is not installed. Returns the status.
ResultCode RefreshDriverStatus(HWND dialog, bool show, char (&name)[PATH_BUFFER], char (&imagePath)[PATH_BUFFER]);

// The path box: every command that acts on a driver reads it first, so that the box, DriverPath
// and the service name always agree.
#pragma once

#include <windows.h>

#include "base/globals.h"

// Reads the path box into DriverPath.
void ReadPathBox(HWND dialog);

// Reads the path box into path (DriverPath) and derives the service name from it.
void GetServiceName(HWND dialog, char (&path)[PATH_BUFFER], char (&name)[PATH_BUFFER]);

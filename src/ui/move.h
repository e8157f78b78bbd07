// The move switch: the driver file is copied into its installation place at dialog start.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/service_control.h"

// The installation place: the installed image path when there is one, else
// systemDirectory\drivers\<name>.sys. Returns false, with out empty, when it would not fit in
// 259 characters.
bool MakeMoveDestination(const char* imagePath, const char* systemDirectory, const char* name,
                         char (&out)[PATH_BUFFER]);

// Copies DriverPath to the installation place unless it is there already; on success DriverPath
// and the path box name the copy, on failure the error is reported as Install's. queryStatus is
// the status query's result: ERROR_FILENAME_EXCED_RANGE means the installed image path did not
// fit, so the place is unknown and the move is refused.
void MoveDriverFile(HWND dialog, const char* name, const char* imagePath, ResultCode queryStatus);

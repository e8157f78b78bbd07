// The path box: every command that acts on a driver reads it first, so that the box, DriverPath
// and the service name always agree.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "base/result_code.h"

// Reads the path box into path (DriverPath). A text longer than 259 characters is refused with
// ERROR_FILENAME_EXCED_RANGE, one that the code page cannot carry exactly with
// ERROR_NO_UNICODE_TRANSLATION, and path keeps what it held: either would name another file.
ResultCode ReadPathBox(HWND dialog, char (&path)[PATH_BUFFER]);

// Reads the path box into path (DriverPath) and derives the service name from it. Returns 0, the
// refusal of ReadPathBox, or ERROR_INVALID_NAME for a name that would have to be cut; name is
// empty on a refusal.
ResultCode GetServiceName(HWND dialog, char (&path)[PATH_BUFFER], char (&name)[PATH_BUFFER]);

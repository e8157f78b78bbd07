// What the Service Control Manager says of an installed driver, condensed into one status.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/service_control.h"

enum {
  RESULT_INSTALLED_STOPPED = 2000,
  RESULT_RUNNING = 2001,
};

// Queries start type, running flag and the cleaned image path. Absent (null) outputs are left
// alone. Returns 0 or the platform's error; 206 when the image path does not fit. On
// every failure the running flag is 0, the image path empty and the start type untouched.
ResultCode QueryDriver(const char* serviceName, DWORD* startType, DWORD* running, char (*imagePath)[PATH_BUFFER]);

// Runs QueryDriver and gives RESULT_RUNNING, RESULT_INSTALLED_STOPPED, ERROR_SERVICE_DISABLED,
// or the query's own error.
ResultCode QueryDriverStatus(const char* serviceName, char (*imagePath)[PATH_BUFFER]);

// The status for a query's outcome: running wins over disabled.
ResultCode MapDriverStatus(ResultCode query, DWORD running, DWORD startType);

// Turns a service's image path into the file that the system loads: from the drive letter on;
// "\SystemRoot\..." and relative paths resolved against windowsDirectory. Returns 0, or
// ERROR_FILENAME_EXCED_RANGE (out left empty) when the result does not fit in outSize - 1
// characters. windowsDirectory is read only when ImagePathNeedsWindowsDirectory(raw).
ResultCode CleanImagePath(const char* raw, const char* windowsDirectory, char* out, size_t outSize);

// Whether cleaning raw resolves it against the Windows directory ("\SystemRoot\..." in any
// case, or a relative path). QueryDriver asks the platform for that directory only then.
bool ImagePathNeedsWindowsDirectory(const char* raw);

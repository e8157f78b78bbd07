// What the Service Control Manager says of an installed driver, condensed into one status.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "base/result_code.h"

// What the Service Control Manager holds for one entry.
struct DriverEntry {
  DWORD serviceType;
  DWORD startType;
  DWORD running;                // 1 when its state is SERVICE_RUNNING
  char imagePath[PATH_BUFFER];  // cleaned: the file that the system loads
};

// A kernel or file-system driver: the only kinds of entry that this program replaces or copies over.
bool IsDriverType(DWORD serviceType);

// Fills entry (all zero and empty on failure). Returns 0 or the platform's error;
// ERROR_FILENAME_EXCED_RANGE when the image path does not fit.
ResultCode QueryDriverEntry(const char* serviceName, DriverEntry* entry);

// Runs QueryDriverEntry and gives RESULT_RUNNING, RESULT_INSTALLED_STOPPED,
// ERROR_SERVICE_DISABLED, or the query's own error.
ResultCode QueryDriverStatus(const char* serviceName, DriverEntry* entry);

// Turns a service's image path into the file that the system loads: from the drive letter on;
// "\SystemRoot\..." and relative paths resolved against windowsDirectory. Returns 0, or
// ERROR_FILENAME_EXCED_RANGE (out left empty) when the result does not fit in outSize - 1 bytes
// or has more than PATH_LIMIT UTF-16 units. windowsDirectory is read only when ImagePathNeedsWindowsDirectory(raw).
ResultCode CleanImagePath(const char* raw, const char* windowsDirectory, char* out, size_t outSize);

// Whether cleaning raw resolves it against the Windows directory ("\SystemRoot\..." in any
// case, or a relative path). QueryDriverEntry asks the platform for that directory only then.
bool ImagePathNeedsWindowsDirectory(const char* raw);

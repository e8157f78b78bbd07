// What every step answers: 0 for success, the platform's error code of the call that failed, or
// one of the program's own codes, which the catalogue words as it words the platform's.
#pragma once

#include <windows.h>

typedef DWORD ResultCode;

// Codes that no call the program makes answers: the driver's state, not a failure.
enum {
  RESULT_INSTALLED_STOPPED = 2000,
  RESULT_RUNNING = 2001,
};

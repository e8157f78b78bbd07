// What every step answers: 0 for success, the platform's error code of the call that failed, or
// one of the program's own codes, which the catalogue words as it words the platform's.
#pragma once

#include <windows.h>

typedef DWORD ResultCode;

// Codes that no call the program makes answers: the driver's state, not a failure.
enum {
  RESULT_INSTALLED_STOPPED = 2000,
  RESULT_RUNNING = 2001,
  // The lock of a driver's name: the wait ran out, or the name is taken by an object of another
  // kind. They have texts of their own; the exit code is the platform's code that they stand for.
  RESULT_LOCK_TIMED_OUT = 2002,
  RESULT_LOCK_NAME_TAKEN = 2003,
};

// The code that the process ends with under "/e" for an outcome: the platform's, so that a caller
// can look it up.
inline DWORD ExitCodeOf(ResultCode outcome) {
  return outcome == RESULT_LOCK_TIMED_OUT    ? static_cast<DWORD>(WAIT_TIMEOUT)
         : outcome == RESULT_LOCK_NAME_TAKEN ? static_cast<DWORD>(ERROR_INVALID_HANDLE)
                                             : outcome;
}

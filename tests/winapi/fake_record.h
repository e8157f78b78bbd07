// What every fake function does first: record its call, and learn whether the call is to fail.
#pragma once

#include <string>

#include "fake.h"

namespace fake {

// Records a call of a function that has a failure value. True, with *code set, when a test asked
// for this call to fail: the caller then returns the failure value with code as last error.
// A non-empty detail also goes to calls.
bool Failing(const char* function, const std::string& detail, DWORD* code);
// Records a call of a function without a failure value.
void Observed(const char* function, const std::string& detail);

// What a call made to fail does: set the last error, answer the function's failure value.
template <typename T>
T Failed(DWORD code, T value) {
  SetLastError(code);
  return value;
}

// The message the dialog procedure is handling (fake_ui.cpp).
int HandlingNow();

// The path of an open file's handle, or "" for a handle of no file (fake_system.cpp); and its
// close, which CloseHandle does for such a handle.
std::string FileHandlePath(HANDLE handle);
void CloseFileHandle(HANDLE handle);

}  // namespace fake

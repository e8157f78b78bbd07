// The fake kernel32 named mutexes: create or open by name, wait with a timeout, release, close,
// with another process's hold scripted and every handle counted.
#include <cstdint>
#include <cstdio>

#include "fake.h"
#include "fake_record.h"

namespace fake {

std::map<std::string, Mutex> mutexes;

namespace {

std::map<uintptr_t, std::string> handles;  // open mutex handles by value, to the mutex's name
uintptr_t nextHandle;

// The platform's limit for an object name, in UTF-16 units, terminator included.
const size_t kMaxObjectName = 260;

std::string Hex(DWORD v) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "0x%x", v);
  return buffer;
}

std::string NameOf(HANDLE h) {
  auto it = handles.find(reinterpret_cast<uintptr_t>(h));
  return it == handles.end() ? "?" : it->second;
}

Mutex* MutexOf(HANDLE h) {
  auto it = handles.find(reinterpret_cast<uintptr_t>(h));
  return it == handles.end() ? nullptr : &mutexes[it->second];
}

// The part after a namespace prefix may hold no further backslash.
bool BadObjectName(const std::string& name) {
  size_t start = 0;
  if (name.compare(0, 7, "Global\\") == 0 || name.compare(0, 6, "Local\\") == 0) start = name.find('\\') + 1;
  return name.empty() || name.find('\\', start) != std::string::npos;
}

}  // namespace

void ResetSync() {
  mutexes.clear();
  handles.clear();
  nextHandle = 0x7700;
}

int OpenMutexHandleCount() { return static_cast<int>(handles.size()); }

std::string MutexOwnedHere() {
  for (const auto& m : mutexes)
    if (m.second.ownedHere) return m.first;
  return "";
}

}  // namespace fake

using namespace fake;

HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD access) {
  DWORD code;
  std::string text = name ? Utf8(name) : "null";
  if (Failing("CreateMutexExW", "CreateMutexExW " + text + " " + Hex(flags) + " " + Hex(access), &code))
    return Failed<HANDLE>(code, nullptr);
  // Only what the program asks for is modelled: a named mutex, not owned at creation.
  if (attributes || !name || flags) return Failed<HANDLE>(ERROR_INVALID_PARAMETER, nullptr);
  if (Utf16(text).size() + 1 > kMaxObjectName) return Failed<HANDLE>(ERROR_FILENAME_EXCED_RANGE, nullptr);
  if (BadObjectName(text)) return Failed<HANDLE>(ERROR_PATH_NOT_FOUND, nullptr);
  bool existed = mutexes.count(text) != 0;
  Mutex& m = mutexes[text];
  if (existed && (access & ~m.grantedAccess)) return Failed<HANDLE>(ERROR_ACCESS_DENIED, nullptr);
  nextHandle += 4;
  handles[nextHandle] = text;
  ++m.openHandles;
  SetLastError(existed ? ERROR_ALREADY_EXISTS : 0);
  return reinterpret_cast<HANDLE>(nextHandle);
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  DWORD code;
  if (Failing("WaitForSingleObject", "WaitForSingleObject " + NameOf(handle) + " " + std::to_string(milliseconds),
              &code))
    return Failed<DWORD>(code, WAIT_FAILED);
  Mutex* m = MutexOf(handle);
  if (!m) return Failed<DWORD>(ERROR_INVALID_HANDLE, WAIT_FAILED);
  m->waits.push_back(milliseconds);
  if (m->other == Mutex::KEEPS) return WAIT_TIMEOUT;
  DWORD result = WAIT_OBJECT_0;
  if (m->other != Mutex::NONE) {
    if (m->otherRun) m->otherRun();
    if (m->other == Mutex::DIES) result = WAIT_ABANDONED;
    m->other = Mutex::NONE;
  }
  m->ownedHere = true;
  ++m->recursion;
  return result;
}

BOOL WINAPI ReleaseMutex(HANDLE mutex) {
  DWORD code;
  if (Failing("ReleaseMutex", "ReleaseMutex " + NameOf(mutex), &code)) return Failed<BOOL>(code, FALSE);
  Mutex* m = MutexOf(mutex);
  if (!m) return Failed<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  if (!m->ownedHere) return Failed<BOOL>(ERROR_NOT_OWNER, FALSE);
  if (--m->recursion == 0) m->ownedHere = false;
  return TRUE;
}

// Closing a handle releases nothing: a mutex stays owned until released or its owner ends.
BOOL WINAPI CloseHandle(HANDLE handle) {
  DWORD code;
  std::string file = FileHandlePath(handle);
  if (Failing("CloseHandle", "CloseHandle " + (file.empty() ? NameOf(handle) : file), &code))
    return Failed<BOOL>(code, FALSE);
  if (!file.empty()) {
    CloseFileHandle(handle);
    SetLastError(kCloseLastError);
    return TRUE;
  }
  auto it = handles.find(reinterpret_cast<uintptr_t>(handle));
  if (it == handles.end()) return Failed<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  --mutexes[it->second].openHandles;
  handles.erase(it);
  // As the service handles' close does: a result read after it is caught.
  SetLastError(kCloseLastError);
  return TRUE;
}

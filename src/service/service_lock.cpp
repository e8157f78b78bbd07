#include "service/service_lock.h"

#include "base/text.h"
#include "service/service_name.h"

namespace {

// The digest's form is the same prefix with "#" for its last character.
const char kPrefix[] = "Global\\Tavrin.";
static_assert(sizeof kPrefix - 1 + LOCK_NAME_WHOLE + 1 == LOCK_NAME_BUFFER, "whole name cut");

}  // namespace

HANDLE ServiceLock;

void MakeServiceLockName(const char* serviceName, const unsigned char* leadBytes, char (&lockName)[LOCK_NAME_BUFFER]) {
  char folded[MAX_SERVICE_NAME + 1];
  size_t length = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(serviceName); *c && length < MAX_SERVICE_NAME;
       ++c) {
    unsigned char byte = *c;
    if (leadBytes[byte] && c[1]) {
      folded[length++] = static_cast<char>(byte);
      byte = *++c;  // the trail byte goes as it is
    } else if (byte >= 'a' && byte <= 'z') {
      byte = static_cast<unsigned char>(byte - 'a' + 'A');
    }
    if (length < MAX_SERVICE_NAME) folded[length++] = static_cast<char>(byte);
  }
  folded[length] = 0;

  // Both forms fit by the static_asserts above.
  size_t at = 0;
  lockName[0] = 0;
  AppendWhole(lockName, LOCK_NAME_BUFFER, at, kPrefix);
  if (length <= LOCK_NAME_WHOLE) {
    AppendWhole(lockName, LOCK_NAME_BUFFER, at, folded);
    return;
  }
  lockName[at - 1] = '#';
  // FNV-1a: names that differ, even in one byte, differ here but by an accident of 1 in 2^64.
  unsigned long long digest = 0xcbf29ce484222325ULL;
  for (size_t i = 0; i < length; ++i) digest = (digest ^ static_cast<unsigned char>(folded[i])) * 0x100000001b3ULL;
  wsprintfA(lockName + at, "%08lx%08lx", static_cast<DWORD>(digest >> 32), static_cast<DWORD>(digest));
}

ResultCode TakeServiceLock(const char* serviceName) {
  if (ServiceLock) return 0;
  char lockName[LOCK_NAME_BUFFER];
  MakeServiceLockName(serviceName, OemLeadByteTable(), lockName);
  // Only the rights that waiting and releasing need: a lock that a run as SYSTEM made grants
  // administrators no more than these by its default security, so asking for all would fail.
  HANDLE lock = CreateMutexExA(nullptr, lockName, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (!lock) {
    // The name is taken by an object of another kind: no run of this program made it.
    ResultCode error = GetLastError();
    return error == ERROR_INVALID_HANDLE ? static_cast<ResultCode>(RESULT_LOCK_NAME_TAKEN) : error;
  }
  DWORD waited = WaitForSingleObject(lock, SERVICE_LOCK_WAIT_MS);
  // Abandoned: the holder's process ended without releasing it. This run now holds it and finds
  // the service as that run left it, which the chain deals with as with any other state.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    ServiceLock = lock;
    return 0;
  }
  ResultCode result = waited == WAIT_TIMEOUT ? static_cast<ResultCode>(RESULT_LOCK_TIMED_OUT) : GetLastError();
  CloseHandle(lock);
  return result;
}

void ReleaseServiceLock() {
  if (!ServiceLock) return;
  ReleaseMutex(ServiceLock);
  CloseHandle(ServiceLock);
  ServiceLock = nullptr;
}

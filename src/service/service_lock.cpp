#include "service/service_lock.h"

#include "service/service_name.h"

namespace {

// The digest's form is the same prefix with "#" for its last character.
const char kPrefix[] = "Global\\Tavrin.";
static_assert(sizeof kPrefix - 1 + LOCK_NAME_WHOLE + 1 == LOCK_NAME_BUFFER, "whole name cut");

}  // namespace

HANDLE ServiceLock;

ResultCode MakeServiceLockName(const char* serviceName, WCHAR (&lockName)[LOCK_NAME_BUFFER]) {
  // A name is exact and at most MAX_SERVICE_NAME units, which the room holds. One that cannot be
  // converted, or an empty one, has no lock of its own: a chain must never go on under another.
  WCHAR folded[MAX_SERVICE_NAME + 1];
  int length = MultiByteToWideChar(CP_ACP, 0, serviceName, -1, folded, MAX_SERVICE_NAME + 1) - 1;
  if (length < 0) return GetLastError();
  if (length == 0) return ERROR_INVALID_NAME;
  CharUpperBuffW(folded, static_cast<DWORD>(length));

  // The prefix is ASCII, so its units are its bytes; both forms fit by the static_assert. The
  // digest's form ends its prefix in "#", which no whole name's form has there.
  int at = 0;
  for (; kPrefix[at]; ++at) lockName[at] = static_cast<WCHAR>(kPrefix[at]);
  if (length <= LOCK_NAME_WHOLE) {
    for (int i = 0; i < length; ++i) lockName[at + i] = folded[i];
    lockName[at + length] = 0;
    return 0;
  }
  lockName[at - 1] = '#';
  // FNV-1a over the folded units: names that differ, even in one unit, differ here but by an
  // accident of 1 in 2^64.
  unsigned long long digest = 0xcbf29ce484222325ULL;
  for (int i = 0; i < length; ++i) digest = (digest ^ folded[i]) * 0x100000001b3ULL;
  for (int i = 15; i >= 0; --i, digest >>= 4) lockName[at + i] = static_cast<WCHAR>("0123456789abcdef"[digest & 15]);
  lockName[at + 16] = 0;
  return 0;
}

ResultCode TakeServiceLock(const char* serviceName) {
  if (ServiceLock) return 0;
  WCHAR lockName[LOCK_NAME_BUFFER];
  ResultCode named = MakeServiceLockName(serviceName, lockName);
  if (named) return named;
  // Only the rights that waiting and releasing need: a lock that a run as SYSTEM made grants
  // administrators no more than these by its default security, so asking for all would fail.
  HANDLE lock = CreateMutexExW(nullptr, lockName, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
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

#include "service/service_lock.h"

#include "service/service_name.h"

namespace {

const char kWholePrefix[] = "Global\\Tavrin.";
const char kDigestPrefix[] = "Global\\Tavrin#";
static_assert(sizeof kWholePrefix - 1 + LOCK_NAME_WHOLE + 1 == LOCK_NAME_BUFFER, "whole name cut");
static_assert(sizeof kDigestPrefix == sizeof kWholePrefix, "prefixes differ only in their last character");

}  // namespace

HANDLE ServiceLock;

void MakeServiceLockName(const char* serviceName, WCHAR (&lockName)[LOCK_NAME_BUFFER]) {
  // A name is exact and at most MAX_SERVICE_NAME units, which the room holds.
  WCHAR folded[MAX_SERVICE_NAME + 1];
  int length = MultiByteToWideChar(CP_ACP, 0, serviceName, -1, folded, MAX_SERVICE_NAME + 1) - 1;
  if (length < 0) length = 0;
  folded[length] = 0;
  CharUpperBuffW(folded, static_cast<DWORD>(length));

  // The prefixes are ASCII, so their units are their bytes; both forms fit by the static_asserts.
  bool whole = length <= LOCK_NAME_WHOLE;
  const char* prefix = whole ? kWholePrefix : kDigestPrefix;
  int at = 0;
  for (; prefix[at]; ++at) lockName[at] = static_cast<WCHAR>(prefix[at]);
  if (whole) {
    for (int i = 0; i <= length; ++i) lockName[at + i] = folded[i];
    return;
  }
  // FNV-1a over the folded units: names that differ, even in one unit, differ here but by an
  // accident of 1 in 2^64.
  unsigned long long digest = 0xcbf29ce484222325ULL;
  for (int i = 0; i < length; ++i) digest = (digest ^ folded[i]) * 0x100000001b3ULL;
  for (int i = 15; i >= 0; --i, digest >>= 4) lockName[at + i] = static_cast<WCHAR>("0123456789abcdef"[digest & 15]);
  lockName[at + 16] = 0;
}

ResultCode TakeServiceLock(const char* serviceName) {
  if (ServiceLock) return 0;
  WCHAR lockName[LOCK_NAME_BUFFER];
  MakeServiceLockName(serviceName, lockName);
  // Only the rights that waiting and releasing need: a lock that a run as SYSTEM made grants
  // administrators no more than these by its default security, so asking for all would fail.
  HANDLE lock = CreateMutexExW(nullptr, lockName, 0, SYNCHRONIZE | MUTEX_MODIFY_STATE);
  if (!lock) return GetLastError();
  DWORD waited = WaitForSingleObject(lock, SERVICE_LOCK_WAIT_MS);
  // Abandoned: the holder's process ended without releasing it. This run now holds it and finds
  // the service as that run left it, which the chain deals with as with any other state.
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    ServiceLock = lock;
    return 0;
  }
  ResultCode result = waited == WAIT_TIMEOUT ? static_cast<ResultCode>(WAIT_TIMEOUT) : GetLastError();
  CloseHandle(lock);
  return result;
}

void ReleaseServiceLock() {
  if (!ServiceLock) return;
  ReleaseMutex(ServiceLock);
  CloseHandle(ServiceLock);
  ServiceLock = nullptr;
}

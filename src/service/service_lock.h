// The machine-wide lock of one service name: a named mutex in the global namespace, so that the
// chains of two runs for one driver, in any sessions of the machine, never interleave.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// "Global\Tavrin." and the folded name, or "Global\Tavrin#" and a digest: at most 259 characters,
// the platform's limit for an object name.
enum { LOCK_NAME_BUFFER = 260 };
// The folded name is used whole up to this length; a longer one is named by its digest.
enum { LOCK_NAME_WHOLE = LOCK_NAME_BUFFER - 1 - 14 };
// How long a run waits for another run of the same name to end its chain.
enum : DWORD { SERVICE_LOCK_WAIT_MS = 60000 };

// The lock's name for a service name of at most MAX_SERVICE_NAME characters. The Service Control
// Manager ignores case in names, object names do not: letters are folded to upper case, in
// characters of one byte only, since a trail byte (leadBytes, 256 entries) is no letter. A name
// too long to stand whole is named by a 64-bit digest of its folded form, in a form of its own
// that no whole name can take.
void MakeServiceLockName(const char* serviceName, const unsigned char* leadBytes, char (&lockName)[LOCK_NAME_BUFFER]);

// Run-wide: the lock this run holds, or null. Set by TakeServiceLock, cleared by ReleaseServiceLock.
extern HANDLE ServiceLock;

// Takes the lock of serviceName, waiting up to SERVICE_LOCK_WAIT_MS for a run that holds it. A
// lock whose holder ended without releasing it is taken as free. Returns 0 when held,
// RESULT_LOCK_TIMED_OUT when the wait ran out, RESULT_LOCK_NAME_TAKEN when an object of another
// kind bears the name, or the platform's error of the call that failed.
ResultCode TakeServiceLock(const char* serviceName);
// Releases the lock when this run holds it.
void ReleaseServiceLock();

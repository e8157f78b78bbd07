// The service database as the cases see it: set up an entry, read one back whole, clear away
// what a case (or an earlier, interrupted run) left behind. Independent of the program's own
// service code, so that a fault there cannot hide itself in the check.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

struct ServiceEntry {
  DWORD error = 0;  // 0 when the entry was read; else the failing call's code (1060: none)
  DWORD type = 0, startType = 0, errorControl = 0, state = 0;
  std::string image, display, group, dependencies, account;
  bool exists() const { return error == 0; }
};

ServiceEntry ReadService(const std::string& name);

// "running, automatic start, image C:\..." or "not installed", for people to read.
std::string DescribeService(const std::string& name);

// Creates a kernel-driver entry directly; returns 0 or the error.
DWORD CreateDriverEntry(const std::string& name, const std::string& image, DWORD startType);
DWORD SetStartType(const std::string& name, DWORD startType);

// Stops and deletes the entry, then waits until it is gone (a stopping driver keeps its entry
// until its host lets it go). Returns whether it is gone.
bool RemoveService(const std::string& name, DWORD ms = 30000);

// Whether the entry is marked for deletion: a change of nothing is refused with 1072 then. 0 when
// it is not, 1 when it is, or the error that kept the question from being asked.
DWORD MarkedForDeletion(const std::string& name);

// The driver entries whose names start with prefix, compared without regard to case.
std::vector<std::string> ServicesStartingWith(const std::string& prefix);

// Removes every driver entry whose name starts with prefix.
void RemoveServicesStartingWith(const std::string& prefix);

// Waits until the entry's state is state; returns the last state seen.
DWORD WaitServiceState(const std::string& name, DWORD state, DWORD ms = 30000);

// A name for this case's service, unique per architecture, so that entries that Wine keeps for
// a driver still loaded never meet another case.
std::string CaseServiceName(const char* suffix);

// CaseServiceName(suffix), free now (a leftover entry is removed) and removed again when the
// case ends.
std::string FreshService(const char* suffix);

// A copy of a sample driver ("tavsample", "tavfail", "tavnounload") named <service>.sys in
// C:\e2e\drivers\<arch>: a file of the case's own, whose base name is the service name the
// program derives, and which no other entry loads (a loaded image cannot be copied over).
std::string CopySampleDriver(const char* sample, const std::string& service);

const char* StartTypeName(DWORD startType);
const char* StateName(DWORD state);

// Starts the entry and waits until it runs; returns 0 or the error (1053 when it never ran).
// A start that Wine fails with 1359 (the driver's host process could not map its shared
// memory) is tried once more.
DWORD StartDriverEntry(const std::string& name, DWORD ms = 30000);

// Runs attempt again, once, when it gave 1359 (ERROR_INTERNAL_ERROR); gives its last result.
DWORD RetryOnceOnInternalError(const std::function<DWORD()>& attempt);

// Set-up of a case's entries, ending the case when the system refuses. The message, at the
// caller's line, gives the Win32 code and what the database then holds for the name.
void InstallEntry(const std::string& name, const std::string& image, DWORD startType = SERVICE_DEMAND_START,
                  const char* file = __builtin_FILE(), int line = __builtin_LINE());
void StartEntry(const std::string& name, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void ChangeStartType(const std::string& name, DWORD startType, const char* file = __builtin_FILE(),
                     int line = __builtin_LINE());
// An installed, running entry of the case's own driver, made without the program.
void InstallRunning(const std::string& name, const std::string& image, DWORD startType = SERVICE_DEMAND_START,
                    const char* file = __builtin_FILE(), int line = __builtin_LINE());

// Records a failure at the caller's line unless the entry goes within the wait (a stopping
// driver keeps its entry until its host lets it go).
void ExpectRemoved(const std::string& name, const char* file = __builtin_FILE(), int line = __builtin_LINE());

}  // namespace e2e

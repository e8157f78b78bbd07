// The fake Service Control Manager: a service database that answers as Wine's does, counted
// handles, failures on demand, and local memory with live allocations counted.
//
//   fake::AddService("mydrv", "C:\\drv\\mydrv.sys").state = SERVICE_RUNNING;  // an entry
//   fake::FailNext("StartServiceA", 31);   // the next StartServiceA fails with 31, no effect
//   fake::FailNext("LocalAlloc", ERROR_NOT_ENOUGH_MEMORY);  // (fake.h: any modelled function)
//   EXPECT_EQ(fake::OpenServiceHandleCount(), 0);  // every service handle closed
//   EXPECT_EQ(fake::OpenHandleCount(), 0);         // ... and the connection too
//   EXPECT_EQ(fake::LiveAllocations(), 0);
//
// Calls go to fake::calls as "OpenSCManagerA null null 0xf003f", "CreateServiceA <name>
// <display> 0xf01ff <type> <start> <error> <path> <group> <tag> <deps> <account> <password>"
// (an absent argument shows as null), "OpenServiceA <name> 0xf01ff", "StartServiceA <name> 0
// null", "ControlService <name> 1", "DeleteService <name>", "QueryServiceConfigW <name> 4096",
// "QueryServiceStatus <name>", "CloseServiceHandle <name>" or "CloseServiceHandle manager",
// "LocalAlloc 0x40 4096", "LocalFree". A call on a handle that is not open shows "?" as name.
#pragma once

#include <map>
#include <string>

#include "fake.h"

namespace fake {

struct Service {
  std::string name;
  std::string displayName;
  DWORD type = SERVICE_KERNEL_DRIVER;
  DWORD startType = SERVICE_DEMAND_START;
  DWORD errorControl = SERVICE_ERROR_NORMAL;
  std::string imagePath;
  DWORD state = SERVICE_STOPPED;  // SERVICE_STOPPED, _START_PENDING, _STOP_PENDING or _RUNNING
  bool markedForDelete = false;   // deleted while running or open: goes when stopped and closed
  // A driver without an unload routine: a stop is accepted but it keeps running, and a second
  // stop gives ERROR_SERVICE_CANNOT_ACCEPT_CTRL, as Wine answers.
  bool keepsRunningAfterStop = false;
  bool stopRefused = false;  // a stop has been accepted and ignored
  int openHandles = 0;
};

// The database, by name without regard to case. Tests may read and change entries directly.
extern std::map<std::string, Service, NoCase> services;

// Adds (or replaces) a stopped kernel driver; the name doubles as display name.
Service& AddService(const std::string& name, const std::string& imagePath, DWORD startType = SERVICE_DEMAND_START);
// The entry of that name, or null.
Service* FindService(const std::string& name);

int OpenHandleCount();         // open handles of every kind: connections and services
int OpenServiceHandleCount();  // open service handles only
int LiveAllocations();         // LocalAlloc blocks not yet released

// What CloseServiceHandle leaves as last error even when it succeeds, and LocalFree likewise:
// a result read after a close or release shows as this value.
const DWORD kCloseLastError = 0xc105ed;
const DWORD kFreeLastError = 0xf5eed;

}  // namespace fake

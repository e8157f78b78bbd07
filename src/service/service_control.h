// The connection to the local Service Control Manager and the four changes to a kernel-driver
// service. Each operation returns 0 or the platform's error code of the call that failed.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// The run's one connection to the local Service Control Manager: opened at dialog start-up by
// OpenServiceManager, closed by CloseServiceManager, set nowhere else.
extern SC_HANDLE ScmHandle;

// Opens ScmHandle; null when the connection fails, and then the platform's error is returned.
ResultCode OpenServiceManager();
// Closes ScmHandle when it is open.
void CloseServiceManager();

ResultCode InstallDriver(const char* driverPath, const char* serviceName, DWORD startType);
ResultCode StartDriver(const char* serviceName);
ResultCode StopDriver(const char* serviceName);
// Answers ERROR_SUCCESS_REBOOT_REQUIRED when the entry is deleted but its driver runs on: the
// entry stays, marked, until the next restart.
ResultCode RemoveDriver(const char* serviceName);

// Clears the way for a new driver entry of this name, as the install switch asks: an entry that
// is a driver is stopped and, once it no longer runs, removed; any other entry is left exactly as
// it is, so that the create fails on it. Returns 0 to go on with the create, RESULT_RUNNING when
// the driver still runs after the stop (its entry is kept: removing it would only mark it), or the
// error of a status query that failed. The stop's and the removal's own outcomes are not looked
// at: the create that follows says what matters.
ResultCode ClearWayForDriver(const char* serviceName);

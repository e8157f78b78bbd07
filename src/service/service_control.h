// The connection to the local Service Control Manager and the four changes to a kernel-driver
// service. Each operation returns 0 or the platform's error code of the call that failed.
#pragma once

#include <windows.h>

typedef DWORD ResultCode;

// Opens ScmHandle (null when the connection fails).
void OpenServiceManager();
// Closes ScmHandle when it is open.
void CloseServiceManager();

ResultCode InstallDriver(const char* driverPath, const char* serviceName, DWORD startType);
ResultCode StartDriver(const char* serviceName);
ResultCode StopDriver(const char* serviceName);
ResultCode RemoveDriver(const char* serviceName);

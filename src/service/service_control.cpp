// The connection to the Service Control Manager and the four changes to a driver's service entry.
// Each operation makes its calls and nothing more: no waits, no retries, nothing shown. The last
// error is read into the result right after the call that failed, because the close that follows
// may change it.
#include "service/service_control.h"

#include "base/globals.h"
#include "service/driver_status.h"

SC_HANDLE ScmHandle;

ResultCode OpenServiceManager() {
  ScmHandle = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  return ScmHandle ? 0 : GetLastError();
}

void CloseServiceManager() {
  if (!ScmHandle) return;
  CloseServiceHandle(ScmHandle);
  ScmHandle = nullptr;
}

ResultCode InstallDriver(const char* driverPath, const char* serviceName, DWORD startType) {
  // The name doubles as display name; the path goes in as given, so the entry loads exactly the
  // file the user named.
  SC_HANDLE service =
      CreateServiceA(ScmHandle, serviceName, serviceName, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, startType,
                     SERVICE_ERROR_NORMAL, driverPath, nullptr, nullptr, nullptr, nullptr, nullptr);
  if (!service) return GetLastError();
  CloseServiceHandle(service);
  return 0;
}

namespace {

enum ServiceCall { CALL_START, CALL_STOP, CALL_DELETE };

// Opens the service, makes the one call, closes the service. The state that a stop reports back
// is not looked at: the stop is asked for, not waited for.
ResultCode OnService(const char* serviceName, ServiceCall call) {
  SC_HANDLE service = OpenServiceA(ScmHandle, serviceName, SERVICE_ALL_ACCESS);
  if (!service) return GetLastError();
  SERVICE_STATUS status;
  BOOL done = call == CALL_START  ? StartServiceA(service, 0, nullptr)
              : call == CALL_STOP ? ControlService(service, SERVICE_CONTROL_STOP, &status)
                                  : DeleteService(service);
  ResultCode result = done ? 0 : GetLastError();
  // A deleted entry whose driver still runs stays, marked, until the next restart. A status that
  // cannot be had says nothing either way.
  if (done && call == CALL_DELETE && QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED)
    result = ERROR_SUCCESS_REBOOT_REQUIRED;
  CloseServiceHandle(service);
  return result;
}

}  // namespace

ResultCode StartDriver(const char* serviceName) { return OnService(serviceName, CALL_START); }

ResultCode StopDriver(const char* serviceName) { return OnService(serviceName, CALL_STOP); }

// A running driver is not stopped first: the platform marks its entry, and the caller decides.
ResultCode RemoveDriver(const char* serviceName) { return OnService(serviceName, CALL_DELETE); }

ResultCode ClearWayForDriver(const char* serviceName) {
  SC_HANDLE service = OpenServiceA(ScmHandle, serviceName, SERVICE_ALL_ACCESS);
  if (!service) return 0;  // nothing of that name to clear, or nothing this run may touch

  ResultCode result = 0;
  SERVICE_STATUS status;
  if (!QueryServiceStatus(service, &status)) {
    result = GetLastError();
  } else if (IsDriverType(status.dwServiceType)) {
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    // Asked once, after the stop: Windows refuses to stop a driver without an unload routine,
    // while Wine accepts the stop and leaves it running. Both keep it loaded.
    if (!QueryServiceStatus(service, &status))
      result = GetLastError();
    else if (status.dwCurrentState != SERVICE_STOPPED)
      result = RESULT_RUNNING;
    else
      DeleteService(service);
  }
  CloseServiceHandle(service);
  return result;
}

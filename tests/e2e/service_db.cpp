/*
 * Talks to the Service Control Manager directly, with handles opened for one call and closed again
 * at its end. Reads come back as a ServiceEntry whose error decides whether the rest counts, and
 * the waits poll ReadService until the wanted state, or the absence of the entry, is seen. The
 * plain set-up calls return a Win32 code; InstallEntry, StartEntry and ChangeStartType turn a
 * non-zero code into the end of the case. FreshService ties an entry to the runner: it clears a
 * leftover first, then registers the removal for the end of the case.
 */
#include "service_db.h"

#include <cstring>
#include <vector>

#include "actions.h"
#include "suite.h"

namespace e2e {
namespace {

// Opens the manager and one service; closes both on every path.
struct OpenedService {
  // If either open fails, service stays null and error keeps that call's code, so callers need to
  // test service alone.
  SC_HANDLE manager = nullptr, service = nullptr;
  DWORD error = 0;
  OpenedService(const std::string& name, DWORD access) {
    manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
      error = GetLastError();
      return;
    }
    service = OpenServiceA(manager, name.c_str(), access);
    if (!service) error = GetLastError();
  }
  ~OpenedService() {
    if (service) CloseServiceHandle(service);
    if (manager) CloseServiceHandle(manager);
  }
};

std::string OrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

ServiceEntry ReadService(const std::string& name) {
  ServiceEntry entry;
  OpenedService opened(name, SERVICE_QUERY_CONFIG | SERVICE_QUERY_STATUS);
  if (!opened.service) {
    entry.error = opened.error;
    return entry;
  }
  // 8K bytes is the documented maximum for this structure together with its strings, so no sizing
  // call comes first.
  std::vector<BYTE> buffer(8192);
  QUERY_SERVICE_CONFIGA* config = reinterpret_cast<QUERY_SERVICE_CONFIGA*>(buffer.data());
  DWORD needed = 0;
  if (!QueryServiceConfigA(opened.service, config, buffer.size(), &needed)) {
    entry.error = GetLastError();
    return entry;
  }
  entry.type = config->dwServiceType;
  entry.startType = config->dwStartType;
  entry.errorControl = config->dwErrorControl;
  // The strings lie inside buffer, so they are copied into the entry before buffer goes out of
  // scope.
  entry.image = OrEmpty(config->lpBinaryPathName);
  entry.display = OrEmpty(config->lpDisplayName);
  entry.group = OrEmpty(config->lpLoadOrderGroup);
  entry.dependencies = OrEmpty(config->lpDependencies);
  entry.account = OrEmpty(config->lpServiceStartName);
  SERVICE_STATUS status = {};
  // A failure here leaves the configuration fields filled but error non-zero, so exists() is false
  // and the entry as a whole counts as unread.
  if (!QueryServiceStatus(opened.service, &status)) {
    entry.error = GetLastError();
    return entry;
  }
  entry.state = status.dwCurrentState;
  return entry;
}

std::string DescribeService(const std::string& name) {
  ServiceEntry entry = ReadService(name);
  if (entry.error == ERROR_SERVICE_DOES_NOT_EXIST) return name + ": not installed";
  if (!entry.exists()) return name + Format(": cannot be read (error %lu)", entry.error);
  return name + ": " + StateName(entry.state) + ", " + StartTypeName(entry.startType) + " start, image " + entry.image;
}

// The name doubles as the display name, and image goes to the manager as given, without a check
// that the file exists.
DWORD CreateDriverEntry(const std::string& name, const std::string& image, DWORD startType) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return GetLastError();
  DWORD error = 0;
  SC_HANDLE service =
      CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, startType,
                     SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
  // The code is taken before the handles are closed, since a later call may overwrite the last
  // error.
  if (!service) error = GetLastError();
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return error;
}

DWORD SetStartType(const std::string& name, DWORD startType) {
  OpenedService opened(name, SERVICE_CHANGE_CONFIG);
  if (!opened.service) return opened.error;
  // SERVICE_NO_CHANGE and the null pointers keep the other settings as they are; only the start
  // type is written.
  if (!ChangeServiceConfigA(opened.service, SERVICE_NO_CHANGE, startType, SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr))
    return GetLastError();
  return 0;
}

bool RemoveService(const std::string& name, DWORD ms) {
  {
    // The inner block closes these handles before the final wait. The manager drops a deleted
    // entry only when its last handle is closed, so waiting with this one open would run to the
    // timeout.
    OpenedService opened(name, SERVICE_ALL_ACCESS);
    // A name that has no entry counts as removed; any other refusal to open gives false.
    if (!opened.service) return opened.error == ERROR_SERVICE_DOES_NOT_EXIST;
    SERVICE_STATUS status;
    // A service that is not running refuses the stop and goes straight to deletion. This wait and
    // the last one each get the full ms, so a call with 2000 can take about 4 seconds.
    if (ControlService(opened.service, SERVICE_CONTROL_STOP, &status)) WaitServiceState(name, SERVICE_STOPPED, ms);
    // The result is not looked at here: the wait below decides by whether the entry is gone.
    DeleteService(opened.service);
  }
  return WaitUntil([&] { return ReadService(name).error == ERROR_SERVICE_DOES_NOT_EXIST; }, ms);
}

DWORD MarkedForDeletion(const std::string& name) {
  OpenedService opened(name, SERVICE_CHANGE_CONFIG);
  if (!opened.service) return opened.error;
  SetLastError(0xdeadbeef);
  // With nothing to change, the call succeeds on an ordinary entry and alters nothing, which makes
  // it usable as a question.
  if (ChangeServiceConfigA(opened.service, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, SERVICE_NO_CHANGE, nullptr, nullptr,
                           nullptr, nullptr, nullptr, nullptr, nullptr))
    return 0;
  DWORD error = GetLastError();
  return error == ERROR_SERVICE_MARKED_FOR_DELETE ? 1 : error;
}

std::vector<std::string> ServicesStartingWith(const std::string& prefix) {
  std::vector<std::string> names;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  // Without a connection the list is empty, just as when no name matches.
  if (!manager) return names;
  std::vector<BYTE> buffer(size_t{64} * 1024);
  DWORD needed = 0, count = 0, resume = 0;
  BOOL more;
  // When the buffer is too small for all entries, the call fails with ERROR_MORE_DATA, count tells
  // how many did fit, and resume makes the next round go on after them. A round that yields none
  // ends the loop, so it cannot spin.
  do {
    more = !EnumServicesStatusA(manager, SERVICE_DRIVER, SERVICE_STATE_ALL,
                                reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data()), buffer.size(), &needed, &count,
                                &resume) &&
           GetLastError() == ERROR_MORE_DATA;
    ENUM_SERVICE_STATUSA* services = reinterpret_cast<ENUM_SERVICE_STATUSA*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      if (_strnicmp(services[i].lpServiceName, prefix.c_str(), prefix.size()) == 0)
        names.push_back(services[i].lpServiceName);
  } while (more && count);
  CloseServiceHandle(manager);
  return names;
}

void RemoveServicesStartingWith(const std::string& prefix) {
  // The names are collected before the first removal, so deleting does not disturb the
  // enumeration. An entry that will not go within its wait does not keep the rest from being
  // tried.
  for (const std::string& name : ServicesStartingWith(prefix)) RemoveService(name, 2000);
}

DWORD WaitServiceState(const std::string& name, DWORD state, DWORD ms) {
  // A failed read leaves state at 0, which is no service state, so a missing entry is never taken
  // for one that reached its state.
  DWORD seen = 0;
  WaitUntil([&] { return (seen = ReadService(name).state) == state; }, ms);
  return seen;
}

// With arch "x64" and suffix "stop" this gives "tave2e_x64_stop"; an empty suffix gives the prefix
// shared by that architecture's entries.
std::string CaseServiceName(const char* suffix) { return "tave2e_" + Options().arch + "_" + suffix; }

std::string FreshService(const char* suffix) {
  std::string name = CaseServiceName(suffix);
  if (!RemoveService(name)) Abort(__FILE__, __LINE__, "a leftover entry cannot be removed: " + DescribeService(name));
  // The name is captured by value because the action runs after this function has returned.
  OnCleanup([name] { RemoveService(name); });
  return name;
}

std::string CopySampleDriver(const char* sample, const std::string& service) {
  REQUIRE(!Options().drivers.empty(), "no directory of sample drivers (--drivers)");
  std::string dir = "C:\\e2e\\drivers\\" + Options().arch;
  MakeDirectories(dir);
  // For "tavsample" and service "tave2e_x64_stop" the copy is
  // C:\e2e\drivers\x64\tave2e_x64_stop.sys.
  std::string from = Options().drivers + "\\" + sample + ".sys", to = dir + "\\" + service + ".sys";
  SetLastError(0xdeadbeef);
  // FALSE lets the copy replace a file that an earlier run left under the same name.
  BOOL copied = CopyFileA(from.c_str(), to.c_str(), FALSE);
  DWORD error = GetLastError();
  REQUIRE(copied, "copy %s to %s failed with %lu", from.c_str(), to.c_str(), error);
  return to;
}

const char* StartTypeName(DWORD startType) {
  switch (startType) {
    case SERVICE_BOOT_START:
      return "boot";
    case SERVICE_SYSTEM_START:
      return "system";
    case SERVICE_AUTO_START:
      return "automatic";
    case SERVICE_DEMAND_START:
      return "manual";
    case SERVICE_DISABLED:
      return "disabled";
    default:
      return "unknown";
  }
}

const char* StateName(DWORD state) {
  switch (state) {
    case SERVICE_STOPPED:
      return "stopped";
    case SERVICE_START_PENDING:
      return "start pending";
    case SERVICE_STOP_PENDING:
      return "stop pending";
    case SERVICE_RUNNING:
      return "running";
    // Paused states land here, and so does the 0 of an entry that was not read.
    default:
      return "in another state";
  }
}

DWORD RetryOnceOnInternalError(const std::function<DWORD()>& attempt) {
  DWORD error = attempt();
  if (error != ERROR_INTERNAL_ERROR) return error;
  // Wine's rare failure to map a new process's shared memory: a moment later it maps.
  Sleep(100);
  return attempt();
}

DWORD StartDriverEntry(const std::string& name, DWORD ms) {
  // The service is opened inside the attempt, so a second try works with new handles.
  DWORD error = RetryOnceOnInternalError([&]() -> DWORD {
    OpenedService opened(name, SERVICE_START);
    if (!opened.service) return opened.error;
    SetLastError(0xdeadbeef);
    if (!StartServiceA(opened.service, 0, nullptr)) return GetLastError();
    return 0;
  });
  if (error) return error;
  // StartServiceA can succeed before the driver runs, so success is reported only once the running
  // state is seen; ms counts from the accepted start.
  return WaitServiceState(name, SERVICE_RUNNING, ms) == SERVICE_RUNNING ? 0 : ERROR_SERVICE_REQUEST_TIMEOUT;
}

void InstallEntry(const std::string& name, const std::string& image, DWORD startType, const char* file, int line) {
  DWORD error = CreateDriverEntry(name, image, startType);
  if (error)
    Abort(file, line,
          Format("creating %s (%s start, image %s) failed with %lu; ", name.c_str(), StartTypeName(startType),
                 image.c_str(), error) +
              DescribeService(name));
}

void StartEntry(const std::string& name, const char* file, int line) {
  DWORD error = StartDriverEntry(name);
  if (error) Abort(file, line, Format("starting %s failed with %lu; ", name.c_str(), error) + DescribeService(name));
}

void ChangeStartType(const std::string& name, DWORD startType, const char* file, int line) {
  DWORD error = SetStartType(name, startType);
  if (error)
    Abort(file, line,
          Format("setting %s start of %s failed with %lu; ", StartTypeName(startType), name.c_str(), error) +
              DescribeService(name));
}

void InstallRunning(const std::string& name, const std::string& image, DWORD startType, const char* file, int line) {
  // The caller's file and line are handed on explicitly; the default arguments would name this
  // line instead.
  InstallEntry(name, image, startType, file, line);
  StartEntry(name, file, line);
}

void ExpectRemoved(const std::string& name, const char* file, int line) {
  // Only error 1060 counts as gone. An entry that cannot be read for another reason is reported as
  // a failure, and the case goes on.
  if (!WaitUntil([&] { return ReadService(name).error == ERROR_SERVICE_DOES_NOT_EXIST; }, 30000))
    Fail(file, line, "still there: " + DescribeService(name));
}

}  // namespace e2e

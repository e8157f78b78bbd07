// The program's own service code (connection, install, start, stop, remove, status query)
// against Wine's real Service Control Manager and real kernel drivers, built for both
// architectures. Each case works on service names of its own and removes them afterwards.
//
//   svctest --arch x86 --drivers C:\drivers [--filter TEXT]
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "actions.h"
#include "base/globals.h"
#include "service/driver_status.h"
#include "service/service_control.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

const DWORD SENTINEL = 0xdeadbeef;

// The program's operations, each with the last error set to a sentinel first, so that a code
// that was never set by the failing call shows as 3735928559.
ResultCode Install(const std::string& path, const std::string& name, DWORD startType) {
  SetLastError(SENTINEL);
  return InstallDriver(path.c_str(), name.c_str(), startType);
}
ResultCode Start(const std::string& name) {
  SetLastError(SENTINEL);
  return StartDriver(name.c_str());
}
ResultCode Stop(const std::string& name) {
  SetLastError(SENTINEL);
  return StopDriver(name.c_str());
}
ResultCode Remove(const std::string& name) {
  SetLastError(SENTINEL);
  return RemoveDriver(name.c_str());
}
ResultCode Status(const std::string& name, std::string* image = nullptr) {
  DriverEntry entry;
  SetLastError(SENTINEL);
  ResultCode status = QueryDriverStatus(name.c_str(), &entry);
  if (image) *image = entry.imagePath;
  return status;
}

// Set-up through the program's own operations, ending the case with the code and what the
// database then holds. A start that Wine fails with 1359 (the driver's host process could not
// map its shared memory) is tried once more: that is the machine, not the code under test.
void SetUpInstall(const std::string& path, const std::string& name, DWORD startType = SERVICE_DEMAND_START) {
  ResultCode result = Install(path, name, startType);
  REQUIRE(result == 0, "install of %s failed with %lu; %s", name.c_str(), static_cast<unsigned long>(result),
          DescribeService(name).c_str());
}

void SetUpStart(const std::string& name) {
  DWORD result = RetryOnceOnInternalError([&] { return static_cast<DWORD>(Start(name)); });
  REQUIRE(result == 0, "start of %s failed with %lu; %s", name.c_str(), result, DescribeService(name).c_str());
  REQUIRE(WaitServiceState(name, SERVICE_RUNNING) == SERVICE_RUNNING, "the driver does not run: %s",
          DescribeService(name).c_str());
}

// An installed sample driver, started and seen running.
std::string RunningDriver(const char* suffix) {
  std::string name = FreshService(suffix);
  SetUpInstall(CopySampleDriver("tavsample", name), name);
  SetUpStart(name);
  return name;
}

void ExpectStopped(const std::string& name) {
  DWORD state = WaitServiceState(name, SERVICE_STOPPED);
  EXPECT_EQ(state, SERVICE_STOPPED, "state after stop");
}

// ---- Install writes the entry exactly as given.

struct InstallRow {
  const char* name;
  DWORD startType;
};

const InstallRow kInstallRows[] = {
    {"demand_start", SERVICE_DEMAND_START},
    {"automatic_start", SERVICE_AUTO_START},
};

void RunInstall(const InstallRow& row) {
  std::string name = FreshService(row.name);
  std::string path = CopySampleDriver("tavsample", name);
  EXPECT_EQ(Install(path, name, row.startType), 0, "install");
  ServiceEntry entry = ReadService(name);
  REQUIRE(entry.exists(), "no entry after install (error %lu)", entry.error);
  EXPECT_EQ(entry.type, SERVICE_KERNEL_DRIVER, "service type");
  EXPECT_EQ(entry.startType, row.startType, "start type");
  EXPECT_EQ(entry.errorControl, SERVICE_ERROR_NORMAL, "error control");
  EXPECT_STR(entry.image, path, "image path");
  EXPECT_STR(entry.display, name, "display name");
  EXPECT_STR(entry.group, "", "load-order group");
  EXPECT_EQ(entry.state, SERVICE_STOPPED, "state: install does not start");
}

E2E_TABLE("service/install", kInstallRows, RunInstall);

E2E_CASE("service/install_over_existing_entry_leaves_it") {
  std::string name = FreshService("exists");
  std::string path = CopySampleDriver("tavsample", name);
  SetUpInstall(path, name);
  EXPECT_EQ(Install("C:\\elsewhere\\other.sys", name, SERVICE_AUTO_START), ERROR_SERVICE_EXISTS, "second install");
  ServiceEntry entry = ReadService(name);
  EXPECT_EQ(entry.startType, SERVICE_DEMAND_START, "start type after the refused install");
  EXPECT_STR(entry.image, path, "image path after the refused install");
}

// ---- Start, stop and remove, with what the database shows after each.

E2E_CASE("service/start_runs_the_driver") {
  std::string name = FreshService("start");
  SetUpInstall(CopySampleDriver("tavsample", name), name);
  EXPECT_EQ(Start(name), 0, "start");
  EXPECT_EQ(WaitServiceState(name, SERVICE_RUNNING), SERVICE_RUNNING, "state after start");
  EXPECT_EQ(Start(name), ERROR_SERVICE_ALREADY_RUNNING, "start of a running driver");
}

E2E_CASE("service/stop_then_stop_again") {
  std::string name = RunningDriver("stop");
  EXPECT_EQ(Stop(name), 0, "stop");
  ExpectStopped(name);
  EXPECT_EQ(Stop(name), ERROR_SERVICE_NOT_ACTIVE, "second stop");
}

E2E_CASE("service/remove_deletes_the_entry") {
  std::string name = FreshService("remove");
  SetUpInstall(CopySampleDriver("tavsample", name), name);
  EXPECT_EQ(Remove(name), 0, "remove");
  EXPECT_EQ(ReadService(name).error, ERROR_SERVICE_DOES_NOT_EXIST, "entry after remove");
  EXPECT_EQ(Remove(name), ERROR_SERVICE_DOES_NOT_EXIST, "second remove");
}

E2E_CASE("service/remove_running_marks_it_for_deletion") {
  std::string name = RunningDriver("marked");
  // The entry stays, marked, while the driver runs: a restart would take it away.
  EXPECT_EQ(Remove(name), ERROR_SUCCESS_REBOOT_REQUIRED, "remove of a running driver");
  // The loaded image cannot be copied over; the refusal comes before the file is looked at.
  EXPECT_EQ(Install("C:\\e2e\\again.sys", name, SERVICE_DEMAND_START), ERROR_SERVICE_MARKED_FOR_DELETE,
            "install of the same name");
  // Once stopped, the marked entry goes.
  EXPECT_EQ(Stop(name), 0, "stop of the marked driver");
  ExpectRemoved(name);
}

E2E_CASE("service/start_of_failing_driver") {
  std::string name = FreshService("fails");
  SetUpInstall(CopySampleDriver("tavfail", name), name);
  EXPECT_EQ(Start(name), ERROR_GEN_FAILURE, "start of a driver whose entry point fails");
  EXPECT_EQ(ReadService(name).state, SERVICE_STOPPED, "state after the failed start");
}

E2E_CASE("service/start_of_disabled_driver") {
  std::string name = FreshService("disabled_start");
  SetUpInstall(CopySampleDriver("tavsample", name), name);
  ChangeStartType(name, SERVICE_DISABLED);
  EXPECT_EQ(Start(name), ERROR_SERVICE_DISABLED, "start");
}

// ---- Every operation passes an empty name on, and the manager refuses it.

struct EmptyNameRow {
  const char* name;
  ResultCode (*call)();
};

const EmptyNameRow kEmptyNameRows[] = {
    {"install", [] { return Install("C:\\e2e\\empty.sys", "", SERVICE_DEMAND_START); }},
    {"start", [] { return Start(""); }},
    {"stop", [] { return Stop(""); }},
    {"remove", [] { return Remove(""); }},
    {"status", [] { return Status(""); }},
};

void RunEmptyName(const EmptyNameRow& row) { EXPECT_EQ(row.call(), ERROR_INVALID_NAME, "result"); }

E2E_TABLE("service/empty_name", kEmptyNameRows, RunEmptyName);

// ---- The status of a driver, as the dialog shows it.

struct StatusRow {
  const char* name;
  bool install, start;
  DWORD startType;  // set after install
  ResultCode status;
};

const StatusRow kStatusRows[] = {
    {"not_installed", false, false, 0, ERROR_SERVICE_DOES_NOT_EXIST},
    {"installed_stopped", true, false, SERVICE_DEMAND_START, RESULT_INSTALLED_STOPPED},
    {"installed_automatic_stopped", true, false, SERVICE_AUTO_START, RESULT_INSTALLED_STOPPED},
    {"disabled", true, false, SERVICE_DISABLED, ERROR_SERVICE_DISABLED},
    {"running", true, true, SERVICE_DEMAND_START, RESULT_RUNNING},
    // Running is looked at before the start type.
    {"running_then_disabled", true, true, SERVICE_DISABLED, RESULT_RUNNING},
};

void RunStatus(const StatusRow& row) {
  std::string name = FreshService(row.name);
  std::string path;
  if (row.install) {
    path = CopySampleDriver("tavsample", name);
    SetUpInstall(path, name);
    if (row.start) SetUpStart(name);
    ChangeStartType(name, row.startType);
  }
  std::string image;
  EXPECT_EQ(Status(name, &image), row.status, "status");
  EXPECT_STR(image, path, "image path");
}

E2E_TABLE("service/status", kStatusRows, RunStatus);

// ---- The image path as the query cleans it: the file the system loads.

struct ImageRow {
  const char* name;
  std::string raw;
  std::string cleaned;  // after the Windows directory, when it starts with a backslash
};

const ImageRow kImageRows[] = {
    {"native_prefix", "\\??\\C:\\e2e\\native.sys", "C:\\e2e\\native.sys"},
    {"drive_path", "C:\\e2e\\plain.sys", "C:\\e2e\\plain.sys"},
    {"system_root", "\\SystemRoot\\System32\\drivers\\sysroot.sys", "\\System32\\drivers\\sysroot.sys"},
    {"relative_to_windows", "System32\\drivers\\relative.sys", "\\System32\\drivers\\relative.sys"},
};

void RunImage(const ImageRow& row) {
  std::string name = FreshService(row.name);
  InstallEntry(name, row.raw, SERVICE_DEMAND_START);
  char windows[MAX_PATH];
  GetWindowsDirectoryA(windows, MAX_PATH);
  std::string want = row.cleaned[0] == '\\' ? windows + row.cleaned : row.cleaned;

  DriverEntry entry;
  SetLastError(SENTINEL);
  EXPECT_EQ(QueryDriverEntry(name.c_str(), &entry), 0, "query");
  EXPECT_STR(entry.imagePath, want, "cleaned image path");
  EXPECT_EQ(entry.serviceType, SERVICE_KERNEL_DRIVER, "service type");
  EXPECT_EQ(entry.startType, SERVICE_DEMAND_START, "start type");
  EXPECT_EQ(entry.running, 0, "running flag");
}

E2E_TABLE("service/image_path", kImageRows, RunImage);

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  _setmode(_fileno(stdout), _O_BINARY);
  if (!ParseOptions(argc, argv, 1)) return 2;
  OpenServiceManager();
  if (!ScmHandle) {
    printf("FAIL %s service: no connection to the service manager (error %lu)\n", Options().arch.c_str(),
           GetLastError());
    printf("0 passed, 1 failed\n");
    return 1;
  }
  // Entries left by an interrupted run would meet this run's names.
  RemoveServicesStartingWith(CaseServiceName(""));
  int result = RunSuite();
  CloseServiceManager();
  return result;
}

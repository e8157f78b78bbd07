// The connection and the four operations on a driver's service entry, over the fake database.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/globals.h"
#include "fake.h"
#include "fresh_process.h"
#include "service/service_control.h"
#include "service/service_name.h"
#include "service_fixture.h"
#include "texts.h"

namespace {

enum Operation { INSTALL, START, STOP, REMOVE };
const char* const kOperationNames[] = {"Install", "Start", "Stop", "Remove"};

ResultCode RunOperation(Operation op, const char* name) {
  switch (op) {
    case INSTALL:
      return InstallDriver(kPath, name, SERVICE_DEMAND_START);
    case START:
      return StartDriver(name);
    case STOP:
      return StopDriver(name);
    case REMOVE:
      return RemoveDriver(name);
  }
  return 0xbad;
}

// A running driver deleted while it runs: its entry stays until it is stopped and closed.
void AddMarkedRunning() {
  fake::Service& s = fake::AddService(kName, kPath);
  s.state = SERVICE_RUNNING;
  s.markedForDelete = true;
}

class ServiceConnection : public FreshProcess {};

TEST_F(ServiceConnection, OpensTheLocalActiveDatabaseWithFullAccessAndClosesItOnce) {
  OpenServiceManager();
  ASSERT_NE(nullptr, ScmHandle);
  EXPECT_EQ(Calls({"OpenSCManagerA null null 0xf003f"}), fake::calls);
  EXPECT_EQ(1, fake::OpenHandleCount());

  CloseServiceManager();
  CloseServiceManager();
  EXPECT_EQ(Calls({"OpenSCManagerA null null 0xf003f", "CloseServiceHandle manager"}), fake::calls);
  EXPECT_EQ(0, fake::OpenHandleCount());
}

TEST_F(ServiceConnection, FailedConnectionLeavesNoHandleAndNothingToClose) {
  fake::FailNext("OpenSCManagerA", ERROR_ACCESS_DENIED);
  OpenServiceManager();
  EXPECT_EQ(nullptr, ScmHandle);
  CloseServiceManager();
  EXPECT_EQ(Calls({"OpenSCManagerA null null 0xf003f"}), fake::calls);
}

class ServiceControl : public ServiceTest {};

TEST_F(ServiceControl, InstallCreatesAStoppedKernelDriverWithThePathAsGiven) {
  const struct {
    const char* path;
    DWORD startType;
  } cases[] = {
      {kPath, SERVICE_DEMAND_START},
      {kPath, SERVICE_AUTO_START},
      // Not made absolute and not checked for existence: the entry names what the user gave.
      {"drivers\\missing.sys", SERVICE_DEMAND_START},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " start type " + std::to_string(c.startType));
    fake::services.clear();
    fake::calls.clear();

    SetLastError(0xdeadbeef);
    EXPECT_EQ(0u, InstallDriver(c.path, kName, c.startType));
    EXPECT_EQ(Calls({"CreateServiceA mydrv mydrv 0xf01ff 1 " + std::to_string(c.startType) + " 1 " + c.path +
                         " null null null null null",
                     "CloseServiceHandle mydrv"}),
              fake::calls);
    const fake::Service* s = fake::FindService(kName);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(kName, s->displayName);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_KERNEL_DRIVER), s->type);
    EXPECT_EQ(c.startType, s->startType);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_ERROR_NORMAL), s->errorControl);
    EXPECT_EQ(c.path, s->imagePath);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), s->state);
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
  }
}

// Each of the three makes one call between opening and closing the service, and nothing else.
TEST_F(ServiceControl, StartStopAndRemoveMakeTheirOneCallOnAnOpenedService) {
  const struct {
    const char* what;
    DWORD stateBefore;
    bool keepsRunning;
    Operation op;
    const char* call;
    bool entryAfter;
    DWORD stateAfter;
    bool markedAfter;
    ResultCode answer;
  } cases[] = {
      {"start", SERVICE_STOPPED, false, START, "StartServiceA mydrv 0 null", true, SERVICE_RUNNING, false, 0},
      {"stop", SERVICE_RUNNING, false, STOP, "ControlService mydrv 1", true, SERVICE_STOPPED, false, 0},
      // The control is accepted and the operation returns: it waits for no stopped state.
      {"stop of a driver that keeps running", SERVICE_RUNNING, true, STOP, "ControlService mydrv 1", true,
       SERVICE_RUNNING, false, 0},
      {"remove of a stopped driver", SERVICE_STOPPED, false, REMOVE, "DeleteService mydrv", false, 0, false, 0},
      // Not stopped first: the entry is only marked while the driver runs, until the next restart.
      {"remove of a running driver", SERVICE_RUNNING, false, REMOVE, "DeleteService mydrv", true, SERVICE_RUNNING, true,
       ERROR_SUCCESS_REBOOT_REQUIRED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake::services.clear();
    fake::Service& added = fake::AddService(kName, kPath);
    added.state = c.stateBefore;
    added.keepsRunningAfterStop = c.keepsRunning;
    fake::calls.clear();

    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.answer, RunOperation(c.op, kName));
    // A removal asks the state it left, on the handle it removed with.
    Calls expected = {"OpenServiceA mydrv 0xf01ff", c.call};
    if (c.op == REMOVE) expected.push_back("QueryServiceStatus mydrv");
    expected.push_back("CloseServiceHandle mydrv");
    EXPECT_EQ(expected, fake::calls);
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
    const fake::Service* s = fake::FindService(kName);
    ASSERT_EQ(c.entryAfter, s != nullptr);
    if (s) {
      EXPECT_EQ(c.stateAfter, s->state);
      EXPECT_EQ(c.markedAfter, s->markedForDelete);
    }
  }
}

// Every failure is the code of the call that failed, although a close follows that changes the
// last error; the database is left as it was, and no service handle stays open.
TEST_F(ServiceControl, FailureIsTheFailingCallsCodeAndChangesNothing) {
  const struct {
    const char* situation;
    std::function<void()> setUp;
    Operation op;
    const char* name;
    DWORD code;
  } cases[] = {
      {"no connection", [] { ScmHandle = nullptr; }, INSTALL, kName, ERROR_INVALID_HANDLE},
      {"no connection", [] { ScmHandle = nullptr; }, START, kName, ERROR_INVALID_HANDLE},
      {"no connection", [] { ScmHandle = nullptr; }, STOP, kName, ERROR_INVALID_HANDLE},
      {"no connection", [] { ScmHandle = nullptr; }, REMOVE, kName, ERROR_INVALID_HANDLE},
      {"empty name", [] {}, INSTALL, "", ERROR_INVALID_NAME},
      {"empty name", [] {}, START, "", ERROR_INVALID_NAME},
      {"empty name", [] {}, STOP, "", ERROR_INVALID_NAME},
      {"empty name", [] {}, REMOVE, "", ERROR_INVALID_NAME},
      {"an entry of that name, automatic start and another path",
       [] { fake::AddService(kName, "D:\\old\\mydrv.sys", SERVICE_AUTO_START); }, INSTALL, kName, ERROR_SERVICE_EXISTS},
      {"no entry", [] {}, START, kName, ERROR_SERVICE_DOES_NOT_EXIST},
      {"no entry", [] {}, STOP, kName, ERROR_SERVICE_DOES_NOT_EXIST},
      {"no entry", [] {}, REMOVE, kName, ERROR_SERVICE_DOES_NOT_EXIST},
      {"already running", [] { fake::AddService(kName, kPath).state = SERVICE_RUNNING; }, START, kName,
       ERROR_SERVICE_ALREADY_RUNNING},
      {"disabled", [] { fake::AddService(kName, kPath, SERVICE_DISABLED); }, START, kName, ERROR_SERVICE_DISABLED},
      {"not running", [] { fake::AddService(kName, kPath); }, STOP, kName, ERROR_SERVICE_NOT_ACTIVE},
      {"marked for deletion", AddMarkedRunning, INSTALL, kName, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"marked for deletion", AddMarkedRunning, START, kName, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"marked for deletion", AddMarkedRunning, REMOVE, kName, ERROR_SERVICE_MARKED_FOR_DELETE},
      {"open refused",
       [] {
         fake::AddService(kName, kPath);
         fake::FailNext("OpenServiceA", ERROR_ACCESS_DENIED);
       },
       START, kName, ERROR_ACCESS_DENIED},
      {"create refused", [] { fake::FailNext("CreateServiceA", ERROR_ACCESS_DENIED); }, INSTALL, kName,
       ERROR_ACCESS_DENIED},
      {"driver entry fails",
       [] {
         fake::AddService(kName, kPath);
         fake::FailNext("StartServiceA", 31);  // ERROR_GEN_FAILURE, as for STATUS_UNSUCCESSFUL
       },
       START, kName, 31},
      {"stop refused by the driver",
       [] {
         fake::AddService(kName, kPath).state = SERVICE_RUNNING;
         fake::FailNext("ControlService", ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
       },
       STOP, kName, ERROR_SERVICE_CANNOT_ACCEPT_CTRL},
      {"delete refused",
       [] {
         fake::AddService(kName, kPath);
         fake::FailNext("DeleteService", ERROR_ACCESS_DENIED);
       },
       REMOVE, kName, ERROR_ACCESS_DENIED},
  };
  SC_HANDLE connection = ScmHandle;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(kOperationNames[c.op]) + ", " + c.situation);
    fake::services.clear();
    ScmHandle = connection;
    c.setUp();
    const auto before = Database();
    fake::calls.clear();

    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.code, RunOperation(c.op, c.name));
    EXPECT_EQ(before, Database());
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
    // The first call failing, the connection is all there is: nothing further is tried.
    if (c.code == ERROR_INVALID_HANDLE) {
      EXPECT_EQ(1u, fake::calls.size());
    }
  }
  ScmHandle = connection;
}

// As Wine answers: deleting a running driver marks its entry, which blocks a new install until
// the driver is stopped and its last handle closed.
TEST_F(ServiceControl, RemovedRunningDriverBlocksInstallUntilStopped) {
  ASSERT_EQ(0u, InstallDriver(kPath, kName, SERVICE_DEMAND_START));
  ASSERT_EQ(0u, StartDriver(kName));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS_REBOOT_REQUIRED), RemoveDriver(kName));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_MARKED_FOR_DELETE), InstallDriver(kPath, kName, SERVICE_DEMAND_START));

  EXPECT_EQ(0u, StopDriver(kName));
  EXPECT_EQ(nullptr, fake::FindService(kName));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_DOES_NOT_EXIST), StopDriver(kName));
  EXPECT_EQ(0u, InstallDriver(kPath, kName, SERVICE_AUTO_START));
  EXPECT_EQ(0, fake::OpenServiceHandleCount());
}

TEST_F(ServiceControl, SameFileNameInTwoDirectoriesIsOneService) {
  char first[PATH_BUFFER], second[PATH_BUFFER];
  DeriveServiceName("C:\\one\\mydrv.sys", first);
  DeriveServiceName("D:\\two\\mydrv.sys", second);
  EXPECT_EQ(0u, InstallDriver("C:\\one\\mydrv.sys", first, SERVICE_DEMAND_START));
  EXPECT_EQ(static_cast<DWORD>(ERROR_SERVICE_EXISTS),
            InstallDriver("D:\\two\\mydrv.sys", second, SERVICE_DEMAND_START));
  ASSERT_NE(nullptr, fake::FindService(kName));
  EXPECT_EQ("C:\\one\\mydrv.sys", fake::FindService(kName)->imagePath);
}

}  // namespace

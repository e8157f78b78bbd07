// The program acts only on the driver that was named: it replaces and copies over drivers only,
// never cuts a path or a name into another one, and never reports a failed run as a success.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "dialog_run.h"
#include "service/driver_status.h"
#include "ui/chain.h"
#include "ui/move.h"
#include "texts.h"

namespace {

using namespace dialog_run;

class Safety : public DriverOnDisk {};

// ---- The install switch replaces a stopped driver and nothing else ----

struct ExistingEntry {
  const char* what;
  DWORD type;
  DWORD state;
  bool keepsRunning;  // accepts the stop and runs on, as Wine does without an unload routine
  DWORD stopFailure;  // refuses the stop, as Windows does without an unload routine
  bool marked;
  bool replaced;              // the entry afterwards names the new file
  const char* installReport;  // the Install box, or null when Install succeeded
};

TEST_F(Safety, InstallSwitchReplacesOnlyAStoppedDriver) {
  const ExistingEntry cases[] = {
      {"stopped kernel driver", SERVICE_KERNEL_DRIVER, SERVICE_STOPPED, false, 0, false, true, nullptr},
      {"running kernel driver that stops", SERVICE_KERNEL_DRIVER, SERVICE_RUNNING, false, 0, false, true, nullptr},
      {"file-system driver", SERVICE_FILE_SYSTEM_DRIVER, SERVICE_STOPPED, false, 0, false, true, nullptr},
      {"win32 service", SERVICE_WIN32_OWN_PROCESS, SERVICE_STOPPED, false, 0, false, false,
       "Install 'mydrv': Driver (or service) already exists"},
      {"running shared-process service", SERVICE_WIN32_SHARE_PROCESS, SERVICE_RUNNING, false, 0, false, false,
       "Install 'mydrv': Driver (or service) already exists"},
      {"driver that runs on after the stop", SERVICE_KERNEL_DRIVER, SERVICE_RUNNING, true, 0, false, false,
       "Install 'mydrv': Driver (or service) is running"},
      {"driver that refuses the stop", SERVICE_KERNEL_DRIVER, SERVICE_RUNNING, false, ERROR_INVALID_SERVICE_CONTROL,
       false, false, "Install 'mydrv': Driver (or service) is running"},
      {"running driver marked for deletion", SERVICE_KERNEL_DRIVER, SERVICE_RUNNING, true, 0, true, false,
       "Install 'mydrv': Driver (or service) is running"},
  };
  for (const ExistingEntry& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(I | S, kDriver);
    fake::Service& old = fake::AddService("mydrv", "C:\\old\\mydrv.sys", SERVICE_DEMAND_START);
    old.type = c.type;
    old.state = c.state;
    old.keepsRunningAfterStop = c.keepsRunning;
    old.markedForDelete = c.marked;
    if (c.stopFailure) fake::FailNext("ControlService", c.stopFailure);

    INT_PTR end = Run();
    fake::Service* now = fake::FindService("mydrv");
    ASSERT_NE(nullptr, now);
    if (c.replaced) {
      EXPECT_EQ(1, end);
      EXPECT_EQ(kDriver, now->imagePath);
      EXPECT_TRUE(BoxTexts().empty());
    } else {
      EXPECT_EQ(0, end) << "a failed install is no successful run";
      EXPECT_EQ("C:\\old\\mydrv.sys", now->imagePath) << "left as it was";
      EXPECT_EQ(c.type, now->type);
      EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), now->startType);
      EXPECT_EQ(c.marked, now->markedForDelete) << "a running driver's entry is not marked";
      EXPECT_FALSE(fake::Called("DeleteService")) << "nothing of another kind or still loaded is removed";
      ASSERT_FALSE(BoxTexts().empty());
      EXPECT_EQ(c.installReport, BoxTexts()[0]);
    }
    if (c.type != SERVICE_KERNEL_DRIVER && c.type != SERVICE_FILE_SYSTEM_DRIVER)
      EXPECT_FALSE(fake::Called("ControlService mydrv 1")) << "a service that is no driver is not stopped";
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
  }
}

TEST_F(Safety, ARunningDriverKeptByTheInstallSwitchCreatesNothing) {
  Given(I, kDriver);
  fake::Service& old = fake::AddService("mydrv", "C:\\old\\mydrv.sys");
  old.state = SERVICE_RUNNING;
  old.keepsRunningAfterStop = true;
  User({fake::PressEscape});
  Run();
  EXPECT_FALSE(fake::Called("CreateServiceA"));
  EXPECT_EQ(std::vector<std::string>{"Install 'mydrv': Driver (or service) is running"}, BoxTexts());
  EXPECT_EQ("IDC_INSTALL IDCANCEL", CommandsHandled()) << "without silent and confirm the chain stops there";
}

TEST_F(Safety, FailedStatusQueryBeforeTheReplaceIsInstallsOutcome) {
  Given(I | S, kDriver);
  fake::AddService("mydrv", "C:\\old\\mydrv.sys");
  fake::FailNext("QueryServiceConfigW", ERROR_ACCESS_DENIED);  // start-up's query, which is not shown
  fake::FailNext("QueryServiceStatus", ERROR_ACCESS_DENIED);
  EXPECT_EQ(0, Run());
  EXPECT_FALSE(fake::Called("DeleteService"));
  EXPECT_FALSE(fake::Called("CreateServiceA"));
  ASSERT_FALSE(BoxTexts().empty());
  EXPECT_EQ("Install 'mydrv': Access denied", BoxTexts()[0]);
}

// ---- A failed install is never confirmed ----

TEST(NextChainStep, InstallChainEndsWellOnlyWhenItsInstallDidToo) {
  struct {
    const char* what;
    int switches;
    ResultCode start;
    ResultCode install;
    bool stopped;
    bool end;
    int endValue;
    bool confirmed;
  } const cases[] = {
      {"both succeeded", I | C, 0, 0, false, true, 1, true},
      {"install failed, silent", I | S, 0, ERROR_SERVICE_EXISTS, false, true, 0, false},
      {"install failed, confirm", I | C, 0, ERROR_SERVICE_EXISTS, false, true, 0, false},
      {"install kept a running driver", I | C, 0, RESULT_RUNNING, false, true, 0, false},
      {"install failed, Start pressed later", I, 0, ERROR_SERVICE_EXISTS, true, false, 0, false},
      {"start failed after a good install", I | S, ERROR_SERVICE_DISABLED, 0, false, true, 0, false},
      {"no install switch: Start alone", NONE, 0, ERROR_SERVICE_EXISTS, false, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunModeFlags mode = {};
    mode.install = (c.switches & I) != 0;
    mode.silent = (c.switches & S) != 0;
    mode.confirm = (c.switches & C) != 0;
    ChainOutcome outcome = NextChainStep(IDC_START, mode, SERVICE_DEMAND_START, c.start, c.install);
    EXPECT_EQ(c.stopped, outcome.stopped);
    EXPECT_EQ(c.end, outcome.end);
    if (c.end) EXPECT_EQ(c.endValue, outcome.endValue);
    EXPECT_EQ(c.confirmed, outcome.confirmation != nullptr);
  }
}

// The Print Spooler's case: a service of the name is not this chain's to start.
TEST_F(Safety, InstallChainNeverStartsAnEntryOfAnotherKind) {
  for (int switches : {I | C, I | S}) {
    SCOPED_TRACE(switches);
    StartFresh();
    Given(switches, kDriver);
    fake::Service& other = fake::AddService("mydrv", "C:\\svc\\mydrv.exe");
    other.type = SERVICE_WIN32_OWN_PROCESS;
    other.state = SERVICE_STOPPED;
    EXPECT_EQ(0, Run());
    EXPECT_EQ("IDC_INSTALL", CommandsHandled());
    EXPECT_FALSE(fake::Called("StartServiceA"));
    EXPECT_EQ(std::vector<std::string>{"Install 'mydrv': Driver (or service) already exists"}, BoxTexts());
    const fake::Service* kept = fake::FindService("mydrv");
    ASSERT_NE(nullptr, kept);
    EXPECT_EQ("C:\\svc\\mydrv.exe", kept->imagePath);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_WIN32_OWN_PROCESS), kept->type);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_STOPPED), kept->state) << "its state as well as its settings";
    EXPECT_EQ(static_cast<ResultCode>(ERROR_SERVICE_EXISTS), RunOutcome);
  }
}

// ---- The move copies only over a driver's own image ----

struct MoveCase {
  const char* what;
  bool installed;
  DWORD type;
  const char* image;
  const char* copiedTo;  // null: nothing copied
  const char* report;    // the Install box, or null
};

TEST_F(Safety, MoveCopiesOnlyOverADriversOwnImage) {
  const MoveCase cases[] = {
      {"not installed", false, 0, nullptr, kDriversCopy, nullptr},
      {"driver, its own image", true, SERVICE_KERNEL_DRIVER, "C:\\live\\mydrv.sys", "C:\\live\\mydrv.sys", nullptr},
      {"driver, its own image in another case", true, SERVICE_KERNEL_DRIVER, "C:\\live\\MyDrv.SYS",
       "C:\\live\\MyDrv.SYS", nullptr},
      {"file-system driver", true, SERVICE_FILE_SYSTEM_DRIVER, "C:\\live\\mydrv.sys", "C:\\live\\mydrv.sys", nullptr},
      {"device path of its own image", true, SERVICE_KERNEL_DRIVER, "\\Device\\HarddiskVolume1\\mydrv.sys",
       "\\Device\\HarddiskVolume1\\mydrv.sys", nullptr},
      {"driver whose image bears another name", true, SERVICE_KERNEL_DRIVER, "C:\\live\\other.sys", nullptr,
       "Install 'mydrv': Driver (or service) already exists"},
      {"image name that only starts with the service name", true, SERVICE_KERNEL_DRIVER, "C:\\live\\mydrv2.sys",
       nullptr, "Install 'mydrv': Driver (or service) already exists"},
      {"win32 service of the same name", true, SERVICE_WIN32_OWN_PROCESS, "C:\\svc\\mydrv.exe", nullptr,
       "Install 'mydrv': Driver (or service) already exists"},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(M | S, kDriver);
    if (c.installed) fake::AddService("mydrv", c.image).type = c.type;
    Run();
    if (c.copiedTo) {
      EXPECT_TRUE(fake::Called(std::string("CopyFileA ") + kDriver + " -> " + c.copiedTo));
      EXPECT_EQ(c.copiedTo, Text(IDC_PATH));
    } else {
      EXPECT_FALSE(fake::Called("CopyFileA"));
      EXPECT_EQ(kDriver, Text(IDC_PATH)) << "the box keeps the given path";
      EXPECT_STREQ(kDriver, DriverPath);
    }
    EXPECT_EQ(c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{}, BoxTexts());
  }
}

TEST_F(Safety, MoveIntoTheDriversDirectoryNeedsAWholeSystemDirectory) {
  struct {
    const char* what;
    DWORD failure;
    std::string directory;
    const char* report;
  } const cases[] = {
      {"lookup fails", ERROR_ACCESS_DENIED, "C:\\windows\\system32", "Install 'mydrv': Access denied"},
      {"directory does not fit", 0, "C:\\" + std::string(300, 's'),
       "Install 'mydrv': Driver path is too long (at most 259 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    Given(M | S, kDriver);
    fake::system.systemDirectory = c.directory;
    if (c.failure) fake::FailNext("GetSystemDirectoryW", c.failure);
    Run();
    EXPECT_FALSE(fake::Called("CopyFileA"));
    EXPECT_EQ(std::vector<std::string>{c.report}, BoxTexts());
    EXPECT_EQ(kDriver, Text(IDC_PATH));
  }
}

// ---- Nothing is cut into another path or name ----

TEST_F(Safety, PathBoxOverTheLimitIsRefusedByEveryCommandThatActs) {
  const std::string longText = "C:\\" + std::string(297, 'p') + ".sys";  // 304 characters
  struct {
    int command;
    const char* status;
  } const cases[] = {
      {IDOK, kPathTooLong},
      {IDC_INSTALL, "Install: Driver path is too long (at most 259 characters)"},
      {IDC_START, "Start: Driver path is too long (at most 259 characters)"},
      {IDC_STOP, "Stop: Driver path is too long (at most 259 characters)"},
      {IDC_REMOVE, "Remove: Driver path is too long (at most 259 characters)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    StartFresh();
    Given(NONE);
    fake::AddService("pppp", "C:\\pppp.sys");
    int command = c.command;
    User({[&] { fake::TypePath(longText); }, [] { fake::calls.clear(); }, [command] { fake::Click(command); },
          [&] { EXPECT_EQ(c.status, Text(IDC_STATUS)); },
          [] {
            EXPECT_FALSE(fake::Called("OpenServiceA")) << "no service was touched";
            EXPECT_FALSE(fake::Called("CreateServiceA"));
          },
          fake::PressEscape});
    EXPECT_EQ(1, Run());
    EXPECT_TRUE(BoxTexts().empty());
  }
}

TEST_F(Safety, PathBoxOverTheLimitIsNeitherRememberedNorOfferedToBrowse) {
  const std::string longText = "C:\\" + std::string(300, 'p');
  fake::SetProfileValue(kIni, "Recent", "filename", "C:\\remembered.sys");
  Given(NONE);
  User({[&] { fake::TypePath(longText); }, [] { fake::Click(IDC_BROWSE); },
        [] { EXPECT_EQ("", fake::openFile.initialFile) << "no cut path as the initial choice"; }, fake::PressEscape});
  EXPECT_EQ(1, Run());
  EXPECT_EQ("C:\\remembered.sys", fake::ProfileValue(kIni, "Recent", "filename"));
}

TEST_F(Safety, RememberedPathThatDoesNotFitIsTreatedAsAbsent) {
  const std::string longPath = "C:\\" + std::string(300, 'r') + ".sys";
  fake::SetProfileValue(kIni, "Recent", "filename", longPath);
  Given(NONE);
  User({fake::PressEscape});
  EXPECT_EQ(1, Run());
  EXPECT_EQ("", Text(IDC_PATH));
  EXPECT_FALSE(fake::Called("OpenServiceA"));
  EXPECT_EQ(longPath, fake::ProfileValue(kIni, "Recent", "filename")) << "never written back cut";
}

TEST_F(Safety, NameOverTheLimitIsRefusedForEveryOperation) {
  const std::string path = "C:\\" + std::string(256, 'n');  // a name of 256 characters
  for (int command : {IDC_INSTALL, IDC_START, IDC_STOP, IDC_REMOVE}) {
    SCOPED_TRACE(command);
    StartFresh();
    Given(NONE);
    User({[&] { fake::TypePath(path); }, [] { fake::calls.clear(); }, [command] { fake::Click(command); },
          [] {
            EXPECT_NE(std::string::npos, Text(IDC_STATUS).find(": Invalid service name"));
            EXPECT_FALSE(fake::Called("OpenServiceA"));
            EXPECT_FALSE(fake::Called("CreateServiceA"));
          },
          fake::PressEscape});
    Run();
  }
}

TEST_F(Safety, ChainOnANameOverTheLimitFailsWithoutTouchingTheDatabase) {
  Given(I | S, ("C:\\" + std::string(256, 'n')).c_str());
  EXPECT_EQ(0, Run());
  EXPECT_FALSE(fake::Called("CreateServiceA"));
  EXPECT_FALSE(fake::Called("StartServiceA"));
  EXPECT_EQ(std::vector<std::string>{"Install '': Invalid service name"}, BoxTexts()) << "the chain ends there";
}

TEST_F(Safety, RelativePathNeedsAWholeCurrentDirectory) {
  struct {
    const char* what;
    DWORD failure;
    std::string directory;
  } const cases[] = {
      {"lookup fails", ERROR_ACCESS_DENIED, "C:\\work"},
      {"directory does not fit", 0, "C:\\" + std::string(300, 'd')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::system.currentDirectory = c.directory;
    if (c.failure) fake::FailNext("GetCurrentDirectoryW", c.failure);
    EXPECT_EQ(0, ParseCommandLine("/i mydrv.sys"));
    EXPECT_EQ(std::vector<std::string>{kPathTooLong}, BoxTexts());
    EXPECT_STREQ("", DriverPath) << "no path composed from a missing directory";
  }
}

}  // namespace

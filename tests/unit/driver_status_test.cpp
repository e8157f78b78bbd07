// The status query over the fake database, and the cleaning of the image path it reports.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/globals.h"
#include "fake.h"
#include "service/driver_status.h"
#include "service_fixture.h"
#include "texts.h"

namespace {

TEST(DriverImagePath, NamesTheFileThatTheSystemLoads) {
  const char* const windows = "C:\\windows";
  const struct {
    std::string raw;
    std::string cleaned;
    bool needsWindowsDirectory;
  } cases[] = {
      {"\\??\\C:\\drivers\\mydrv.sys", "C:\\drivers\\mydrv.sys", false},
      {"C:\\drivers\\mydrv.sys", "C:\\drivers\\mydrv.sys", false},
      {"\\??\\C:", "C:", false},
      {"ab:cd:ef", "b:cd:ef", false},  // the first colon decides
      {":drivers\\mydrv.sys", ":drivers\\mydrv.sys", false},
      {"", "", false},
      {"\\SystemRoot\\System32\\drivers\\mydrv.sys", "C:\\windows\\System32\\drivers\\mydrv.sys", true},
      {"\\systemroot\\mydrv.sys", "C:\\windows\\mydrv.sys", true},
      {"\\SYSTEMROOT\\mydrv.sys", "C:\\windows\\mydrv.sys", true},
      {"\\sYsTeMrOoT\\mydrv.sys", "C:\\windows\\mydrv.sys", true},
      {"System32\\drivers\\mydrv.sys", "C:\\windows\\System32\\drivers\\mydrv.sys", true},
      {"mydrv.sys", "C:\\windows\\mydrv.sys", true},
      // Other rooted paths are the kernel's own names and stay as they are.
      {"\\Device\\HarddiskVolume2\\drivers\\mydrv.sys", "\\Device\\HarddiskVolume2\\drivers\\mydrv.sys", false},
      {"\\\\server\\share\\mydrv.sys", "\\\\server\\share\\mydrv.sys", false},
      {"\\SystemRoot", "\\SystemRoot", false},
      {"\\SystemRootX\\mydrv.sys", "\\SystemRootX\\mydrv.sys", false},
      // 259 characters fit; nothing is cut.
      {"C:\\" + Repeat('a', 256), "C:\\" + Repeat('a', 256), false},
      {Repeat('a', 248), "C:\\windows\\" + Repeat('a', 248), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("image path \"" + c.raw + "\"");
    char out[PATH_BUFFER];
    // Filled with a non-zero byte, so that a result without its terminator cannot pass by luck.
    memset(out, 0x7e, sizeof out);
    EXPECT_EQ(0u, CleanImagePath(c.raw.c_str(), windows, out, sizeof out));
    EXPECT_EQ(c.cleaned, std::string(out));
    // The two functions have to agree on every form of path. If this one said no where the
    // cleaning needs the directory, a caller relying on it would have none to pass.
    EXPECT_EQ(c.needsWindowsDirectory, ImagePathNeedsWindowsDirectory(c.raw.c_str()));
  }
}

TEST(DriverImagePath, TooLongOnceCleanedFailsWithAnEmptyResult) {
  // Each 260 characters once cleaned; a relative path and one under SystemRoot get
  // "C:\windows\" ahead of them.
  const std::string cases[] = {
      "C:\\" + Repeat('a', 257), "\\??\\C:\\" + Repeat('a', 257),     "\\Device\\" + Repeat('a', 252),
      Repeat('a', 249),          "\\SystemRoot\\" + Repeat('a', 249),
  };
  for (const std::string& raw : cases) {
    SCOPED_TRACE("image path of " + std::to_string(raw.size()) + " characters");
    char out[PATH_BUFFER];
    memset(out, 0x7e, sizeof out);
    EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE),
              CleanImagePath(raw.c_str(), "C:\\windows", out, sizeof out));
    // The caller gets an empty string rather than a shortened path, which could name a different
    // file.
    EXPECT_EQ(0, out[0]);
  }
  // A Windows directory of 250 units in three-byte letters, and a rest that takes the whole past
  // the buffer's bytes, though the directory and the backslash alone would stand.
  std::string windows = "C:\\";
  // 3 + 247 * 3 = 744 bytes. The backslash makes 745 and the 40 characters of the relative path
  // make 785, so the length has to be checked again after the directory has been copied.
  for (int i = 0; i < 247; ++i) windows += "\xE3\x81\x82";
  char out[PATH_BUFFER];
  memset(out, 0x7e, sizeof out);
  EXPECT_EQ(static_cast<DWORD>(ERROR_FILENAME_EXCED_RANGE),
            CleanImagePath("system32\\drivers\\averylongdrivername.sys", windows.c_str(), out, sizeof out));
  EXPECT_EQ(0, out[0]);
}

// Runs the query on an entry full of junk and keeps the result for the test to inspect.
class DriverQuery : public ServiceTest {
 protected:
  // The entry as the caller's junk, so that what the query leaves in it shows.
  DriverEntry entry;

  ResultCode Query(const char* name = kName) {
    memset(&entry, 0x77, sizeof entry);
    // Ends the junk inside the array, so that a string comparison on an entry the query never
    // touched fails instead of running past it.
    entry.imagePath[PATH_BUFFER - 1] = 0;
    fake::calls.clear();
    // A stale code that no test expects: a query that returned the last error without a call
    // having set it would show.
    SetLastError(0xdeadbeef);
    return QueryDriverEntry(name, &entry);
  }
};

TEST_F(DriverQuery, ReadsStartTypeRunningStateAndImagePathWithOneConfigurationQuery) {
  fake::AddService(kName, std::string("\\??\\") + kPath, SERVICE_AUTO_START).state = SERVICE_RUNNING;
  EXPECT_EQ(0u, Query());
  EXPECT_EQ(static_cast<DWORD>(SERVICE_KERNEL_DRIVER), entry.serviceType);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_AUTO_START), entry.startType);
  EXPECT_EQ(1u, entry.running);
  EXPECT_STREQ(kPath, entry.imagePath);
  // The complete log is compared, so a first call made just to learn the needed size would fail
  // here, as would a handle closed before the status was read.
  EXPECT_EQ(Calls({"OpenServiceA mydrv 0xf01ff", "QueryServiceConfigW mydrv 4096", "QueryServiceStatus mydrv",
                   "CloseServiceHandle mydrv"}),
            fake::calls);
}

// The Windows directory is asked for only when the path is resolved against it, while the
// configuration is at hand.
TEST_F(DriverQuery, AsksForTheWindowsDirectoryOnlyForPathsResolvedAgainstIt) {
  // Differs from the directory the other tests use, so the resolved paths prove that the system
  // was asked.
  fake::system.windowsDirectory = "D:\\WinNT";
  const struct {
    const char* raw;
    const char* cleaned;
    bool asks;
  } cases[] = {
      {"System32\\drivers\\mydrv.sys", "D:\\WinNT\\System32\\drivers\\mydrv.sys", true},
      {"\\SystemRoot\\System32\\drivers\\mydrv.sys", "D:\\WinNT\\System32\\drivers\\mydrv.sys", true},
      {"\\??\\C:\\drivers\\mydrv.sys", "C:\\drivers\\mydrv.sys", false},
      {"\\Device\\HarddiskVolume2\\mydrv.sys", "\\Device\\HarddiskVolume2\\mydrv.sys", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    fake::AddService(kName, c.raw);
    EXPECT_EQ(0u, Query());
    EXPECT_STREQ(c.cleaned, entry.imagePath);
    int asked = fake::CallIndex("GetSystemWindowsDirectoryW");
    EXPECT_EQ(c.asks, asked >= 0);
    if (c.asks) {
      // The directory is fetched between reading the configuration and closing the service handle,
      // because only the configuration tells whether it is needed.
      EXPECT_GT(asked, fake::CallIndex("QueryServiceConfigW"));
      EXPECT_LT(asked, fake::CallIndex("CloseServiceHandle"));
    }
  }
}

// Every failure gives the failing call's code (read before the handle is closed), leaves the entry all zero and empty,
// and leaves nothing open or allocated.
TEST_F(DriverQuery, FailureLeavesNothingHalfReadAndNothingOpen) {
  const struct {
    const char* situation;
    std::function<void()> setUp;
    const char* name;
    DWORD code;
  } cases[] = {
      {"no entry", [] { fake::services.clear(); }, kName, ERROR_SERVICE_DOES_NOT_EXIST},
      {"empty name", [] {}, "", ERROR_INVALID_NAME},
      {"no connection", [] { ScmHandle = nullptr; }, kName, ERROR_INVALID_HANDLE},
      {"configuration over 4096 bytes", [] { fake::FindService(kName)->imagePath = "C:\\" + Repeat('a', 4090); }, kName,
       ERROR_INSUFFICIENT_BUFFER},
      {"configuration refused", [] { fake::FailNext("QueryServiceConfigW", ERROR_ACCESS_DENIED); }, kName,
       ERROR_ACCESS_DENIED},
      {"image path too long once cleaned", [] { fake::FindService(kName)->imagePath = "C:\\" + Repeat('a', 300); },
       kName, ERROR_FILENAME_EXCED_RANGE},
      {"relative image path too long once resolved",
       [] { fake::FindService(kName)->imagePath = "System32\\drivers\\" + Repeat('a', 240); }, kName,
       ERROR_FILENAME_EXCED_RANGE},
      {"Windows directory too long",
       [] {
         fake::system.windowsDirectory = "C:\\" + Repeat('w', 300);
         fake::FindService(kName)->imagePath = "System32\\drivers\\mydrv.sys";
       },
       kName, ERROR_FILENAME_EXCED_RANGE},
  };
  // One case sets the global connection to null, so it is kept here, put back before each case and
  // once more at the end for the fixture.
  SC_HANDLE connection = ScmHandle;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::services.clear();
    fake::system.windowsDirectory = "C:\\windows";
    ScmHandle = connection;
    // Disabled and running, so that the start type and the running flag would both be non-zero if
    // the query filled them in before it failed.
    fake::Service& s = fake::AddService(kName, kPath, SERVICE_DISABLED);
    s.state = SERVICE_RUNNING;
    // Runs after the entry is in place, since several cases alter or remove that entry.
    c.setUp();

    EXPECT_EQ(c.code, Query(c.name));
    EXPECT_EQ(0u, entry.serviceType);
    EXPECT_EQ(0u, entry.startType);
    EXPECT_EQ(0u, entry.running);
    EXPECT_STREQ("", entry.imagePath);
    EXPECT_EQ(0, fake::OpenServiceHandleCount());
    EXPECT_EQ(0, fake::LiveAllocations());
    // No second attempt with a larger buffer, and no status asked for after a failure.
    EXPECT_LE(fake::calls.size(), 6u);
    // The status comes last in a query, so a failure at an earlier step must end it before this
    // call.
    EXPECT_FALSE(fake::Called("QueryServiceStatus"));
  }
  ScmHandle = connection;
}

// Unlike a refused configuration, a refused status does not fail the query. The result is still 0
// and the start type and path are kept, but the driver counts as not running even though it is.
TEST_F(DriverQuery, StatusReadsAsNotRunningWhenItsQueryFails) {
  fake::AddService(kName, kPath).state = SERVICE_RUNNING;
  fake::FailNext("QueryServiceStatus", ERROR_ACCESS_DENIED);
  EXPECT_EQ(0u, Query());
  EXPECT_EQ(0u, entry.running);
  EXPECT_EQ(static_cast<DWORD>(SERVICE_DEMAND_START), entry.startType);
  EXPECT_STREQ(kPath, entry.imagePath);
}

class DriverStatus : public ServiceTest {};

// The status is either a result of the program's own or a Windows error code. Running is tested
// first, so a disabled driver that still runs reads as running. Pending states do not count as
// running: with demand start they read as stopped, and with a disabled entry as disabled.
TEST_F(DriverStatus, CondensesTheQueryIntoOneStatusWithRunningBeforeDisabled) {
  const struct {
    const char* situation;
    bool installed;
    DWORD startType;
    DWORD state;
    DWORD status;
  } cases[] = {
      {"not installed", false, 0, 0, ERROR_SERVICE_DOES_NOT_EXIST},
      {"boot start, stopped", true, SERVICE_BOOT_START, SERVICE_STOPPED, RESULT_INSTALLED_STOPPED},
      {"system start, stopped", true, SERVICE_SYSTEM_START, SERVICE_STOPPED, RESULT_INSTALLED_STOPPED},
      {"automatic start, stopped", true, SERVICE_AUTO_START, SERVICE_STOPPED, RESULT_INSTALLED_STOPPED},
      {"demand start, stopped", true, SERVICE_DEMAND_START, SERVICE_STOPPED, RESULT_INSTALLED_STOPPED},
      {"disabled, stopped", true, SERVICE_DISABLED, SERVICE_STOPPED, ERROR_SERVICE_DISABLED},
      {"demand start, running", true, SERVICE_DEMAND_START, SERVICE_RUNNING, RESULT_RUNNING},
      {"disabled, running", true, SERVICE_DISABLED, SERVICE_RUNNING, RESULT_RUNNING},
      {"demand start, start pending", true, SERVICE_DEMAND_START, SERVICE_START_PENDING, RESULT_INSTALLED_STOPPED},
      {"demand start, stop pending", true, SERVICE_DEMAND_START, SERVICE_STOP_PENDING, RESULT_INSTALLED_STOPPED},
      {"disabled, stop pending", true, SERVICE_DISABLED, SERVICE_STOP_PENDING, ERROR_SERVICE_DISABLED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.situation);
    fake::services.clear();
    if (c.installed) fake::AddService(kName, std::string("\\??\\") + kPath, c.startType).state = c.state;
    DriverEntry entry;
    memset(&entry, 0x77, sizeof entry);
    entry.imagePath[PATH_BUFFER - 1] = 0;
    SetLastError(0xdeadbeef);
    EXPECT_EQ(c.status, QueryDriverStatus(kName, &entry));
    // The path is filled in for every installed driver whatever its status, including the disabled
    // ones, where the status itself is an error code.
    EXPECT_STREQ(c.installed ? kPath : "", entry.imagePath);
  }
}

TEST_F(DriverStatus, WithoutConnectionIsTheInvalidHandleCode) {
  SC_HANDLE connection = ScmHandle;
  ScmHandle = nullptr;
  // A running entry exists, so an answer of "running" or "not installed" would be wrong in a way
  // the test can see. The missing connection must be reported as such.
  fake::AddService(kName, kPath).state = SERVICE_RUNNING;
  DriverEntry entry;
  EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_HANDLE), QueryDriverStatus(kName, &entry));
  ScmHandle = connection;
}

}  // namespace

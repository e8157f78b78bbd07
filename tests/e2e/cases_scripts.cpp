// The README's deploy scripts, run as deployment engines run them: "cmd /c deploy.cmd" in a
// folder that holds Tavrin.exe and the driver, on a window station that nobody sees. Each run is
// judged by its exit code against what the service database and the drivers folder then hold.
#include <windows.h>

#include <string>
#include <vector>

#include "actions.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

// The run script puts the tree's examples/ here. A case runs a copy of each script with its
// own service name in place of "mydrv", so that its entries never meet another case's.
const char kExamples[] = "C:\\examples\\";

// A file the case needs, whole: one that is missing ends the case.
std::string ReadWholeFile(const std::string& path) {
  REQUIRE(FileExists(path), "cannot open %s", path.c_str());
  return ReadFileBytes(path);
}

std::string WithName(std::string text, const std::string& name) {
  for (size_t at = 0; (at = text.find("mydrv", at)) != std::string::npos; at += name.size()) text.replace(at, 5, name);
  return text;
}

std::string SystemDirectory() {
  char dir[MAX_PATH] = "";
  GetSystemDirectoryA(dir, sizeof dir);
  return dir;
}

// Where /m puts a driver that is not installed yet: the probe is 64-bit, so this is the real
// System32 that both builds copy into.
std::string InstalledCopy(const std::string& name) { return SystemDirectory() + "\\drivers\\" + name + ".sys"; }

// Two names of one file: the scripts pass the folder's short form, an entry may hold the long one.
std::string LongPath(const std::string& path) {
  char full[MAX_PATH] = "";
  DWORD length = GetLongPathNameA(path.c_str(), full, sizeof full);
  return length && length < sizeof full ? full : path;
}

bool SamePath(const std::string& a, const std::string& b) {
  return lstrcmpiA(LongPath(a).c_str(), LongPath(b).c_str()) == 0;
}

// A deploy folder as an engine leaves it: Tavrin.exe, the scripts, and the driver as name.sys
// (none when sample is null). The copy in System32\drivers goes again when the case ends.
struct Folder {
  std::string dir, name;
  std::string driver() const { return dir + "\\" + name + ".sys"; }
};

void PutSample(const Folder& folder, const char* sample) {
  std::string from = Options().drivers + "\\" + sample + ".sys";
  REQUIRE(CopyFileA(from.c_str(), folder.driver().c_str(), FALSE), "copy %s failed with %lu", from.c_str(),
          GetLastError());
}

Folder MakeFolder(const std::string& name, const char* sample, const char* dirName = nullptr) {
  Folder folder{PrepareCopy("Tavrin.exe", "Tavrin.ini", dirName).dir, name};
  for (const char* script : {"deploy.cmd", "undeploy.cmd"})
    WriteFileBytes(folder.dir + "\\" + script, WithName(ReadWholeFile(std::string(kExamples) + script), name));
  if (sample) PutSample(folder, sample);
  std::string copy = InstalledCopy(name);
  DeleteFileA(copy.c_str());
  OnCleanup([copy] { DeleteFileA(copy.c_str()); });
  return folder;
}

// The command line of an engine's step: cmd, 64-bit unless asked, in the folder.
Launch ScriptLaunch(const Folder& folder, const char* script, bool cmd32 = false) {
  char windows[MAX_PATH] = "";
  GetWindowsDirectoryA(windows, sizeof windows);
  std::string cmd = std::string(windows) + (cmd32 ? "\\SysWOW64\\cmd.exe" : "\\System32\\cmd.exe");
  return Launch{cmd, std::string("/c ") + script, folder.dir, true};
}

// Runs the script to its end and gives its exit code. Its Tavrin waits for the driver's lock up
// to a minute, so the bound is the suite's doubled.
DWORD RunScript(const Folder& folder, const char* script, bool cmd32 = false) {
  Launch launch = ScriptLaunch(folder, script, cmd32);
  RunPtr run = StartProgramUnseen(launch.exe, launch.args, launch.currentDir);
  return WaitExit(*run, DEFAULT_WAIT_MS * 2);
}

// What a run leaves: the entry running or installed from the copy in System32\drivers (which
// holds the folder's file), no entry at all, or the entry that was there before, as it was.
enum class After { Running, Installed, Gone, Unchanged };

void ExpectAfter(const Folder& folder, After after, const ServiceEntry& before = ServiceEntry()) {
  ServiceEntry entry = ReadService(folder.name);
  std::string copy = InstalledCopy(folder.name), described = DescribeService(folder.name);
  switch (after) {
    case After::Running:
    case After::Installed:
      REQUIRE(entry.exists(), "no entry: %s", described.c_str());
      EXPECT(SamePath(entry.image, copy), "image %s, want %s", entry.image.c_str(), copy.c_str());
      EXPECT_EQ(entry.startType, SERVICE_AUTO_START, "start type");
      EXPECT_EQ(entry.state, after == After::Running ? SERVICE_RUNNING : SERVICE_STOPPED, "state");
      EXPECT(FileExists(copy) && ReadWholeFile(copy) == ReadWholeFile(folder.driver()), "%s is not the folder's driver",
             copy.c_str());
      EXPECT_EQ(ServicesStartingWith(folder.name).size(), 1, "entries of the name");
      break;
    case After::Gone:
      EXPECT(!entry.exists(), "an entry: %s", described.c_str());
      EXPECT(!FileExists(copy), "%s was left", copy.c_str());
      break;
    case After::Unchanged:
      REQUIRE(entry.exists(), "no entry: %s", described.c_str());
      EXPECT_STR(entry.image, before.image, "image");
      EXPECT_EQ(entry.startType, before.startType, "start type");
      EXPECT_EQ(entry.state, before.state, "state");
      EXPECT(!FileExists(copy), "%s was made", copy.c_str());
      break;
  }
}

// ---- deploy.cmd, once, from what the database and the folder hold.

enum class Before { Nothing, ImmutableImage, ImageOfAnotherName, ImageInFolderGone };

struct DeployRow {
  const char* name;
  const char* sample;  // the driver in the folder; null: none
  Before before;
  const char* dirName;  // the folder's own name; null: the case's
  DWORD exitCode;
  After after;
};

const DeployRow kDeployRows[] = {
    {"succeeds", "tavsample", Before::Nothing, nullptr, 0, After::Running},
    {"driver_file_missing", nullptr, Before::Nothing, nullptr, ERROR_FILE_NOT_FOUND, After::Gone},
    {"driver_entry_fails", "tavfail", Before::Nothing, nullptr, ERROR_GEN_FAILURE, After::Installed},
    // The installed image is a file that cannot be written: the copy fails and nothing changes.
    {"copy_fails", "tavsample", Before::ImmutableImage, nullptr, ERROR_ACCESS_DENIED, After::Unchanged},
    {"image_of_another_name", "tavsample", Before::ImageOfAnotherName, nullptr, ERROR_SERVICE_EXISTS, After::Unchanged},
    // An older version's entry, registered from a deploy folder that an engine has deleted since.
    {"image_in_a_folder_gone", "tavsample", Before::ImageInFolderGone, nullptr, ERROR_PATH_NOT_FOUND, After::Unchanged},
    {"folder_with_blanks", "tavsample", Before::Nothing, "scripts deploy folder with blanks", 0, After::Running},
};

// The run script leaves an immutable file here for each architecture (chattr +i), which Wine,
// running as root, reports as access denied.
std::string ImmutableName() { return "tavimm_" + Options().arch; }

std::string ClaimName(const std::string& name) {
  REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
  OnCleanup([name] { RemoveService(name); });
  return name;
}

void RunDeploy(const DeployRow& row) {
  std::string name = row.before == Before::ImmutableImage ? ClaimName(ImmutableName())
                                                          : FreshService((std::string("sc_") + row.name).c_str());
  Folder folder = MakeFolder(name, row.sample, row.dirName);
  if (row.before == Before::ImmutableImage) InstallEntry(name, "C:\\immutable\\" + name + ".sys");
  if (row.before == Before::ImageOfAnotherName)
    InstallEntry(name, CopySampleDriver("tavsample", CaseServiceName("sc_another_name")));
  if (row.before == Before::ImageInFolderGone) InstallEntry(name, "C:\\e2e\\gone\\" + name + ".sys");
  ServiceEntry before = ReadService(name);

  EXPECT_EQ(RunScript(folder, "deploy.cmd"), row.exitCode, "deploy.cmd's exit code");
  ExpectAfter(folder, row.after, before);
}

E2E_TABLE("scripts/deploy", kDeployRows, RunDeploy);

// A folder that nothing can be written into: the run script makes it for each architecture,
// with Tavrin.exe, deploy.cmd and the sample for tavro_<arch>, and makes it immutable.
E2E_CASE("scripts/deploy/read_only_folder") {
  Folder folder{"C:\\immutable\\deploy_" + Options().arch, ClaimName("tavro_" + Options().arch)};
  std::string probe = folder.dir + "\\written.txt";
  HANDLE file = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  REQUIRE(file == INVALID_HANDLE_VALUE && FileExists(folder.driver()),
          "%s is missing or writable: chattr +i did not take", folder.dir.c_str());
  std::string copy = InstalledCopy(folder.name);
  DeleteFileA(copy.c_str());
  OnCleanup([copy] { DeleteFileA(copy.c_str()); });

  EXPECT_EQ(RunScript(folder, "deploy.cmd"), 0, "deploy.cmd's exit code");
  ExpectAfter(folder, After::Running);
}

// ---- A second run after a failed one, once the folder is put right.

struct RetryRow {
  const char* name;
  const char* first;  // the folder's driver at the first run; null: none
  DWORD firstExit;
};

const RetryRow kRetryRows[] = {
    {"after_missing_file", nullptr, ERROR_FILE_NOT_FOUND},
    {"after_failing_driver", "tavfail", ERROR_GEN_FAILURE},
};

void RunRetry(const RetryRow& row) {
  Folder folder = MakeFolder(FreshService((std::string("sc_") + row.name).c_str()), row.first);
  EXPECT_EQ(RunScript(folder, "deploy.cmd"), row.firstExit, "the first run's exit code");
  PutSample(folder, "tavsample");
  EXPECT_EQ(RunScript(folder, "deploy.cmd"), 0, "the second run's exit code");
  ExpectAfter(folder, After::Running);
}

E2E_TABLE("scripts/deploy/retry", kRetryRows, RunRetry);

// ---- Runs at once, as an engine and its retry, or two engines, start them: the driver's lock
// makes them take turns. The first installs and starts the driver. Each later one finds it
// running from a copy of the same bytes, which it leaves in place (a copy onto that loaded image
// would fail), and replaces and starts the entry again: every run succeeds.

struct TogetherRow {
  const char* name;
  int runs;
};

const TogetherRow kTogetherRows[] = {
    {"2", 2},
    {"3", 3},
};

const int kTries = 3;

void RunTogether(const TogetherRow& row) {
  Folder folder = MakeFolder(FreshService((std::string("sc_together") + row.name).c_str()), "tavsample");
  std::vector<Launch> launches(row.runs, ScriptLaunch(folder, "deploy.cmd"));
  for (int t = 1; t <= kTries; ++t) {
    std::vector<RunPtr> runs = StartTogether(launches);
    // Each may wait in turn for all the others.
    for (size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(WaitExit(*runs[i], DEFAULT_WAIT_MS * 2 * row.runs), 0,
                Format("try %d, run %zu: exit code", t, i).c_str());
    ExpectAfter(folder, After::Running);
    REQUIRE(!CaseFailed(), "try %d of %d runs failed", t, row.runs);
    REQUIRE(RemoveService(folder.name), "try %d: cannot clear the entry: %s", t, DescribeService(folder.name).c_str());
    // Each try from the same start: no copy yet. The stopped driver's host may hold it a moment.
    std::string copy = InstalledCopy(folder.name);
    REQUIRE(WaitUntil([&] { return DeleteFileA(copy.c_str()) || !FileExists(copy); }, DEFAULT_WAIT_MS),
            "try %d: %s cannot be deleted (error %lu)", t, copy.c_str(), GetLastError());
  }
}

E2E_TABLE("scripts/deploy/together", kTogetherRows, RunTogether);

// ---- A second deploy while the driver runs: of the same package it succeeds, and the driver
// runs again from its copy; of another driver file it cannot copy over the loaded image (Wine
// answers 32, sharing violation), so it changes nothing and says so.

E2E_CASE("scripts/deploy/again_while_running") {
  Folder folder = MakeFolder(FreshService("sc_again"), "tavsample");
  REQUIRE(RunScript(folder, "deploy.cmd") == 0, "the first deploy failed: %s", DescribeService(folder.name).c_str());
  EXPECT_EQ(RunScript(folder, "deploy.cmd"), 0, "the second deploy's exit code");
  ExpectAfter(folder, After::Running);
}

E2E_CASE("scripts/deploy/other_file_while_running") {
  Folder folder = MakeFolder(FreshService("sc_other_file"), "tavsample");
  REQUIRE(RunScript(folder, "deploy.cmd") == 0, "the first deploy failed: %s", DescribeService(folder.name).c_str());
  std::string copy = InstalledCopy(folder.name), running = ReadWholeFile(copy);
  ServiceEntry before = ReadService(folder.name);
  PutSample(folder, "tavfail");
  REQUIRE(ReadWholeFile(folder.driver()) != running, "the sample drivers are alike");

  EXPECT_EQ(RunScript(folder, "deploy.cmd"), ERROR_SHARING_VIOLATION, "the second deploy's exit code");
  ServiceEntry entry = ReadService(folder.name);
  EXPECT(entry.exists() && SamePath(entry.image, copy) && entry.state == SERVICE_RUNNING &&
             entry.startType == before.startType,
         "the entry was changed: %s", DescribeService(folder.name).c_str());
  EXPECT(ReadWholeFile(copy) == running, "%s no longer holds the running driver", copy.c_str());
  EXPECT_EQ(ServicesStartingWith(folder.name).size(), 1, "entries of the name");
}

// ---- An entry that an older version registered from the deploy folder itself, its driver
// running: /m would copy onto that image, so deploy.cmd cannot move it and must not claim to.
// undeploy.cmd and then deploy.cmd move it.

E2E_CASE("scripts/deploy/entry_left_in_folder_is_moved") {
  Folder folder = MakeFolder(FreshService("sc_left_in_folder"), "tavsample");
  InstallRunning(folder.name, folder.driver(), SERVICE_AUTO_START);
  DWORD exitCode = RunScript(folder, "deploy.cmd");
  ServiceEntry entry = ReadService(folder.name);
  EXPECT(exitCode != 0, "exit 0 over an entry in the folder: %s", DescribeService(folder.name).c_str());
  EXPECT(SamePath(entry.image, folder.driver()) && entry.state == SERVICE_RUNNING, "the entry was changed: %s",
         DescribeService(folder.name).c_str());

  EXPECT_EQ(RunScript(folder, "undeploy.cmd"), 0, "undeploy.cmd's exit code");
  EXPECT_EQ(RunScript(folder, "deploy.cmd"), 0, "deploy.cmd's exit code after it");
  ExpectAfter(folder, After::Running);
}

// ---- The Group Policy startup script, with the case's folder in place of the share: the first
// start deploys, and a start where the driver runs leaves it alone.

E2E_CASE("scripts/startup/deploys_once") {
  Folder folder = MakeFolder(FreshService("sc_startup"), "tavsample");
  std::string script = WithName(ReadWholeFile(std::string(kExamples) + "startup.cmd"), folder.name);
  std::string share = "\\\\server\\deploy\\" + folder.name;
  size_t at = script.find(share);
  REQUIRE(at != std::string::npos, "startup.cmd names no %s", share.c_str());
  WriteFileBytes(folder.dir + "\\startup.cmd", script.replace(at, share.size(), folder.dir));

  EXPECT_EQ(RunScript(folder, "startup.cmd"), 0, "the first start's exit code");
  ExpectAfter(folder, After::Running);
  EXPECT_EQ(RunScript(folder, "startup.cmd"), 0, "the second start's exit code");
  ExpectAfter(folder, After::Running);
}

// ---- undeploy.cmd after a deploy: the entry and the copy go, or, for a driver that cannot stop,
// both stay until the restart and the exit says so.

struct UndeployRow {
  const char* name;
  const char* sample;
  bool cmd32;  // run by a 32-bit cmd, as a 32-bit engine runs it on 64-bit Windows
  DWORD exitCode;
};

const UndeployRow kUndeployRows[] = {
    {"removes", "tavsample", false, 0},
    {"removes_from_32_bit_cmd", "tavsample", true, 0},
    {"driver_without_unload", "tavnounload", false, ERROR_SUCCESS_REBOOT_REQUIRED},
};

void RunUndeploy(const UndeployRow& row) {
  std::string name = CaseServiceName((std::string("sc_un_") + row.name).c_str());
  // Wine keeps a driver without an unload routine loaded until the server ends: its entry is
  // removed at the end without waiting. Its key stays in the registry then, and the next boot of
  // the prefix would start it again, automatic as it is, where nothing can stop it; Windows
  // deletes the key at the restart, and so does the case.
  REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
  OnCleanup([name] {
    RemoveService(name, 0);
    RegDeleteTreeA(HKEY_LOCAL_MACHINE, ("SYSTEM\\CurrentControlSet\\Services\\" + name).c_str());
  });
  Folder folder = MakeFolder(name, row.sample);
  REQUIRE(RunScript(folder, "deploy.cmd") == 0, "deploy.cmd failed: %s", DescribeService(name).c_str());

  EXPECT_EQ(RunScript(folder, "undeploy.cmd", row.cmd32), row.exitCode, "undeploy.cmd's exit code");
  std::string copy = InstalledCopy(name);
  if (row.exitCode == 0) {
    ExpectRemoved(name);
    EXPECT(!FileExists(copy), "%s was left", copy.c_str());
    return;
  }
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.state == SERVICE_RUNNING, "not the running entry: %s", DescribeService(name).c_str());
  EXPECT_EQ(MarkedForDeletion(name), 1, "marked for deletion");
  EXPECT(FileExists(copy), "%s was deleted under the running driver", copy.c_str());
}

E2E_TABLE("scripts/undeploy", kUndeployRows, RunUndeploy);

// After the restart that a 3010 asked for, the entry is gone and only the copy is left: a second
// undeploy.cmd deletes it and succeeds.
E2E_CASE("scripts/undeploy/after_the_restart") {
  Folder folder = MakeFolder(FreshService("sc_un_restarted"), "tavsample");
  std::string copy = InstalledCopy(folder.name);
  REQUIRE(CopyFileA(folder.driver().c_str(), copy.c_str(), FALSE), "copy to %s failed with %lu", copy.c_str(),
          GetLastError());
  EXPECT_EQ(RunScript(folder, "undeploy.cmd"), 0, "undeploy.cmd's exit code");
  ExpectAfter(folder, After::Gone);
}

}  // namespace

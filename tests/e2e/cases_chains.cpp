// The unattended chains as a user meets them: started by switches or by a stored line, hidden
// all along when they succeed, a box for each failure, the dialog left open where a chain
// stops, and what the service database, the files and the settings file hold afterwards.
#include <windows.h>

#include <string>
#include <vector>

#include "actions.h"
#include "opening.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

// The next box of the run: its text, icon and owner; dismissed afterwards.
void ExpectBox(Run& run, const std::string& text, BoxIconKind icon, bool ownedByDialog) {
  HWND box = WaitBox(run);
  EXPECT_STR(BoxText(box), text, "box text");
  BoxIconKind shown = BoxIcon(box);
  EXPECT(shown == icon, "icon is %s, want %s", IconName(shown), IconName(icon));
  HWND owner = Owner(box), dialog = FindDialog(run);
  if (ownedByDialog)
    EXPECT(owner && owner == dialog, "the box is owned by %p, want the dialog %p", (void*)owner, (void*)dialog);
  else
    EXPECT(!owner, "the box has an owner window %p", (void*)owner);
  DismissBox(box);
}

std::string InstalledText(const std::string& name) { return "The driver \"" + name + "\" was successfully installed"; }
std::string RemovedText(const std::string& name) { return "The driver \"" + name + "\" was successfully removed"; }

// The entry that a successful install chain leaves: running, automatic start, the given image.
void ExpectInstalled(const std::string& name, const std::string& image, DWORD state) {
  WaitServiceState(name, state);
  ServiceEntry entry = ReadService(name);
  REQUIRE(entry.exists(), "%s is not installed (error %lu)", name.c_str(), entry.error);
  EXPECT_EQ(entry.type, SERVICE_KERNEL_DRIVER, "service type");
  EXPECT_EQ(entry.startType, SERVICE_AUTO_START, "start type");
  EXPECT_STR(entry.image, image, "image path");
  EXPECT_STR(entry.display, name, "display name");
  EXPECT(entry.state == state, "state is %s, want %s", StateName(entry.state), StateName(state));
}

// Only Close remembers the path: a chain that ends by itself writes nothing there.
void ExpectNoRecent(const ProgramCopy& copy) {
  std::string recent;
  EXPECT(!ReadSetting(copy.ini, "Recent", "filename", &recent), "Recent/filename written: %s", recent.c_str());
}

std::string SystemDirectory() {
  char dir[MAX_PATH] = "";
  GetSystemDirectoryA(dir, sizeof dir);  // the probe is 64-bit: the real system32
  return dir;
}

// ---- The install chain, every step succeeding.

struct InstallRow {
  const char* name;
  const char* switches;  // before the path
  bool confirm;          // one success box, owned by the dialog
  bool move;             // the driver is copied into system32\drivers first
};

const InstallRow kInstallRows[] = {
    {"plain", "/i", false, false},
    {"silent", "/i /s", false, false},
    {"confirm", "/i /c", true, false},
    {"move", "/i /m", false, true},
    // Install wins over uninstall: the driver ends up running.
    {"with_uninstall", "/u /i", false, false},
};

void RunInstall(const InstallRow& row) {
  Opening o = PrepareCase(std::string("chi_") + row.name);
  std::string copied = SystemDirectory() + "\\drivers\\" + o.name + ".sys";
  std::string redirected = "C:\\windows\\syswow64\\drivers\\" + o.name + ".sys";
  if (row.move) {
    OnCleanup([name = o.name, copied, redirected] {
      RemoveService(name);
      DeleteFileA(copied.c_str());
      DeleteFileA(redirected.c_str());
    });
  }

  o.Start(std::string(row.switches) + " " + o.path);
  if (row.confirm) {
    WaitBox(*o.run);
    // The success it confirms has happened by the time it stands.
    EXPECT(WaitServiceState(o.name, SERVICE_RUNNING) == SERVICE_RUNNING, "box up before the start: %s",
           DescribeService(o.name).c_str());
    ExpectBox(*o.run, InstalledText(o.name), BoxIconKind::Information, true);
  }
  ExpectEndsUnseen(*o.run);

  ExpectInstalled(o.name, row.move ? copied : o.path, SERVICE_RUNNING);
  if (row.move) {
    EXPECT(FileExists(copied), "no copy at %s", copied.c_str());
    EXPECT(FileExists(o.path), "the source %s is gone: copied, not moved", o.path.c_str());
    // A 32-bit program's copy must not land in the redirected folder.
    EXPECT(!FileExists(redirected), "a copy landed in %s", redirected.c_str());
  }
  ExpectNoRecent(o.copy);
}

E2E_TABLE("chains/install", kInstallRows, RunInstall);

// ---- /i over an entry of the same name with another start type and image: stopped and
// removed first, then created anew with automatic start and the new image.

struct ReplaceRow {
  const char* name;
  bool oldRunning;
};

const ReplaceRow kReplaceRows[] = {
    {"stopped_entry", false},
    {"running_entry", true},
};

void RunReplace(const ReplaceRow& row) {
  Opening o = PrepareCase(row.oldRunning ? "chr_running" : "chr_stopped");
  // The old image: the same base name in another directory.
  std::string oldDir = o.copy.dir + "\\old", oldPath = oldDir + "\\" + o.name + ".sys";
  MakeDirectories(oldDir);
  REQUIRE(CopyFileA(o.path.c_str(), oldPath.c_str(), FALSE), "cannot copy the old image (%lu)", GetLastError());
  InstallEntry(o.name, oldPath, SERVICE_DEMAND_START);
  if (row.oldRunning) StartEntry(o.name);

  o.Start("/i " + o.path);
  ExpectEndsUnseen(*o.run);
  ExpectInstalled(o.name, o.path, SERVICE_RUNNING);
}

E2E_TABLE("chains/install_replaces", kReplaceRows, RunReplace);

// ---- The uninstall chain on an installed, running driver.

struct UninstallRow {
  const char* name;
  const char* switches;
  bool confirm;
};

const UninstallRow kUninstallRows[] = {
    {"plain", "/u", false},
    {"silent", "/u /s", false},
    {"confirm", "/u /c", true},
};

void RunUninstall(const UninstallRow& row) {
  Opening o = PrepareCase(std::string("chu_") + row.name);
  InstallRunning(o.name, o.path);

  o.Start(std::string(row.switches) + " " + o.path);
  if (row.confirm) {
    WaitBox(*o.run);
    EXPECT(!ReadService(o.name).exists() || ReadService(o.name).state != SERVICE_RUNNING, "box up before the stop: %s",
           DescribeService(o.name).c_str());
    ExpectBox(*o.run, RemovedText(o.name), BoxIconKind::Information, true);
  }
  ExpectEndsUnseen(*o.run);
  ExpectRemoved(o.name);
  EXPECT(FileExists(o.path), "the driver file %s is gone", o.path.c_str());
  ExpectNoRecent(o.copy);
}

E2E_TABLE("chains/uninstall", kUninstallRows, RunUninstall);

// ---- Chains with a failing step, each started from a runonce line, so that the end value
// shows in whether the line is still there.

enum class Sample { Fail, Stopped };  // a driver that cannot start; an installed, stopped one
enum class After {
  StaysOpen,      // the failure stops the chain; the user closes the dialog
  RemovePressed,  // the failure stops the chain; the user presses Remove, which ends it
  EndsFailed,     // the chain runs on and ends with 0
  EndsSucceeded,  // the chain runs on and ends with 1
};

struct FailRow {
  const char* name;
  Sample sample;
  const char* switches;
  const char* box;  // the failure's box, after "<command> '<name>'"
  After after;
};

// 31 (ERROR_GEN_FAILURE) has no text of its own: the fallback with the code in hexadecimal.
const char kStartFailed[] = "Start '%s': An unexpected error occured (1f)";
const char kStopFailed[] = "Stop '%s': Driver (or service) hasn't been started";

const FailRow kFailRows[] = {
    {"start_fails", Sample::Fail, "/i", kStartFailed, After::StaysOpen},
    {"start_fails_silent", Sample::Fail, "/i /s", kStartFailed, After::EndsFailed},
    {"start_fails_confirm", Sample::Fail, "/i /c", kStartFailed, After::EndsFailed},
    {"stop_fails_then_remove_pressed", Sample::Stopped, "/u", kStopFailed, After::RemovePressed},
    {"stop_fails_silent", Sample::Stopped, "/u /s", kStopFailed, After::EndsSucceeded},
};

void RunFail(const FailRow& row) {
  Opening o = PrepareCase(std::string("chf_") + row.name, row.sample == Sample::Fail ? "tavfail" : "tavsample");
  if (row.sample == Sample::Stopped) InstallEntry(o.name, o.path, SERVICE_DEMAND_START);
  std::string line = std::string(row.switches) + " " + o.path;
  WriteSetting(o.copy.ini, "AutoRun", "runonce", line.c_str());

  o.Start("");
  // Reported while the dialog is hidden: no owner, whatever the switches.
  ExpectBox(*o.run, Format(row.box, o.name.c_str()), BoxIconKind::Error, false);

  bool stopped = row.after == After::StaysOpen || row.after == After::RemovePressed;
  if (stopped) {
    // Shown by the failure's report; settled, so whatever that step would do next has been done.
    HWND dialog = WaitDialog(*o.run, true);
    // Stays open: nothing further happens by itself.
    EXPECT(!HasExited(*o.run), "the run ended by itself");
    EXPECT(IsWindowVisible(dialog), "the dialog went away");
    if (HWND other = FindBox(*o.run)) Fail(__FILE__, __LINE__, "another box: " + Quote(BoxText(other)));
    EXPECT_STR(ReadControl(dialog, IDC_PATH), o.path, "path box");
    // The failure went to the box; nothing has reached the status line.
    EXPECT_STR(ReadControl(dialog, IDC_STATUS), "", "status line");
    if (row.sample == Sample::Fail) {
      ExpectInstalled(o.name, o.path, SERVICE_STOPPED);
      // The install itself succeeded, which fixes the startup choice.
      EXPECT_STR(RadiosEnabled(dialog), "disabled", "startup radios after the install");
    } else {
      EXPECT(ReadService(o.name).exists(), "the stop's failure removed the driver");
    }

    if (row.after == After::StaysOpen) {
      CloseDialog(dialog);
      EXPECT_EQ(WaitExit(*o.run), 0, "exit code");
      std::string recent;
      EXPECT(ReadSetting(o.copy.ini, "Recent", "filename", &recent) && recent == o.path,
             "Recent/filename after Close is %s", Quote(recent).c_str());
    } else {
      // The uninstall switch still holds: a successful Remove ends the run with 1.
      ClickButton(dialog, IDC_REMOVE);
      Watched seen = WatchRun(*o.run, AtDialog::Ignore);
      EXPECT(seen.ended, "the run did not end after Remove");
      for (const std::string& text : seen.boxes) Fail(__FILE__, __LINE__, "unexpected box " + Quote(text));
      if (seen.ended) EXPECT_EQ(WaitExit(*o.run), 0, "exit code");
      ExpectRemoved(o.name);
      ExpectNoRecent(o.copy);
    }
  } else {
    ExpectEndsUnseen(*o.run);
    if (row.sample == Sample::Fail)
      ExpectInstalled(o.name, o.path, SERVICE_STOPPED);
    else
      ExpectRemoved(o.name);
    ExpectNoRecent(o.copy);
  }

  // End value 1 deletes the one-shot line; 0 leaves it for the next start.
  std::string kept;
  bool present = ReadSetting(o.copy.ini, "AutoRun", "runonce", &kept);
  if (row.after == After::EndsFailed) {
    EXPECT(present, "runonce was deleted after a failed chain");
    EXPECT_STR(kept, line, "runonce afterwards");
  } else {
    EXPECT(!present, "runonce kept: %s", Quote(kept).c_str());
  }
}

E2E_TABLE("chains/failing", kFailRows, RunFail);

// ---- Stored lines that drive a chain.

E2E_CASE("chains/stored_line/runonce_installs_and_is_deleted") {
  Opening o = PrepareCase("chs_runonce");
  WriteSetting(o.copy.ini, "AutoRun", "runonce", ("/i /s " + o.path).c_str());

  o.Start("");
  ExpectEndsUnseen(*o.run);
  ExpectInstalled(o.name, o.path, SERVICE_RUNNING);
  std::string kept;
  EXPECT(!ReadSetting(o.copy.ini, "AutoRun", "runonce", &kept), "runonce kept: %s", Quote(kept).c_str());
}

// The stored line names no path: the chain works on the remembered one. run is never deleted.
E2E_CASE("chains/stored_line/run_uninstalls_recent_path_and_stays") {
  Opening o = PrepareCase("chs_run");
  InstallRunning(o.name, o.path);
  WriteSetting(o.copy.ini, "AutoRun", "run", "/u /s");
  WriteSetting(o.copy.ini, "Recent", "filename", o.path.c_str());

  o.Start("");
  ExpectEndsUnseen(*o.run);
  ExpectRemoved(o.name);
  std::string value;
  EXPECT(ReadSetting(o.copy.ini, "AutoRun", "run", &value) && value == "/u /s", "run afterwards: %s",
         Quote(value).c_str());
  EXPECT(ReadSetting(o.copy.ini, "Recent", "filename", &value) && value == o.path, "Recent/filename afterwards: %s",
         Quote(value).c_str());
}

}  // namespace

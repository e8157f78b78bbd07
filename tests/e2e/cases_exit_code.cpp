// The exit code that deployment engines read: with "/e" the run's outcome, on the desktop a
// person sees and on a window station that nobody sees, each checked against what the service
// database then holds. Without "/e" the code stays 0.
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

const DWORD kEndsWithinMs = 15000;

enum class Desk { Seen, Unseen };
enum class Before { Nothing, Installed, Running };

struct ExitRow {
  const char* name;
  const char* sample;    // the driver file: "tavsample", "tavfail" or "tavnounload"
  Before before;         // the entry the run meets
  const char* switches;  // ahead of the driver's path
  DWORD exitCode;
  DWORD stateAfter;  // the entry's state afterwards; 0: no entry left, or one marked for deletion
};

// clang-format off
const ExitRow kExitRows[] = {
    {"i_s_e_succeeds", "tavsample", Before::Nothing, "/i /s /e", 0, SERVICE_RUNNING},
    {"i_s_succeeds_without_e", "tavsample", Before::Nothing, "/i /s", 0, SERVICE_RUNNING},
    {"i_s_e_start_fails", "tavfail", Before::Nothing, "/i /s /e", 31, SERVICE_STOPPED},
    {"i_s_start_fails_without_e", "tavfail", Before::Nothing, "/i /s", 0, SERVICE_STOPPED},
    {"u_s_e_succeeds", "tavsample", Before::Running, "/u /s /e", 0, 0},
    {"u_s_e_not_installed", "tavsample", Before::Nothing, "/u /s /e", ERROR_SERVICE_DOES_NOT_EXIST, 0},
};
// clang-format on

// Starts the run, dismisses every box where a person sees it, and gives the exit code once the
// run has ended by itself.
DWORD RunToItsEnd(const std::string& exe, const std::string& args, Desk desk, std::vector<std::string>* boxes) {
  RunPtr run = desk == Desk::Seen ? StartProgram(exe, args) : StartProgramUnseen(exe, args);
  if (desk == Desk::Seen) {
    Watched seen = WatchRun(*run, AtDialog::Stop);
    REQUIRE(seen.ended, "the run did not end by itself");
    EXPECT(!seen.dialogShown, "the dialog came onto the screen");
    if (boxes) *boxes = seen.boxes;
  } else {
    REQUIRE(EndsWithin(*run, kEndsWithinMs), "still running after %lu ms", kEndsWithinMs);
    EXPECT(!FindBox(*run) && !FindDialog(*run), "a window of the run reached the visible desktop");
  }
  return WaitExit(*run);
}

void ExpectState(const std::string& name, DWORD state) {
  ServiceEntry entry = ReadService(name);
  if (state == 0) {
    EXPECT(!entry.exists() || MarkedForDeletion(name) == 1, "the entry stays: %s", DescribeService(name).c_str());
    return;
  }
  EXPECT(entry.exists() && entry.state == state, "the entry: %s", DescribeService(name).c_str());
}

void RunExit(const ExitRow& row, Desk desk) {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService((std::string("ex_") + row.name).c_str());
  std::string path = CopySampleDriver(row.sample, name);
  if (row.before == Before::Installed) InstallEntry(name, path);
  if (row.before == Before::Running) InstallRunning(name, path);
  EXPECT_EQ(RunToItsEnd(copy.exe, std::string(row.switches) + " " + path, desk, nullptr), row.exitCode, "exit code");
  ExpectState(name, row.stateAfter);
}

void RunExitSeen(const ExitRow& row) { RunExit(row, Desk::Seen); }
void RunExitUnseen(const ExitRow& row) { RunExit(row, Desk::Unseen); }

E2E_TABLE("exit_code/seen", kExitRows, RunExitSeen);
E2E_TABLE("exit_code/unseen", kExitRows, RunExitUnseen);

// A driver without an unload routine: Wine accepts its stop and it runs on, so the removal only
// marks its entry, which goes at the next restart: success, restart needed. Wine keeps such a
// driver loaded until the prefix's server ends, so the entry is not waited for afterwards.
E2E_CASE("exit_code/u_s_e_no_unload_needs_a_restart") {
  ProgramCopy copy = PrepareCopy();
  std::string name = CaseServiceName("ex_nounload");
  REQUIRE(RemoveService(name), "a leftover entry cannot be removed: %s", DescribeService(name).c_str());
  OnCleanup([name] { RemoveService(name, 0); });
  std::string path = CopySampleDriver("tavnounload", name);
  InstallRunning(name, path);
  EXPECT_EQ(RunToItsEnd(copy.exe, "/u /s /e " + path, Desk::Unseen, nullptr), ERROR_SUCCESS_REBOOT_REQUIRED,
            "exit code");
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.state == SERVICE_RUNNING, "the driver: %s", DescribeService(name).c_str());
  EXPECT_EQ(MarkedForDeletion(name), 1, "marked for deletion");
}

// The usage text makes no claim: 0, with "/e" ahead of it or not.
E2E_CASE("exit_code/e_usage_is_zero") {
  ProgramCopy copy = PrepareCopy();
  std::vector<std::string> boxes;
  EXPECT_EQ(RunToItsEnd(copy.exe, "/e /?", Desk::Seen, &boxes), 0, "exit code");
  EXPECT(boxes.size() == 1 && boxes[0].find("\t/e\tend with the outcome as exit code") != std::string::npos,
         "the usage box: %s", boxes.empty() ? "none" : Quote(boxes[0]).c_str());
  EXPECT_EQ(RunToItsEnd(copy.exe, "/e /?", Desk::Unseen, nullptr), 0, "exit code where nobody sees");
}

// Nor does an interactive start that no chain started, which a person closes.
E2E_CASE("exit_code/e_interactive_is_zero") {
  Opening o = PrepareCase("ex_interactive");
  HWND dialog = o.Open("/e " + o.path);
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*o.run), 0, "exit code");
}

// A failure that stopped the chain leaves the dialog to a person; closing it ends the run with
// that failure's code.
E2E_CASE("exit_code/i_e_stopped_chain_closed_by_a_person") {
  Opening o = PrepareCase("ex_stopped", "tavfail");
  o.Start("/i /e " + o.path);
  HWND box = WaitBox(*o.run);
  EXPECT_STR(BoxText(box), "Start '" + o.name + "': An unexpected error occured (1f)", "box text");
  DismissBox(box);
  HWND dialog = WaitDialog(*o.run, true);
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*o.run), 31, "exit code");
}

// ---- A Win32 service under the driver's name: the install chain ends at Install (1073) and
// never starts it; the service keeps its state as well as its settings.

DWORD CreateWin32Service(const std::string& name, const std::string& image) {
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) return GetLastError();
  SC_HANDLE service = CreateServiceA(manager, name.c_str(), name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                                     SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL, image.c_str(), nullptr, nullptr,
                                     nullptr, nullptr, nullptr);
  DWORD error = service ? 0 : GetLastError();
  if (service) CloseServiceHandle(service);
  CloseServiceHandle(manager);
  return error;
}

void RunWin32Service(Desk desk) {
  REQUIRE(ListenToDebugOutput(), "no debug monitor (error %lu)", GetLastError());
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService(desk == Desk::Seen ? "ex_win32" : "ex_win32_un");
  std::string path = CopySampleDriver("tavsample", name);
  // A real service program, which a start would run: the Print Spooler's.
  const std::string image = "C:\\windows\\system32\\spoolsv.exe";
  REQUIRE(FileExists(image), "%s is missing", image.c_str());
  DWORD created = CreateWin32Service(name, image);
  REQUIRE(created == 0, "no service entry: error %lu", created);

  RunPtr run = desk == Desk::Seen ? StartProgram(copy.exe, "/i /s /e " + path)
                                  : StartProgramUnseen(copy.exe, "/i /s /e " + path);
  std::vector<std::string> boxes;
  if (desk == Desk::Seen) {
    Watched seen = WatchRun(*run, AtDialog::Stop);
    REQUIRE(seen.ended, "the run did not end by itself");
    boxes = seen.boxes;
  } else {
    REQUIRE(EndsWithin(*run, kEndsWithinMs), "still running after %lu ms", kEndsWithinMs);
  }
  EXPECT_EQ(WaitExit(*run), ERROR_SERVICE_EXISTS, "exit code");
  const std::string report = "Install '" + name + "': Driver (or service) already exists";
  if (desk == Desk::Seen)
    EXPECT(boxes.size() == 1 && boxes[0] == report, "boxes: %zu, first %s", boxes.size(),
           boxes.empty() ? "none" : Quote(boxes[0]).c_str());
  std::vector<std::string> lines;
  WaitUntil([&] { return (lines = DebugLines(*run)).size() >= 1; }, DEFAULT_WAIT_MS);
  EXPECT(lines.size() == 1 && lines[0] == "Tavrin: " + report, "debugger lines: %zu, last %s", lines.size(),
         lines.empty() ? "none" : Quote(lines.back()).c_str());

  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.type == SERVICE_WIN32_OWN_PROCESS && entry.state == SERVICE_STOPPED &&
             entry.startType == SERVICE_DEMAND_START && entry.image == image,
         "the service: %s, type %lu", DescribeService(name).c_str(), entry.type);
}

E2E_CASE("exit_code/seen/i_s_e_win32_service_not_started") { RunWin32Service(Desk::Seen); }
E2E_CASE("exit_code/unseen/i_s_e_win32_service_not_started") { RunWin32Service(Desk::Unseen); }

// ---- The debugger lines of the runs that had none: a line from the settings file, a dialog
// that waits for a person.

E2E_CASE("exit_code/debugger/stored_line_and_dialog_only") {
  REQUIRE(ListenToDebugOutput(), "no debug monitor (error %lu)", GetLastError());
  Opening o = PrepareCase("ex_dbg_dialog");
  WriteSetting(o.copy.ini, "AutoRun", "runonce", o.path.c_str());
  HWND dialog = o.Open("");
  std::vector<std::string> lines;
  WaitUntil([&] { return (lines = DebugLines(*o.run)).size() >= 3; }, DEFAULT_WAIT_MS);
  const std::vector<std::string> expected = {"Tavrin: command line from the settings file: " + o.path,
                                             "Tavrin: Driver (or service) is not installed",
                                             "Tavrin: no /i or /u: the dialog waits for a person"};
  EXPECT_EQ(lines.size(), expected.size(), "debugger lines");
  for (size_t i = 0; i < lines.size() && i < expected.size(); ++i)
    EXPECT_STR(lines[i], expected[i], Format("debugger line %zu", i).c_str());
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*o.run), 0, "exit code");
}

}  // namespace

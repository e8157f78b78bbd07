// The dialog's commands as a user gives them: the four buttons under each startup choice, the
// radios, Enter, the browse dialog and Close with what it remembers for the next start.
#include <windows.h>

#include <string>

#include "../shared/dialog_controls.h"
#include "actions.h"
#include "opening.h"
#include "program_texts.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

enum { OPEN_FILE_NAME_BOX = 0x47C };

// Waits for the status line to read text, the visible outcome of the last step of what was
// clicked (a chain's later steps are posted), then for the rest of that step: the radios and
// buttons it sets after its report are read only once it has finished.
void ExpectStatus(HWND dialog, const std::string& text) {
  std::string shown;
  WaitUntil([&] { return (shown = ReadControl(dialog, IDC_STATUS)) == text; }, DEFAULT_WAIT_MS);
  EXPECT_STR(shown, text, "status line");
  Settle(dialog);
}

// A visible dialog never raises a box for an outcome.
void ExpectNoBox(const Run& run) {
  if (HWND box = FindBox(run)) Fail(__FILE__, __LINE__, "unexpected box " + Quote(BoxText(box)));
}

void ExpectRadios(HWND dialog, bool enabled) {
  EXPECT_STR(RadiosEnabled(dialog), enabled ? "enabled" : "disabled", "startup radios");
}

// The default radio is the checked one, and no other.
void ExpectDefaultRadio(HWND dialog) { EXPECT_STR(CheckedRadio(dialog), controls::kRadios[0].label, "checked radio"); }

void ExpectStartStop(HWND dialog, bool enabled) {
  EXPECT(IsControlEnabled(dialog, IDC_START) == enabled, "Start is %s", enabled ? "disabled" : "enabled");
  EXPECT(IsControlEnabled(dialog, IDC_STOP) == enabled, "Stop is %s", enabled ? "disabled" : "enabled");
}

void ExpectEntry(const std::string& name, const std::string& image, DWORD startType, DWORD state) {
  WaitServiceState(name, state);
  ServiceEntry entry = ReadService(name);
  REQUIRE(entry.exists(), "%s is not installed (error %lu)", name.c_str(), entry.error);
  EXPECT_STR(entry.image, image, "image path");
  EXPECT(entry.startType == startType, "start type is %s, want %s", StartTypeName(entry.startType),
         StartTypeName(startType));
  EXPECT(entry.state == state, "state is %s, want %s", StateName(entry.state), StateName(state));
}

// Closes with the Close button; the run ends with 0.
void CloseAndEnd(Run& run, HWND dialog) {
  ClickButton(dialog, IDCANCEL);
  EXPECT_EQ(WaitExit(run), 0, "exit code");
}

std::string Recent(const ProgramCopy& copy) {
  std::string value;
  if (!ReadSetting(copy.ini, "Recent", "filename", &value)) return "(absent)";
  return value;
}

// ---- The four buttons with manual startup: each shows its outcome in the status line.

E2E_CASE("commands/buttons/manual_startup") {
  Opening o = PrepareCase("cmd_manual");
  HWND dialog = o.Open(o.path);
  ExpectStatus(dialog, kNotInstalled);
  ExpectDefaultRadio(dialog);
  ExpectRadios(dialog, true);

  ClickButton(dialog, IDC_INSTALL);
  ExpectStatus(dialog, "Install: Operation was successful");
  ExpectEntry(o.name, o.path, SERVICE_DEMAND_START, SERVICE_STOPPED);
  ExpectRadios(dialog, false);  // the choice is fixed once installed

  ClickButton(dialog, IDC_START);
  ExpectStatus(dialog, "Start: Operation was successful");
  ExpectEntry(o.name, o.path, SERVICE_DEMAND_START, SERVICE_RUNNING);

  ClickButton(dialog, IDC_STOP);
  ExpectStatus(dialog, "Stop: Operation was successful");
  ExpectEntry(o.name, o.path, SERVICE_DEMAND_START, SERVICE_STOPPED);

  ClickButton(dialog, IDC_REMOVE);
  ExpectStatus(dialog, "Remove: Operation was successful");
  ExpectRemoved(o.name);
  ExpectRadios(dialog, true);

  ExpectNoBox(*o.run);
  EXPECT(IsWindowVisible(dialog), "the dialog went away");
  CloseAndEnd(*o.run, dialog);
}

// ---- Automatic startup: Start and Stop are off, Install starts, Remove stops first.

E2E_CASE("commands/buttons/automatic_startup") {
  Opening o = PrepareCase("cmd_auto");
  HWND dialog = o.Open(o.path);
  ExpectStatus(dialog, kNotInstalled);

  ClickButton(dialog, IDC_AUTOMATIC);
  ExpectStartStop(dialog, false);
  EXPECT_STR(CheckedRadio(dialog), controls::Radio(IDC_AUTOMATIC)->label, "checked radio");

  // The Install step posts a Start although its button is disabled; its report comes last.
  ClickButton(dialog, IDC_INSTALL);
  ExpectStatus(dialog, "Start: Operation was successful");
  ExpectEntry(o.name, o.path, SERVICE_AUTO_START, SERVICE_RUNNING);
  ExpectRadios(dialog, false);
  ExpectStartStop(dialog, false);
  EXPECT(IsWindowVisible(dialog) && !HasExited(*o.run), "the dialog ended after the interactive install");

  // Running: without the stop first the entry would stay, marked for deletion.
  ClickButton(dialog, IDC_REMOVE);
  ExpectStatus(dialog, "Remove: Operation was successful");
  ExpectRemoved(o.name);
  ExpectRadios(dialog, true);

  ClickButton(dialog, IDC_MANUAL);
  ExpectStartStop(dialog, true);

  ExpectNoBox(*o.run);
  CloseAndEnd(*o.run, dialog);
}

// ---- A driver without an unload routine: its stop is accepted, it keeps running, and a
// second stop is refused. Wine keeps such a driver loaded until the run's server ends, so its
// entry is marked for deletion at the end and not waited for.

E2E_CASE("commands/buttons/stop_without_unload") {
  ProgramCopy copy = PrepareCopy();
  std::string name = CaseServiceName("cmd_nounload");
  REQUIRE(RemoveService(name), "a leftover entry cannot be removed: %s", DescribeService(name).c_str());
  OnCleanup([name] { RemoveService(name, 0); });
  std::string path = CopySampleDriver("tavnounload", name);
  RunPtr run = StartProgram(copy.exe, path);
  HWND dialog = WaitDialog(*run, true);

  ClickButton(dialog, IDC_INSTALL);
  ExpectStatus(dialog, "Install: Operation was successful");
  ClickButton(dialog, IDC_START);
  ExpectStatus(dialog, "Start: Operation was successful");
  ExpectEntry(name, path, SERVICE_DEMAND_START, SERVICE_RUNNING);

  ClickButton(dialog, IDC_STOP);
  ExpectStatus(dialog, "Stop: Operation was successful");
  // The stop has been answered by the time it is reported: the state it left is the one to see.
  EXPECT(ReadService(name).state == SERVICE_RUNNING, "the driver did not keep running: %s",
         DescribeService(name).c_str());

  // Enter shows the state the driver really is in.
  PressKey(dialog, IDC_PATH, VK_RETURN);
  ExpectStatus(dialog, kRunning);

  ClickButton(dialog, IDC_STOP);
  ExpectStatus(dialog, "Stop: Service can't accept control");

  ExpectNoBox(*run);
  CloseAndEnd(*run, dialog);
}

// ---- Enter in the path box.

// After typing a path, Enter shows that driver's state and sets the radios by it.
E2E_CASE("commands/enter/shows_typed_driver") {
  Opening o = PrepareCase("cmd_enter_run");
  InstallRunning(o.name, o.path);
  std::string absent = FreshService("cmd_enter_none");
  std::string absentPath = CopySampleDriver("tavsample", absent);
  HWND dialog = o.Open("");
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), "", "status line before any path");

  TypeText(dialog, IDC_PATH, o.path);
  PressKey(dialog, IDC_PATH, VK_RETURN);
  ExpectStatus(dialog, kRunning);
  ExpectRadios(dialog, false);

  TypeText(dialog, IDC_PATH, absentPath);
  PressKey(dialog, IDC_PATH, VK_RETURN);
  ExpectStatus(dialog, kNotInstalled);
  ExpectRadios(dialog, true);

  ExpectNoBox(*o.run);
  CloseAndEnd(*o.run, dialog);
  EXPECT_STR(Recent(o.copy), absentPath, "Recent/filename");
}

// With an empty box Enter changes nothing: the state shown stays, and so do the radios.
E2E_CASE("commands/enter/empty_box_changes_nothing") {
  Opening o = PrepareCase("cmd_enter_empty");
  InstallRunning(o.name, o.path);
  HWND dialog = o.Open(o.path);
  ExpectStatus(dialog, kRunning);
  ExpectRadios(dialog, false);

  TypeText(dialog, IDC_PATH, "");
  PressKey(dialog, IDC_PATH, VK_RETURN);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), kRunning, "status line");
  ExpectRadios(dialog, false);
  ExpectNoBox(*o.run);
  EXPECT(!HasExited(*o.run), "Enter ended the run");

  CloseAndEnd(*o.run, dialog);
}

// ---- The browse button and its open-file dialog.

// The dialog starts on a running driver, so that a refresh would show in the status line and
// in the radios.
struct BrowseStart {
  RunPtr run;
  HWND dialog = nullptr;
  HWND open = nullptr;
};

BrowseStart OpenBrowse(const ProgramCopy& copy, const std::string& path) {
  BrowseStart s;
  s.run = StartProgram(copy.exe, path);
  s.dialog = WaitDialog(*s.run, true);
  ExpectStatus(s.dialog, kRunning);
  ExpectRadios(s.dialog, false);
  ClickButton(s.dialog, IDC_BROWSE);
  s.open = WaitWindowCaptioned(*s.run, "Open");
  EXPECT(Owner(s.open) == s.dialog, "the open-file dialog is owned by %p, not by the dialog %p", (void*)Owner(s.open),
         (void*)s.dialog);
  return s;
}

// Returns once the open-file dialog is gone and the dialog has finished the browse command.
void CloseOpen(BrowseStart& s, int button) {
  ClickButton(s.open, button);
  REQUIRE(WaitUntil([&] { return !IsWindow(s.open); }, DEFAULT_WAIT_MS), "the open-file dialog stays");
  Settle(s.dialog);
}

E2E_CASE("commands/browse/cancel_changes_nothing") {
  Opening o = PrepareCase("cmd_browse_cancel");
  InstallRunning(o.name, o.path);
  BrowseStart s = OpenBrowse(o.copy, o.path);
  // A name typed and then cancelled must not reach the program.
  TypeText(s.open, OPEN_FILE_NAME_BOX, "C:\\e2e\\elsewhere.sys");
  CloseOpen(s, IDCANCEL);

  // The box, status line and radios after the browse call has returned.
  EXPECT_STR(ReadControl(s.dialog, IDC_PATH), o.path, "path box");
  EXPECT_STR(ReadControl(s.dialog, IDC_STATUS), kRunning, "status line");
  ExpectRadios(s.dialog, false);
  ExpectDefaultRadio(s.dialog);
  ExpectNoBox(*s.run);
  CloseAndEnd(*s.run, s.dialog);
}

// A file picked by its full path: the box shows it and the status line that driver's state.
E2E_CASE("commands/browse/pick_shows_driver") {
  Opening o = PrepareCase("cmd_browse_run");
  InstallRunning(o.name, o.path);
  std::string picked = FreshService("cmd_browse_pick");
  std::string pickedPath = CopySampleDriver("tavsample", picked);
  BrowseStart s = OpenBrowse(o.copy, o.path);
  TypeText(s.open, OPEN_FILE_NAME_BOX, pickedPath);
  CloseOpen(s, IDOK);

  EXPECT_STR(ReadControl(s.dialog, IDC_PATH), pickedPath, "path box");
  EXPECT_STR(ReadControl(s.dialog, IDC_STATUS), kNotInstalled, "status line");
  ExpectRadios(s.dialog, true);
  ExpectNoBox(*s.run);
  CloseAndEnd(*s.run, s.dialog);
  EXPECT_STR(Recent(o.copy), pickedPath, "Recent/filename");
}

// ---- Close and the remembered path.

// A typed path is remembered at Close and fills the box at the next start.
E2E_CASE("commands/close/remembers_typed_path") {
  Opening o = PrepareCase("cmd_close_typed");
  {
    HWND dialog = o.Open("");
    TypeText(dialog, IDC_PATH, o.path);
    CloseAndEnd(*o.run, dialog);
  }
  EXPECT_STR(Recent(o.copy), o.path, "Recent/filename after Close");

  HWND dialog = o.Open("");
  EXPECT_STR(ReadControl(dialog, IDC_PATH), o.path, "path box at the next start");
  ExpectStatus(dialog, kNotInstalled);
  CloseAndEnd(*o.run, dialog);
}

// An empty box at Close leaves the remembered path alone; Escape closes as the button does.
E2E_CASE("commands/close/empty_box_keeps_remembered_path") {
  ProgramCopy copy = PrepareCopy();
  const std::string remembered = "C:\\e2e\\remembered\\kept.sys";
  WriteSetting(copy.ini, "Recent", "filename", remembered.c_str());
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  EXPECT_STR(ReadControl(dialog, IDC_PATH), remembered, "path box");
  TypeText(dialog, IDC_PATH, "");
  PressKey(dialog, IDC_PATH, VK_ESCAPE);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT_STR(Recent(copy), remembered, "Recent/filename");
}

}  // namespace

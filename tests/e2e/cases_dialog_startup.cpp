// The dialog as start-up leaves it: shown or hidden, the path it holds, the driver's state in
// the status line, the startup radios; the driver file copied into place under /m, and the
// box of a copy that failed; the chain that start-up begins when two chains are asked for.
#include <windows.h>

#include <fstream>
#include <iterator>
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

// ---- Small pieces the cases share.

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void CopyFileOrEnd(const std::string& from, const std::string& to) {
  SetLastError(0xdeadbeef);
  BOOL copied = CopyFileA(from.c_str(), to.c_str(), FALSE);
  DWORD error = GetLastError();
  REQUIRE(copied, "copy %s to %s failed with %lu", from.c_str(), to.c_str(), error);
}

std::string SampleImage(const char* sample) { return Options().drivers + "\\" + sample + ".sys"; }

// This 64-bit process sees the real system32; the program's x86 build sees it as SysWOW64
// unless it switches redirection off.
std::string SystemDriversFile(const std::string& name) {
  char dir[MAX_PATH] = "";
  GetSystemDirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\drivers\\" + name + ".sys";
}

std::string Wow64DriversFile(const std::string& name) {
  char dir[MAX_PATH] = "";
  GetSystemWow64DirectoryA(dir, sizeof dir);
  return std::string(dir) + "\\drivers\\" + name + ".sys";
}

// The drivers-directory files a move of this name may write: none before the case, none after.
void ClaimDriversFiles(const std::string& name) {
  std::string files[] = {SystemDriversFile(name), Wow64DriversFile(name)};
  for (const std::string& file : files) {
    DeleteFileA(file.c_str());
    REQUIRE(!FileExists(file), "a leftover %s cannot be removed", file.c_str());
    OnCleanup([file] { DeleteFileA(file.c_str()); });
  }
}

// The entry a case sets up before the program starts.
enum class Entry { None, Stopped, Disabled, Running, RunningDisabled };

void SetUpEntry(const std::string& name, const std::string& image, Entry entry) {
  if (entry == Entry::None) return;
  // Automatic start for a running driver: the dialog's "Manual startup" must not follow it.
  DWORD startType = entry == Entry::Disabled  ? SERVICE_DISABLED
                    : entry == Entry::Running ? SERVICE_AUTO_START
                                              : SERVICE_DEMAND_START;
  InstallEntry(name, image, startType);
  if (entry == Entry::Running || entry == Entry::RunningDisabled) StartEntry(name);
  if (entry == Entry::RunningDisabled) ChangeStartType(name, SERVICE_DISABLED);
}

// What the visible dialog shows once start-up is over: start-up runs inside the dialog's
// creation, and the settled dialog has finished it.
void ExpectDialog(HWND dialog, const std::string& path, const std::string& status, bool radiosEnabled) {
  Settle(dialog);
  EXPECT(IsWindowVisible(dialog), "the dialog is hidden");
  EXPECT_STR(ReadControl(dialog, IDC_PATH), path, "path box");
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), status, "status line");
  EXPECT_STR(CheckedRadio(dialog), controls::kRadios[0].label, "checked radio");
  EXPECT_STR(RadiosEnabled(dialog), radiosEnabled ? "enabled" : "disabled", "startup radios");
  for (int id : {IDC_START, IDC_STOP}) EXPECT(IsControlEnabled(dialog, id), "button %d is disabled", id);
}

void CloseAndExpectExit(Run& run, HWND dialog) {
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(run), 0, "exit code");
}

// Start-up only looks: the entry is as the case left it.
void ExpectEntryUnchanged(const std::string& name, const ServiceEntry& before) {
  ServiceEntry after = ReadService(name);
  EXPECT_EQ(after.error, before.error, "entry's read-back");
  EXPECT_EQ(after.state, before.state, "entry's state");
  EXPECT_EQ(after.startType, before.startType, "entry's start type");
  EXPECT_STR(after.image, before.image, "entry's image path");
}

// ---- Interactive starts: the state of the driver named on the command line or remembered.

enum class PathFrom {
  Nowhere,  // no path and no settings file
  CommandLine,
  Remembered,            // [Recent] filename, the command line empty
  CommandLineOverMemory  // both: the remembered one names another, not installed driver
};

struct StateRow {
  const char* name;
  Entry entry;
  PathFrom from;
  const char* status;
  bool radiosEnabled;  // the start type can be chosen only for a driver not yet installed
};

const StateRow kStateRows[] = {
    {"no_path_no_settings", Entry::None, PathFrom::Nowhere, "", true},
    {"not_installed", Entry::None, PathFrom::CommandLine, kNotInstalled, true},
    {"running", Entry::Running, PathFrom::CommandLine, kRunning, false},
    // Running is looked at before the start type.
    {"running_and_disabled", Entry::RunningDisabled, PathFrom::CommandLine, kRunning, false},
    {"installed_stopped", Entry::Stopped, PathFrom::CommandLine, kStopped, false},
    {"disabled", Entry::Disabled, PathFrom::CommandLine, kDisabled, false},
    {"remembered_path", Entry::Stopped, PathFrom::Remembered, kStopped, false},
    {"command_line_wins_over_remembered", Entry::Stopped, PathFrom::CommandLineOverMemory, kStopped, false},
};

void RunState(const StateRow& row) {
  Opening o = PrepareCase(std::string("ds_") + row.name);
  SetUpEntry(o.name, o.path, row.entry);
  ServiceEntry before = ReadService(o.name);

  std::string args, shownPath = o.path;
  switch (row.from) {
    case PathFrom::Nowhere:
      shownPath.clear();
      break;
    case PathFrom::CommandLine:
      args = o.path;
      break;
    case PathFrom::Remembered:
      WriteSetting(o.copy.ini, "Recent", "filename", o.path.c_str());
      break;
    case PathFrom::CommandLineOverMemory: {
      std::string other = FreshService("ds_remembered_other");
      WriteSetting(o.copy.ini, "Recent", "filename", (o.copy.dir + "\\" + other + ".sys").c_str());
      args = o.path;
      break;
    }
  }

  HWND dialog = o.Open(args);
  ExpectDialog(dialog, shownPath, row.status, row.radiosEnabled);
  EXPECT(!FindBox(*o.run), "a box is up");
  std::string picture = Options().arch + "_" + CurrentCase();
  for (char& c : picture)
    if (c == '/') c = '_';
  Screenshot(picture, dialog);
  CloseAndExpectExit(*o.run, dialog);
  ExpectEntryUnchanged(o.name, before);
}

E2E_TABLE("dialog_startup/state", kStateRows, RunState);

// ---- /m alone: an interactive start that first copies the driver into place.

enum class Place {
  DriversDirectory,      // not installed: the system's drivers directory under the service name
  DriversDirectoryCase,  // the file already there, named with other letter case: no copy
  InstalledImage,        // installed elsewhere: over the image file its entry names
  InstalledNativeImage,  // the same, the entry naming it as \??\C:\...
};

struct MoveRow {
  const char* name;
  Place place;
};

const MoveRow kMoveRows[] = {
    {"into_drivers_directory", Place::DriversDirectory},
    {"same_path_other_letter_case", Place::DriversDirectoryCase},
    {"over_installed_image", Place::InstalledImage},
    {"over_installed_native_image", Place::InstalledNativeImage},
};

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

void RunMove(const MoveRow& row) {
  Opening o = PrepareCase(std::string("ds_") + row.name);
  std::string source = o.path;  // as the command line names it
  ClaimDriversFiles(o.name);
  std::string newBytes = FileBytes(source), oldBytes = FileBytes(SampleImage("tavfail"));
  REQUIRE(!newBytes.empty() && newBytes != oldBytes, "the sample drivers are missing or alike");

  std::string destination = SystemDriversFile(o.name), shownPath = destination, status = kNotInstalled;
  bool radiosEnabled = true;
  switch (row.place) {
    case Place::DriversDirectory:
      break;
    case Place::DriversDirectoryCase: {
      CopyFileOrEnd(source, destination);
      // The directories in capitals, the name as it is: the same service, another spelling.
      size_t cut = destination.rfind('\\') + 1;
      source = UpperAscii(destination.substr(0, cut)) + destination.substr(cut);
      REQUIRE(source != destination, "no letter to fold in %s", destination.c_str());
      shownPath = source;  // no copy, so the box keeps the command line's spelling
      break;
    }
    case Place::InstalledImage:
    case Place::InstalledNativeImage: {
      std::string oldDir = o.copy.dir + "\\old";
      MakeDirectories(oldDir);
      destination = shownPath = oldDir + "\\" + o.name + ".sys";
      CopyFileOrEnd(SampleImage("tavfail"), destination);
      std::string image = row.place == Place::InstalledNativeImage ? "\\??\\" + destination : destination;
      InstallEntry(o.name, image, SERVICE_DEMAND_START);
      status = kStopped;
      radiosEnabled = false;
      break;
    }
  }
  ServiceEntry before = ReadService(o.name);

  HWND dialog = o.Open("/m " + source);
  // The status line tells the state found before the copy.
  ExpectDialog(dialog, shownPath, status, radiosEnabled);
  EXPECT(!FindBox(*o.run), "a box is up");
  CloseAndExpectExit(*o.run, dialog);

  EXPECT(FileBytes(destination) == newBytes, "%s does not hold the new driver", destination.c_str());
  if (row.place == Place::InstalledImage || row.place == Place::InstalledNativeImage)
    EXPECT(!FileExists(SystemDriversFile(o.name)), "a copy went into the drivers directory as well");
  // The x86 build copies past WOW64 redirection, into the directory the system loads from.
  EXPECT(!FileExists(Wow64DriversFile(o.name)), "a copy landed in %s", Wow64DriversFile(o.name).c_str());
  ExpectEntryUnchanged(o.name, before);
}

E2E_TABLE("dialog_startup/move", kMoveRows, RunMove);

// ---- /m with /s and a copy that fails: the error box while the dialog is hidden.

enum class CopyFault {
  SourceMissing,         // not installed, no directory at the source path
  DestinationDirectory,  // installed with an image path that is a directory
  ImageRunning,          // installed and running: its image file is in use
};

struct FailRow {
  const char* name;
  CopyFault fault;
  const char* switches;
  const char* message;  // after "Install '<name>': "
  bool uninstallChain;  // /u: the chain still starts, stops and removes the driver, ends the run
};

const FailRow kFailRows[] = {
    {"source_directory_missing", CopyFault::SourceMissing, "/m /s", "Path not found", false},
    {"destination_is_directory", CopyFault::DestinationDirectory, "/m /s", "Access denied", false},
    {"image_of_running_driver", CopyFault::ImageRunning, "/m /s", "Sharing violation (cannot copy file)", false},
    {"image_of_running_driver_then_uninstall", CopyFault::ImageRunning, "/m /s /u",
     "Sharing violation (cannot copy file)", true},
};

void RunFailedMove(const FailRow& row) {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService((std::string("ds_") + row.name).c_str());
  ClaimDriversFiles(name);
  std::string source = copy.dir + "\\new\\" + name + ".sys", destination;
  MakeDirectories(copy.dir + "\\new");
  if (row.fault != CopyFault::SourceMissing) CopyFileOrEnd(SampleImage("tavfail"), source);
  switch (row.fault) {
    case CopyFault::SourceMissing:
      source = copy.dir + "\\missing\\" + name + ".sys";
      destination = SystemDriversFile(name);
      break;
    case CopyFault::DestinationDirectory:
      destination = copy.dir + "\\image\\" + name + ".sys";
      MakeDirectories(destination);
      SetUpEntry(name, destination, Entry::Stopped);
      break;
    case CopyFault::ImageRunning:
      destination = CopySampleDriver("tavsample", name);
      SetUpEntry(name, destination, Entry::Running);
      break;
  }
  std::string destinationBytes = FileBytes(destination);
  ServiceEntry before = ReadService(name);

  RunPtr run = StartProgram(copy.exe, std::string(row.switches) + " " + source);
  HWND box = WaitBox(*run);
  EXPECT_STR(BoxText(box), "Install '" + name + "': " + row.message, "box text");
  BoxIconKind icon = BoxIcon(box);
  EXPECT(icon == BoxIconKind::Error, "icon is %s, want error", IconName(icon));
  EXPECT(!Owner(box), "the box has an owner window");
  HWND dialog = FindDialog(*run);
  REQUIRE(dialog, "no dialog behind the box");
  EXPECT(!IsWindowVisible(dialog), "the dialog is visible while the box is up");
  DismissBox(box);

  if (row.uninstallChain) {
    // Hidden to the end: the chain runs after the box, and its steps succeed.
    ExpectEndsUnseen(*run);
    EXPECT_EQ(ReadService(name).error, ERROR_SERVICE_DOES_NOT_EXIST, "the entry after the chain");
  } else {
    // /s keeps the dialog hidden after the box; with no chain posted, the modal loop shows it.
    // Nothing went to the status line: the report was the box.
    dialog = WaitDialog(*run, true);
    ExpectDialog(dialog, source, "", true);
    EXPECT(!FindBox(*run), "a second box is up");
    CloseAndExpectExit(*run, dialog);
    ExpectEntryUnchanged(name, before);
  }
  EXPECT(FileBytes(destination) == destinationBytes, "%s changed", destination.c_str());
  if (row.fault == CopyFault::SourceMissing) EXPECT(!FileExists(destination), "%s appeared", destination.c_str());
}

E2E_TABLE("dialog_startup/move_fails", kFailRows, RunFailedMove);

// ---- /s or /c alone: hidden at start-up, no chain, so the modal loop shows the dialog, with
// neither the driver's state nor the radios set by it.

struct QuietRow {
  const char* name;
  const char* switches;
};

const QuietRow kQuietRows[] = {
    {"silent_alone", "/s"},
    {"confirm_alone", "/c"},
};

void RunQuiet(const QuietRow& row) {
  Opening o = PrepareCase(std::string("ds_") + row.name);
  SetUpEntry(o.name, o.path, Entry::Stopped);
  ServiceEntry before = ReadService(o.name);

  HWND dialog = o.Open(std::string(row.switches) + " " + o.path);
  // Installed, yet the radios keep the template's enabled state: no state was shown.
  ExpectDialog(dialog, o.path, "", true);
  EXPECT(!FindBox(*o.run), "a box is up");
  CloseAndExpectExit(*o.run, dialog);
  ExpectEntryUnchanged(o.name, before);
}

E2E_TABLE("dialog_startup/unattended_no_chain", kQuietRows, RunQuiet);

// ---- /i with /u: only the install chain runs, over the installed driver, and ends the run.

E2E_CASE("dialog_startup/install_wins_over_uninstall") {
  Opening o = PrepareCase("ds_install_wins");
  SetUpEntry(o.name, o.path, Entry::Stopped);

  o.Start("/i /u /s " + o.path);
  // A Stop after the chain's Start, or before its Install, fails (a box) or leaves the driver
  // removed.
  ExpectEndsUnseen(*o.run);

  ServiceEntry entry = ReadService(o.name);
  REQUIRE(entry.exists(), "the driver is not installed (%lu)", entry.error);
  EXPECT_EQ(entry.state, SERVICE_RUNNING, "state");
  EXPECT_EQ(entry.startType, SERVICE_AUTO_START, "start type");
  EXPECT_STR(entry.image, o.path, "image path");
}

}  // namespace

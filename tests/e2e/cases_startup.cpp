// Start-up as a user meets it before any dialog: the usage box, the settings file that a copy
// of the program reads, and driver paths that do not fit.
#include <windows.h>

#include <string>

#include "actions.h"
#include "program_texts.h"
#include "suite.h"

using namespace e2e;

namespace {

const char kUsageText[] =
    "Usage: TAVRIN [options] [driver filename]\n\n"
    "Options:\n"
    "\t/i\tinstall and start a driver\n"
    "\t/u\tstop and remove a driver\n"
    "\t/c\tconfirm operation (on success)\n"
    "\t/s\tno message boxes on error\n"
    "\t/m\tmove driver to installation directory\n"
    "\t/e\tend with the outcome as exit code";

// After a box that ends the run: no dialog may come up, and the process ends with 0.
void ExpectEndWithoutDialog(Run& run) {
  HWND dialog = nullptr;
  WaitUntil([&] { return (dialog = FindDialog(run)) != nullptr || HasExited(run); }, DEFAULT_WAIT_MS);
  EXPECT(!dialog, "the dialog came up after the box");
  EXPECT_EQ(WaitExit(run), 0, "exit code");
}

// The one box of a run that ends before the dialog: its text and icon, unowned.
void ExpectOnlyBox(Run& run, const char* text, BoxIconKind icon) {
  HWND box = WaitBox(run);
  EXPECT_STR(BoxText(box), text, "box text");
  BoxIconKind shown = BoxIcon(box);
  EXPECT(shown == icon, "icon is %s, want %s", IconName(shown), IconName(icon));
  EXPECT(!Owner(box), "the box has an owner window");
  EXPECT(!FindDialog(run), "the dialog exists while the box is up");
  DismissBox(box);
  ExpectEndWithoutDialog(run);
}

// When the run shows no box first, the interactive dialog must come up, and with start-up over
// no box either; closing it ends the run.
void ExpectDialogNotBox(Run& run) {
  StartupOutcome outcome = WaitStartup(run);
  if (outcome == StartupOutcome::Box) {
    Fail(__FILE__, __LINE__, "unexpected box: " + Quote(BoxText(FindBox(run))));
    return;
  }
  EXPECT(outcome == StartupOutcome::Dialog, "start-up ended in %s, want the dialog", OutcomeName(outcome));
  if (outcome != StartupOutcome::Dialog) return;
  HWND dialog = WaitDialog(run, true);
  if (HWND box = FindBox(run)) Fail(__FILE__, __LINE__, "unexpected box: " + Quote(BoxText(box)));
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(run), 0, "exit code");
}

// ---- The usage box, from the real command line or a stored one.

struct UsageRow {
  const char* name;
  const char* args;
  const char* runonce;  // stored in the settings file when not null
};

const UsageRow kUsageRows[] = {
    {"slash_question", "/?", nullptr},
    {"dash_question", "-?", nullptr},
    // Switches and a path before it are parsed, but the run ends at the box.
    {"after_switches_and_path", "/i /s C:\\e2e\\none.sys /?", nullptr},
    {"stored_runonce", "", "/?"},
    // The stored line replaces the real one whole.
    {"stored_runonce_wins_over_real_line", "C:\\e2e\\none.sys", "-?"},
};

void RunUsage(const UsageRow& row) {
  ProgramCopy copy = PrepareCopy();
  if (row.runonce) WriteSetting(copy.ini, "AutoRun", "runonce", row.runonce);
  RunPtr run = StartProgram(copy.exe, row.args);
  ExpectOnlyBox(*run, kUsageText, BoxIconKind::Information);
  // A run that ended at the usage box leaves the one-shot line for the next start.
  std::string kept;
  if (row.runonce) {
    EXPECT(ReadSetting(copy.ini, "AutoRun", "runonce", &kept), "runonce was deleted");
    EXPECT_STR(kept, row.runonce, "runonce afterwards");
  }
}

E2E_TABLE("startup/usage_box", kUsageRows, RunUsage);

// ---- Which settings file a copy of the program reads: its own path with ".ini" in place of
// everything from the last dot. The copy sits in a directory with dots of its own.

struct SettingsRow {
  const char* name;
  const char* exeName;
  const char* iniNames[3];  // each gets runonce=line
  std::string line;
  bool usageBox;  // true: the stored line was read and showed the usage box
  const char* args = "";
};

const std::string kLongDriver = "C:\\" + std::string(256, 'a');  // 259 characters

const SettingsRow kSettingsRows[] = {
    {"plain_name", "Tavrin.exe", {"Tavrin.ini"}, "/?", true},
    {"two_dots_reads_from_last_dot", "Tavrin.new.exe", {"Tavrin.new.ini"}, "/?", true},
    // Files a wrong rule would pick: from the first dot of the name, or ".ini" appended.
    {"two_dots_ignores_other_names", "Tavrin.new.exe", {"Tavrin.ini", "Tavrin.new.exe.ini"}, "/?", false},
    // A stored line of up to 259 characters is read whole: "/?" at its end is seen. A longer one
    // is refused (the safety cases).
    {"stored_line_within_259", "Tavrin.exe", {"Tavrin.ini"}, kLongDriver.substr(0, 250) + " /?", true},
    // A stored line replaces the real one whole: the real "/?" is never parsed.
    {"stored_line_replaces_real_one", "Tavrin.exe", {"Tavrin.ini"}, "C:\\e2e\\none.sys", false, "/?"},
};

void RunSettings(const SettingsRow& row) {
  std::string dirName = "settings_" + std::string(row.name) + ".d";
  ProgramCopy copy = PrepareCopy(row.exeName, row.iniNames[0], dirName.c_str());
  const std::string& line = row.line;
  for (const char* ini : row.iniNames)
    if (ini) WriteSetting(copy.dir + "\\" + ini, "AutoRun", "runonce", line.c_str());
  // The name a first-dot-of-the-path rule would give lies beside the directory.
  std::string firstDot = copy.dir.substr(0, copy.dir.find('.')) + ".ini";
  if (!row.usageBox) {
    WriteSetting(firstDot, "AutoRun", "runonce", line.c_str());
    OnCleanup([firstDot] { DeleteFileA(firstDot.c_str()); });
  }

  RunPtr run = StartProgram(copy.exe, row.args);
  if (row.usageBox)
    ExpectOnlyBox(*run, kUsageText, BoxIconKind::Information);
  else
    ExpectDialogNotBox(*run);
}

E2E_TABLE("startup/settings_file", kSettingsRows, RunSettings);

// ---- Driver paths longer than 259 characters: refused in an error box before any dialog.

// A directory under base whose full path has exactly length characters.
std::string DirectoryOfLength(const std::string& base, size_t length) {
  std::string dir = base;
  char part = 'a';
  while (dir.size() < length) {
    size_t room = length - dir.size() - 1;  // after the backslash
    if (room > 60) room = 60;
    if (length - dir.size() - 1 - room == 1) --room;  // never leave room for only a backslash
    dir += "\\" + std::string(room, part++);
  }
  MakeDirectories(dir);
  return dir;
}

struct LongPathRow {
  const char* name;
  size_t currentDirLength;  // 0: the executable's directory
  size_t tokenLength;       // of the path token; an absolute one when currentDirLength is 0
  bool tooLong;
};

const LongPathRow kLongPathRows[] = {
    {"absolute_260", 0, 260, true},
    {"absolute_259_fits", 0, 259, false},
    {"absolute_600", 0, 600, true},
    // A relative token is joined to the current directory with a backslash.
    {"relative_composed_260", 200, 59, true},
    {"relative_composed_259_fits", 200, 58, false},
};

void RunLongPath(const LongPathRow& row) {
  ProgramCopy copy = PrepareCopy();
  std::string token, cwd;
  if (row.currentDirLength) {
    cwd = DirectoryOfLength(copy.dir, row.currentDirLength);
    token = std::string(row.tokenLength - 4, 'd') + ".sys";
  } else {
    token = "C:\\" + std::string(row.tokenLength - 7, 'd') + ".sys";
  }
  RunPtr run = StartProgram(copy.exe, token, cwd);
  if (row.tooLong)
    ExpectOnlyBox(*run, kPathTooLong, BoxIconKind::Error);
  else
    ExpectDialogNotBox(*run);
}

E2E_TABLE("startup/path_too_long", kLongPathRows, RunLongPath);

}  // namespace

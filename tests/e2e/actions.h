// What a user (or a tester at the machine) does with Tavrin, as functions: put a copy of the
// program somewhere with its own settings file, start it, wait for its dialog or a message
// box, read what they show, click, and see how the process ends.
//
// Everything here works from a second process. Under Wine that decides a few things:
// control texts are read with WM_GETTEXT sent to the control (GetWindowTextA does not cross
// processes), a click that may open a box is posted (a sent one would return only when the
// box is gone), and a box is read only once it is visible (its caption is set during its own
// start-up).
//
// One rule for waiting: every action returns only once the program has handled it. A posted
// click, key or OK is followed by Settle, and a dismissed box is gone before the call returns,
// so the next look finds what the action left, not something on its way. What an action sets
// off in further posted steps (a chain) is waited for by its last visible outcome, then
// Settle again, and only then is the rest of the state read. Reads fail the case loudly when
// the window has gone. Every wait polls a condition up to a timeout; a timeout ends the case.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e {

// An upper bound only: nothing waits this long when the program does what it should. Generous,
// since a CI machine may give the suite two busy cores.
enum : DWORD { DEFAULT_WAIT_MS = 30000 };

// A copy of the executable under test in a directory of its own, so that its settings file
// (the same path with ".ini") belongs to one case alone.
struct ProgramCopy {
  std::string dir;  // C:\e2e\<arch>\<case>
  std::string exe;  // dir\<exe name>
  std::string ini;  // the settings file that this copy reads
};

// Empties (or creates) the case's directory and copies the executable under test into it as
// exeName; iniName is the settings file the case expects that copy to read. The directory
// name defaults to the running case's name.
ProgramCopy PrepareCopy(const char* exeName = "Tavrin.exe", const char* iniName = "Tavrin.ini",
                        const char* dirName = nullptr);

// The settings file, through the same profile functions that the program uses.
void WriteSetting(const std::string& ini, const char* section, const char* key, const char* value);
// Gives the key's value; false when the key is not there (an empty value is there).
bool ReadSetting(const std::string& ini, const char* section, const char* key, std::string* value);

// Directories and files for a case.
void MakeDirectories(const std::string& path);
void RemoveTree(const std::string& path);

// One run of the program. Killed, after a screenshot if it still shows a window, when the
// case ends with it still running.
struct Run {
  PROCESS_INFORMATION process{};
  std::string commandLine;
  // The debugger lines heard before this run began: Wine gives an ended process's id to a new
  // one, so lines of that id from before are not this run's.
  size_t firstDebugLine = 0;
  ~Run();
};
typedef std::shared_ptr<Run> RunPtr;

// Starts exe with the command tail args (the tail exactly as given, after "exe "), in
// currentDir (default: the executable's directory). A start that Wine fails with 1359 (the new
// process could not map its shared memory) is tried once more.
RunPtr StartProgram(const std::string& exe, const std::string& args, const std::string& currentDir = "");

// The same on a window station and desktop that nobody can see (made once by the probe, without
// WSF_VISIBLE), as deployment engines start programs. Nothing it shows can reach this desktop,
// nor anything that its children (inheriting that desktop) show.
RunPtr StartProgramUnseen(const std::string& exe, const std::string& args, const std::string& currentDir = "");
// The windows that the run has on the unseen desktop, visible or not, by caption and class.
std::vector<std::string> WindowsOnUnseenDesktop(const Run& run);
// Waits for the run to end by itself within ms; false when it did not.
bool EndsWithin(Run& run, DWORD ms);

// The debugger output of the programs the probe starts, as a debug monitor reads it (the
// DBWIN_BUFFER protocol): started once, it collects lines from then on.
bool ListenToDebugOutput();
// Every line the process with this id wrote since the listener started, in order.
std::vector<std::string> DebugLines(const Run& run);

// Runs started at one moment, as engines or retries on one machine start them: each is created
// suspended, then all are let go together. Each launch is an executable and its command tail.
struct Launch {
  std::string exe, args;
  std::string currentDir = "";  // default: the executable's directory
  bool unseen = false;          // on the desktop of StartProgramUnseen
};
std::vector<RunPtr> StartTogether(const std::vector<Launch>& launches);

// Top-level windows of the run. Boxes and the dialog are both of the dialog class "#32770".
HWND FindBox(const Run& run);     // a visible box captioned "Tavrin"
HWND FindDialog(const Run& run);  // the dialog "TAVRIN", shown or not
HWND WaitBox(const Run& run, DWORD ms = DEFAULT_WAIT_MS);
// With visible, also settled: a dialog that a report has just shown has finished that report.
HWND WaitDialog(const Run& run, bool visible, DWORD ms = DEFAULT_WAIT_MS);

// Returns once the program's dialog has finished the message it is handling and every message
// posted to it before this call (a click, a key, a chain step posted by a step already seen).
// A message box or the open-file dialog up in the dialog's thread runs its own loop, which also
// handles them: Settle then returns with that window still up. Returns at once when the dialog
// is gone or the process has ended. window is any window of the program.
void Settle(HWND window);

// What the program does first: show a box, create its dialog, or end.
enum class StartupOutcome { Box, Dialog, Exited, Timeout };
StartupOutcome WaitStartup(const Run& run, DWORD ms = DEFAULT_WAIT_MS);
const char* OutcomeName(StartupOutcome outcome);

// Reading what a window shows. Each ends the case, naming the control, when the window has
// gone or does not answer: a read never passes off a vanished window as an empty text.
std::string WindowText(HWND window, const char* what = "window");
std::string BoxText(HWND box);  // the message, static 0xFFFF
std::string ReadControl(HWND dialog, int id);
bool IsControlEnabled(HWND dialog, int id);
bool IsControlVisible(HWND dialog, int id);
bool IsChecked(HWND dialog, int id);
// The startup radios of the tests' one list (tests/shared/dialog_controls.h) as the dialog shows
// them: "enabled" when every one is, "disabled" when none is, else "mixed"; and the label of the
// checked one, "" for none, "several" for more.
std::string RadiosEnabled(HWND dialog);
std::string CheckedRadio(HWND dialog);
HWND Owner(HWND window);

// The box's icon (static 1088), told apart by its pixels on the screen.
enum class BoxIconKind { None, Information, Error, Warning, Question, Unknown };
BoxIconKind BoxIcon(HWND box);
const char* IconName(BoxIconKind kind);

// Acting. Clicks are posted, so that a box that follows does not hold the call, and settled.
// OK on a box: returns once the box is gone and the program has settled after it.
void DismissBox(HWND box);
// A click on a button of the dialog or of any other window of the program (the open-file
// dialog); settled.
void ClickButton(HWND window, int id);
void TypeText(HWND dialog, int id, const std::string& text);  // WM_SETTEXT into an edit box
// The Close command (2), posted; the run ends, so the caller waits for its exit.
void CloseDialog(HWND dialog);

// Waits for the process to end and gives its exit code; a timeout ends the case.
DWORD WaitExit(Run& run, DWORD ms = DEFAULT_WAIT_MS);
bool HasExited(const Run& run);
void Kill(Run& run);

// Asks the runner's wrapper to take a screenshot (build/screenshots/<name>.png), cropped to
// the window when one is given, and waits until it is there. Does nothing without --shots.
bool Screenshot(const std::string& name, HWND cropTo = nullptr);

// Polls cond every few milliseconds until it holds or ms have passed; returns whether it held.
template <typename Cond>
bool WaitUntil(Cond cond, DWORD ms) {
  DWORD start = GetTickCount();
  for (;;) {
    if (cond()) return true;
    if (GetTickCount() - start >= ms) return false;
    Sleep(5);
  }
}

bool FileExists(const std::string& path);

// What a run showed from now until it ended. Every box is recorded and dismissed (so that a
// box that should not be there cannot hold the run), then the watch goes on.
enum class AtDialog {
  Stop,    // the dialog came onto the screen: stop watching (an unattended run should not)
  Ignore,  // the dialog is up already and stays up until the run ends
  Close,   // note its status line, close it, watch the run end
};
struct Watched {
  bool ended = false;
  bool dialogShown = false;
  std::string statusLine;  // with AtDialog::Close: what the dialog showed when it came up
  std::vector<std::string> boxes;
};
Watched WatchRun(Run& run, AtDialog atDialog, DWORD ms = DEFAULT_WAIT_MS);

// What each of several runs showed until all had ended: every box of any run is recorded and
// dismissed as soon as it stands, so that no run waits on a box while others wait on it. A run
// whose dialog comes onto the screen is no longer watched. Gives one Watched per run, in order.
std::vector<Watched> WatchRuns(const std::vector<RunPtr>& runs, DWORD ms = DEFAULT_WAIT_MS);

// A run that should go on to its end from here without showing anything: no box, no dialog,
// exit code 0. Each failure names what was seen.
void ExpectEndsUnseen(Run& run);

// Other top-level dialogs of the run by caption, such as the open-file dialog ("Open").
HWND FindWindowCaptioned(const Run& run, const char* caption);  // visible only
HWND WaitWindowCaptioned(const Run& run, const char* caption, DWORD ms = DEFAULT_WAIT_MS);

// A key pressed while the control has the focus: posted, so that the dialog's own loop turns
// it into a command (Enter into 1, Escape into 2) as it does for the keyboard; settled.
void PressKey(HWND dialog, int id, UINT key);

}  // namespace e2e

// ---- Texts in any language
namespace e2e {

// UTF-8 and the wide form, for the texts that the probe's own code page cannot hold.
std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// The copy as PrepareCopy makes it, with the manifest's activeCodePage element blanked by spaces
// (the same length, still valid XML): that copy runs in the system's code page, as every copy
// does on Windows before 10 1903.
ProgramCopy PrepareLegacyCopy();

// Starts exe with a command tail in UTF-8, passed whole through CreateProcessW (CreateProcessA
// would hand it over in the probe's code page).
RunPtr StartProgramUtf8(const std::string& exe, const std::string& args);

// A control's text, and typing into one, in UTF-8 through the wide messages.
std::string ReadControlUtf8(HWND dialog, int id);
void TypeTextUtf8(HWND dialog, int id, const std::string& text);

// A file's bytes as they are, and a file written with exactly these bytes.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace e2e

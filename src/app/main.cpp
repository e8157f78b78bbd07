// The program entry: settings file, command line, then the dialog, which does all the rest.
#include <windows.h>

#include "app/command_line.h"
#include "base/desktop.h"
#include "base/globals.h"
#include "base/settings.h"
#include "base/texts.h"
#include "ui/dialog.h"

namespace {

// A stored line too long to run is not parsed, but the switches ahead of the cut say whether its
// caller reads the exit code. The token at the cut may be cut itself, so it does not count.
bool StoredLineAsksForExitCode(const char* key) {
  char start[PATH_BUFFER + 2];
  DWORD length = GetPrivateProfileStringA("AutoRun", key, "", start, sizeof start, SettingsPath);
  while (length && start[length - 1] != ' ' && start[length - 1] != '/') --length;
  start[length] = 0;
  return AsksForExitCode(start);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int) {
  // Before the first box that could be shown: the too-long box of a stored line.
  DesktopUnseen = QueryDesktopUnseen();
  // Two bytes of room beyond a whole path: on a double-byte code page the platform may cut a
  // longer path before a pair and answer one byte less than the buffer, as if it were whole.
  char modulePath[PATH_BUFFER + 2];
  DWORD moduleLength = GetModuleFileNameA(NULL, modulePath, sizeof modulePath);
  // A module path that reaches PATH_BUFFER may be cut; such a run has no settings file.
  if (moduleLength == 0 || moduleLength >= PATH_BUFFER || !MakeSettingsPath(modulePath, SettingsPath, PATH_BUFFER))
    SettingsPath[0] = 0;

  // A stored line replaces the real command tail whole; runonce wins over run. A stored line
  // that does not fit whole is refused, never run cut.
  char stored[PATH_BUFFER];
  const char* line = commandTail ? commandTail : "";
  const char* key = "runonce";
  DWORD length = ReadSetting("AutoRun", key, stored);
  if (length == 0) length = ReadSetting("AutoRun", key = "run", stored);
  if (length == SETTING_TOO_LONG) {
    RunMode.exitCode = StoredLineAsksForExitCode(key);
    RefuseLongPath();
  } else {
    if (length) {
      line = stored;
      DebugLine(kStoredLineText, stored);
    }
    AppInstance = instance;
    INT_PTR endValue = 0;
    if (ParseCommandLine(line)) endValue = DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, DriverDlgProc, 0);
    // Only a run that ended well clears the one-shot line: -1 means no dialog could be made.
    if (endValue > 0) WriteSetting("AutoRun", "runonce", NULL);
  }
  // 0 as always, unless the line asked for the outcome.
  return RunMode.exitCode ? static_cast<int>(ExitCodeOf(RunOutcome)) : 0;
}

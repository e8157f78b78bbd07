// The program entry: settings file, command line, then the dialog, which does all the rest.
#include <windows.h>

#include "app/command_line.h"
#include "base/globals.h"
#include "base/settings.h"
#include "ui/dialog.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int) {
  char modulePath[PATH_BUFFER];
  DWORD length = GetModuleFileNameA(NULL, modulePath, PATH_BUFFER);
  // A module path that filled the buffer may be cut; such a run has no settings file.
  if (length == 0 || length >= PATH_BUFFER || !MakeSettingsPath(modulePath, SettingsPath, PATH_BUFFER))
    SettingsPath[0] = 0;

  // A stored line replaces the real command tail whole; runonce wins over run.
  char stored[PATH_BUFFER];
  const char* line = commandTail ? commandTail : "";
  if (ReadSetting("AutoRun", "runonce", stored) || ReadSetting("AutoRun", "run", stored)) line = stored;

  AppInstance = instance;
  INT_PTR endValue = 0;
  if (ParseCommandLine(line)) endValue = DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, DriverDlgProc, 0);
  // -1 (no dialog) counts as non-zero, as a successful run does.
  if (endValue != 0) WriteSetting("AutoRun", "runonce", NULL);
  return 0;
}

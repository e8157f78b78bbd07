// The program entry: settings file, command line, then the dialog, which does all the rest.
#include <windows.h>

#include "app/command_line.h"
#include "base/desktop.h"
#include "base/output.h"
#include "base/globals.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/user_texts.h"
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
  // The wide form, one unit beyond a whole path: the answer's length alone says whether the path
  // is whole, since a cut one answers the buffer's size. A path that is cut, or that the code
  // page does not carry exactly, would name another file: such a run has no settings file. (A
  // scope of its own, so that the stack reuses its room.)
  {
    WCHAR wideModule[PATH_WIDE];
    char modulePath[PATH_BUFFER];
    DWORD moduleLength = GetModuleFileNameW(NULL, wideModule, PATH_WIDE);
    if (moduleLength == 0 || moduleLength > PATH_LIMIT || NarrowExactly(wideModule, modulePath, PATH_BUFFER) ||
        !MakeSettingsPath(modulePath, SettingsPath, PATH_BUFFER)) {
      SettingsPath[0] = 0;
      DebugLine(kNoSettingsFileText);
    }
  }

  // A stored line replaces the real command tail whole; runonce wins over run. A stored line
  // that does not fit whole, or does not read exactly, is refused, never run.
  char stored[PATH_BUFFER];
  const char* line = commandTail ? commandTail : "";
  const char* key = "runonce";
  DWORD length = ReadSetting("AutoRun", key, stored);
  if (length == 0) length = ReadSetting("AutoRun", key = "run", stored);
  if (length == SETTING_TOO_LONG || length == SETTING_NOT_EXACT) {
    RunMode.exitCode = StoredLineAsksForExitCode(key);
    if (length == SETTING_TOO_LONG)
      RefuseRun(ERROR_FILENAME_EXCED_RANGE, kStoredLineTooLongText);
    else
      RefuseRun(ERROR_NO_UNICODE_TRANSLATION, GetACP() == CP_UTF8 ? kStoredLineNotUtf8Text : kStoredLineNotExactText);
  } else {
    // The 8-bit command line is the platform's conversion of the wide one: a best-fit letter in
    // it names another file.
    ResultCode refused = 0;
    if (length) {
      line = stored;
      DebugLine(kStoredLineText, stored);
    } else {
      refused = NarrowExactly(GetCommandLineW(), nullptr, 0);
    }
    if (refused) {
      RunMode.exitCode = AsksForExitCode(line);
      RefusePath(refused);
    } else {
      AppInstance = instance;
      INT_PTR endValue = 0;
      if (ParseCommandLine(line)) endValue = DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, DriverDlgProc, 0);
      // Only a run that ended well clears the one-shot line: -1 means no dialog could be made, and
      // nothing was done, which the outcome says too.
      if (endValue > 0) WriteSetting("AutoRun", "runonce", NULL);
      if (endValue < 0) {
        DWORD error = GetLastError();
        RunOutcome = error ? error : ERROR_INVALID_FUNCTION;
      }
    }
  }
  // 0 as always, unless the line asked for the outcome.
  return RunMode.exitCode ? static_cast<int>(ExitCodeOf(RunOutcome)) : 0;
}

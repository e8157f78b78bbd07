// The run's state: the few values that the whole run shares. Everything else is local to one
// operation, or kept by the one file that alone sets it.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// Text buffers for paths and names: at most 259 characters and the terminator.
enum { PATH_BUFFER = 260 };

struct RunModeFlags {
  DWORD install;    // "/i": install and start, unattended
  DWORD uninstall;  // "/u": stop and remove, unattended
  DWORD silent;     // "/s": no connection box; a failed step does not stop a chain
  DWORD confirm;    // "/c": as silent for the chains, plus a box on success
  DWORD move;       // "/m": copy the driver into its installation place first
  DWORD exitCode;   // "/e": end with the outcome as exit code
};

// Set by ParseCommandLine, never changed afterwards.
extern RunModeFlags RunMode;
// The run's outcome, which the process ends with under "/e": 0 until something fails the run, then
// the code of what failed it; 3010 for an uninstall whose driver runs until the next restart. Set
// by the command line's refusal, start-up's connection, and a chain's lock, move and steps.
extern ResultCode RunOutcome;
// The driver path: set by ParseCommandLine, then refreshed from the path box by every command.
extern char DriverPath[PATH_BUFFER];
// The settings file beside the executable; empty when the run has none. Set once by WinMain.
extern char SettingsPath[PATH_BUFFER];
// The executable's module, for the dialog, the icon and the message texts. Set once by WinMain.
extern HINSTANCE AppInstance;

// Set once by WinMain, before anything is shown: nobody can see this run's desktop. No box is
// shown then, the dialog never, and the run ends wherever it would wait for a person.
extern bool DesktopUnseen;

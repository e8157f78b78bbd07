/*
 * Static storage starts zeroed: no switches, outcome 0, empty paths.
 */
#include "base/globals.h"

RunModeFlags RunMode;
ResultCode RunOutcome;
char DriverPath[PATH_BUFFER];
char SettingsPath[PATH_BUFFER];
HINSTANCE AppInstance;
bool DesktopUnseen;

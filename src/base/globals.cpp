#include "base/globals.h"

RunModeFlags RunMode;
char DriverPath[PATH_BUFFER];
char SettingsPath[PATH_BUFFER];
HINSTANCE AppInstance;
bool DesktopUnseen;

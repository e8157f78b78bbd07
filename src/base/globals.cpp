#include "base/globals.h"

RunModeFlags RunMode;
char DriverPath[PATH_BUFFER];
char SettingsPath[PATH_BUFFER];
HINSTANCE AppInstance;
SC_HANDLE ScmHandle;
bool DesktopUnseen;

const char AppCaption[] = "Tavrin";
const char PathTooLongText[] = "Driver path is too long (at most 259 characters)";

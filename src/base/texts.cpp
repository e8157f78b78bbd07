#include "base/texts.h"

const char kAppCaption[] = "Tavrin";
const char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";
const char kNoConnectionText[] = "Can't connect to service control manager";
const char kDialogOnlyText[] = "no /i or /u: the dialog waits for a person";
const char kUnseenNoChainText[] = "no /i or /u, and nobody can see the desktop: the run ends without waiting";
const char kUnseenEndText[] = "nobody can see the desktop: the run ends without waiting";
const char kRestartNeededText[] = "the driver runs until the next restart, which removes its entry (3010)";
const char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

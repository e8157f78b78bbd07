#include "base/texts.h"

const char kAppCaption[] = "Tavrin";
const char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";
const char kNoConnectionText[] = "Can't connect to service control manager";
const char kNoChainText[] = "no /i or /u: ";
const char kDialogWaitsText[] = "the dialog waits";
const char kUnseenEndText[] = "nobody sees the desktop: the run ends";
const char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

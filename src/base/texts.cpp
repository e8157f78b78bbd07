/*
 * Holds fixed wording for boxes, debugger lines and the file dialog.
 */
#include "base/texts.h"

const char kAppCaption[] = "Tavrin";
const char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";
const char kNoConnectionText[] = "Can't connect to service control manager";
const char kNoChainText[] = "no /i or /u: ";
const char kDialogWaitsText[] = "the dialog waits for a person";
const char kUnseenEndText[] = "nobody can see the desktop: the run ends without waiting";
// The zeros inside separate the entries, so strlen would stop after the first label.
const char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

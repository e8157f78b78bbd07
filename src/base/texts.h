// Every text the user reads that is not in the message catalogue (res/messages.def), kept here
// beside it, so that adding or rewording one touches one file. Defined here, not only declared,
// so that the checks that keep a text whole in its buffer can take its size.
#pragma once

#include "base/desktop.h"

// Caption of every message box.
constexpr char kAppCaption[] = "Tavrin";

// The answer to "/?".
constexpr char kUsageText[] =
    "Usage: TAVRIN [options] [driver filename]\n\n"
    "Options:\n"
    "\t/i\tinstall and start a driver\n"
    "\t/u\tstop and remove a driver\n"
    "\t/c\tconfirm operation (on success)\n"
    "\t/s\tno message boxes on error\n"
    "\t/m\tmove driver to installation directory";
static_assert(DEBUG_LINE_PREFIX + sizeof kUsageText <= DEBUG_LINE_BUFFER, "usage text cut in the debugger line");

// Why a path is refused rather than cut: on the command line, in a stored line, in the path box.
constexpr char kPathTooLongText[] = "Driver path is too long (at most 259 characters)";

// Start-up could not open the Service Control Manager.
constexpr char kNoConnectionText[] = "Can't connect to service control manager";

// The success boxes of the chains under confirm: wsprintfA formats of the service name.
constexpr char kInstalledText[] = "The driver \"%s\" was successfully installed";
constexpr char kRemovedText[] = "The driver \"%s\" was successfully removed";

// The file dialog's filter: pairs of text and pattern; the literal's own terminator is the zero
// that ends the list.
constexpr char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

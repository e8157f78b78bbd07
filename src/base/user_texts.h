// Every text the user reads that is not in the message catalogue (res/messages.def), kept here
// beside it, so that adding or rewording one touches one file (and user_texts.cpp). A text whose size
// a check takes, to keep it whole in its buffer, is defined here; the others in user_texts.cpp, so
// that a text used in two files is one copy.
#pragma once

#include "base/output.h"
#include "base/globals.h"  // PATH_BUFFER
#include "base/result_code.h"

// Caption of every message box.
extern const char kAppCaption[];

// The answer to "/?".
constexpr char kUsageText[] =
    "Usage: TAVRIN [options] [driver filename]\n\n"
    "Options:\n"
    "\t/i\tinstall and start a driver\n"
    "\t/u\tstop and remove a driver\n"
    "\t/c\tconfirm operation (on success)\n"
    "\t/s\tno message boxes on error\n"
    "\t/m\tmove driver to installation directory\n"
    "\t/e\tend with the outcome as exit code";
static_assert(DEBUG_LINE_PREFIX + sizeof kUsageText <= DEBUG_LINE_BUFFER, "usage text cut in the debugger line");

// Why a path is refused rather than cut: on the command line, in a stored line, in the path box.
extern const char kPathTooLongText[];
// Why a path is refused rather than used as the code page mangles it, from any place.
extern const char kPathNotExactText[];
// The text of a path's refusal: kPathTooLongText for ERROR_FILENAME_EXCED_RANGE, kPathNotExactText
// for ERROR_NO_UNICODE_TRANSLATION, null for any other code.
const char* PathRefusalText(ResultCode code);
// Why a stored line is refused: too long to be one, or not readable in the process code page
// (UTF-8, or before Windows 10 1903 the system's code page).
extern const char kStoredLineTooLongText[];
extern const char kStoredLineNotUtf8Text[];
extern const char kStoredLineNotExactText[];
// The debugger line of a run whose executable path cannot name its settings file.
extern const char kNoSettingsFileText[];

// Start-up could not open the Service Control Manager.
extern const char kNoConnectionText[];

// Debugger lines of the runs that have no report of their own: a stored line that replaces the
// command line (the line follows the text), and a run that waits for a person, or ends for want of
// one; kNoChainText goes ahead of the other two for a line without "/i" or "/u".
constexpr char kStoredLineText[] = "command line from the settings file: ";
static_assert(DEBUG_LINE_PREFIX + sizeof kStoredLineText - 1 + PATH_BUFFER <= DEBUG_LINE_BUFFER, "stored line cut");
extern const char kNoChainText[];
extern const char kDialogWaitsText[];
extern const char kUnseenEndText[];

// The success boxes of the chains under confirm: wsprintfA formats of the service name.
constexpr char kInstalledText[] = "The driver \"%s\" was successfully installed";
constexpr char kRemovedText[] = "The driver \"%s\" was successfully removed";

// The file dialog's filter: pairs of text and pattern; the literal's own terminator is the zero
// that ends the list.
constexpr char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

// The command line: blank-separated tokens, two-character switches, the rest a driver path.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// Sets RunMode and, for each path token, DriverPath. Returns 1 to go on to the dialog, 0 when a
// box (the usage text, or a path that does not fit) has ended the run.
int ParseCommandLine(const char* line);

// A line that cannot be run whole is refused: its text in a box, and code as the run's outcome.
// Returns 0, the value that ends the run.
int RefuseRun(ResultCode code, const char* text);

// A path cut to fit would make every later step act on a different file: the run is refused with
// ERROR_FILENAME_EXCED_RANGE instead.
int RefuseLongPath();

// Whether line holds the token "/e", split into tokens as ParseCommandLine splits it.
bool AsksForExitCode(const char* line);

// The move switch: the driver file is copied into its installation place at dialog start.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "service/driver_status.h"

// Where the copy may go, decided from the status query alone.
enum MovePlace {
  MOVE_OVER_IMAGE,    // over the installed driver's own image file
  MOVE_INTO_DRIVERS,  // not installed: systemDirectory\drivers\<name>.sys
  MOVE_REFUSED,       // nothing is copied; *refusal says why
};

// An installed entry is copied over only when it is a driver whose image file bears the
// service's name (ignoring the case of A to Z): another image would make the next Install derive
// another service's name, and a non-driver's file is none of this program's business
// (ERROR_SERVICE_EXISTS). A failed query refuses with its own code, since the place is unknown.
MovePlace ChooseMovePlace(ResultCode status, const DriverEntry& entry, const char* name, ResultCode* refusal);

// The installation place: the installed image path when there is one, else
// systemDirectory\drivers\<name>.sys. Returns false, with out empty, when it would not fit in
// 259 characters.
bool MakeMoveDestination(const char* imagePath, const char* systemDirectory, const char* name,
                         char (&out)[PATH_BUFFER]);

// Copies DriverPath to the installation place unless it is there already: the place is the path
// itself, or holds a file of the same bytes. On success DriverPath and the path box name the
// place, on failure or refusal the path box keeps the given path. status and entry are the
// start-up query's. Returns 0 when the driver is in its place, else why not, which the caller
// reports as Install's.
ResultCode MoveDriverFile(HWND dialog, const char* name, const DriverEntry& entry, ResultCode status);

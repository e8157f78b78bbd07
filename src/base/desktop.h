// Runs that nobody watches: deployment engines start the program in session 0 or on a window
// station that no person can see. A box there can never be dismissed, so none is shown (see
// base/output.h).
#pragma once

#include <windows.h>

// Nobody can see the desktop in session 0 or on a window station without WSF_VISIBLE. A query
// that fails says nothing either way: the desktop then counts as visible, so the boxes stay.
bool DesktopUnseenFrom(BOOL sessionKnown, DWORD session, BOOL flagsKnown, DWORD stationFlags);

// Asks the platform for this process's session and window station.
bool QueryDesktopUnseen();

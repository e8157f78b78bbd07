/*
 * Keeps the rule apart from the two queries that feed it, so it depends on its arguments alone.
 */
#include "base/desktop.h"

bool DesktopUnseenFrom(BOOL sessionKnown, DWORD session, BOOL flagsKnown, DWORD stationFlags) {
  return (sessionKnown && session == 0) || (flagsKnown && !(stationFlags & WSF_VISIBLE));
}

bool QueryDesktopUnseen() {
  DWORD session = 0;
  BOOL sessionKnown = ProcessIdToSessionId(GetCurrentProcessId(), &session);
  USEROBJECTFLAGS flags = {};
  DWORD needed = 0;
  HWINSTA station = GetProcessWindowStation();
  // The station handle belongs to the process and is not closed.
  BOOL flagsKnown = station && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed);
  // A failed session query may leave 0, which would read as unseen; sessionKnown keeps it from
  // counting.
  return DesktopUnseenFrom(sessionKnown, session, flagsKnown, flags.dwFlags);
}

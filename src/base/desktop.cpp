#include "base/desktop.h"

#include "base/globals.h"
#include "base/text.h"
#include "base/texts.h"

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
  return DesktopUnseenFrom(sessionKnown, session, flagsKnown, flags.dwFlags);
}

void DebugLine(const char* text, const char* more) {
  char line[DEBUG_LINE_BUFFER];
  size_t length = 0;
  line[0] = 0;
  AppendCut(line, sizeof line, length, kDebugLinePrefix);
  AppendCut(line, sizeof line, length, text);
  AppendCut(line, sizeof line, length, more);
  OutputDebugStringA(line);
}

int ShowBox(HWND owner, const char* text, UINT type, bool toDebugger) {
  if (toDebugger) DebugLine(text);
  if (DesktopUnseen) return IDOK;
  return MessageBoxA(owner, text, kAppCaption, type);
}

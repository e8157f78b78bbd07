// Runs that nobody watches: deployment engines start the program in session 0 or on a window
// station that no person can see. A box there can never be dismissed, so none is shown, and every
// outcome also goes to the debugger output, where a tracing tool or a debugger finds it.
#pragma once

#include <windows.h>

// Nobody can see the desktop in session 0 or on a window station without WSF_VISIBLE. A query
// that fails says nothing either way: the desktop then counts as visible, so the boxes stay.
bool DesktopUnseenFrom(BOOL sessionKnown, DWORD session, BOOL flagsKnown, DWORD stationFlags);

// Asks the platform for this process's session and window station.
bool QueryDesktopUnseen();

// A debugger line: "Tavrin: " and the longest text of the run, a whole report, a stored line, a
// confirmation or the usage text, with room to spare; whatever passes it is cut, since the line is
// only read.
constexpr char kDebugLinePrefix[] = "Tavrin: ";
enum { DEBUG_LINE_PREFIX = sizeof kDebugLinePrefix - 1, DEBUG_LINE_BUFFER = 512 };

// Writes "Tavrin: ", text and more to the debugger output, in one call.
void DebugLine(const char* text, const char* more = "");

// Every message box of the run: its text goes to the debugger output, and where nobody can see the
// desktop the box is skipped as though its OK had been pressed. Captioned kAppCaption. A caller
// that has given the debugger the text already, whole where the box holds it cut, passes false.
int ShowBox(HWND owner, const char* text, UINT type, bool toDebugger = true);

// What the run says: message boxes and debugger lines. A box can never be dismissed where nobody
// can see the desktop, so none is shown there, and every outcome also goes to the debugger output,
// where a tracing tool or a debugger finds it.
#pragma once

#include <windows.h>

// A debugger line: "Tavrin: " and the longest text of the run, a whole report, a stored line, a
// confirmation or the usage text, with room to spare; whatever passes it is cut, since the line is
// only read.
#define TAVRIN_DEBUG_LINE_PREFIX "Tavrin: "  // a literal too, for the line's format
constexpr char kDebugLinePrefix[] = TAVRIN_DEBUG_LINE_PREFIX;
enum { DEBUG_LINE_PREFIX = sizeof kDebugLinePrefix - 1, DEBUG_LINE_BUFFER = 1024 };

// Writes "Tavrin: ", text and more to the debugger output, in one call.
void DebugLine(const char* text, const char* more = "");

// Every message box of the run: its text goes to the debugger output, and where nobody can see the
// desktop the box is skipped as though its OK had been pressed. Captioned kAppCaption. A caller
// that has given the debugger the text already, whole where the box holds it cut, passes false.
int ShowBox(HWND owner, const char* text, UINT type, bool toDebugger = true);

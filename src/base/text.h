// Bounded copying, ASCII case folding and the 8-bit form of the platform's texts: the few text
// rules that every layer shares.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "base/result_code.h"

// Appends piece at out[length] when all of it and the terminator fit in outSize; otherwise
// leaves out and length as they were and returns false. A path or name is never cut, since a
// cut one names another file or another driver.
bool AppendWhole(char* out, size_t outSize, size_t& length, const char* piece);

// Copies text whole into out, or refuses with out empty (when it has room for that).
bool CopyWhole(char* out, size_t outSize, const char* text);

// Appends as much of piece as fits before the terminator; for texts that are only shown.
void AppendCut(char* out, size_t outSize, size_t& length, const char* piece);

// Only the letters A to Z are folded: the system's own case rules for other bytes depend on
// the code page, and a byte that is not folded can never make two names look alike.
bool EqualIgnoringAsciiCase(const char* a, const char* b);
bool StartsWithIgnoringAsciiCase(const char* text, const char* prefix);

// The program's texts are 8-bit, in the process code page: UTF-8 from Windows 10 1903 on (the
// manifest asks for it), the system's code page before. A text is used only when its 8-bit form
// is exactly the text that the platform holds: a best-fit look-alike ("\uFF54" as "t") or a
// default "?" would name another file or another driver.

// The 8-bit form of a UTF-16 text into out: 0; ERROR_NO_UNICODE_TRANSLATION when the code page
// cannot carry it exactly; ERROR_FILENAME_EXCED_RANGE when it does not fit in outSize. out is
// empty on a refusal; with outSize 0 only the check is made.
ResultCode NarrowExactly(const WCHAR* wide, char* out, int outSize);

// The same for a path of at most PATH_LIMIT units, which a longer one is refused for.
ResultCode NarrowPath(const WCHAR* wide, char (&out)[PATH_BUFFER]);

// Checks an 8-bit text that did not come through the wide form (a settings value, a composed
// path): 0; ERROR_NO_UNICODE_TRANSLATION for a byte sequence that the code page does not hold, or
// under UTF-8 a replacement character, which is what the platform makes of one; or
// ERROR_FILENAME_EXCED_RANGE for more than limit UTF-16 units.
ResultCode CheckText(const char* text, int limit);

// The system directory, or the Windows directory, as an exact 8-bit path: 0, the platform's
// error, or the refusal of NarrowPath.
ResultCode ReadSystemDirectory(char (&out)[PATH_BUFFER]);
ResultCode ReadWindowsDirectory(char (&out)[PATH_BUFFER]);

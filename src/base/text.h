// Bounded copying and ASCII case folding: the few text rules that every layer shares.
#pragma once

#include <stddef.h>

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

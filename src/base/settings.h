// The settings file: the executable's path with ".ini" in place of its extension.
#pragma once

#include <windows.h>

#include "base/globals.h"

// Derives the settings path from the executable's path. Returns false (and leaves out empty)
// when the result would not fit in PATH_LIMIT units; the run then has no settings file.
bool MakeSettingsPath(const char* modulePath, char* out, size_t outSize);

// What ReadSetting answers for a value longer than PATH_LIMIT units, and for one that the code page
// does not hold (under UTF-8: a file saved in another code page): it is not handed out at all.
enum { SETTING_TOO_LONG = PATH_BUFFER, SETTING_NOT_EXACT = PATH_BUFFER + 1 };

// Reads one key of the settings file; returns the number of bytes read, 0 for no value (also
// when the run has no settings file), or SETTING_TOO_LONG or SETTING_NOT_EXACT with buffer empty.
DWORD ReadSetting(const char* section, const char* key, char (&buffer)[PATH_BUFFER]);

// Stores a key, or deletes it when value is null. Skipped when the run has no settings file.
void WriteSetting(const char* section, const char* key, const char* value);

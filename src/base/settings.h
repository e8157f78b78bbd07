// The settings file: the executable's path with ".ini" in place of its extension.
#pragma once

#include <windows.h>

#include "base/globals.h"

// Derives the settings path from the executable's path. Returns false (and leaves out empty)
// when the result would not fit in 259 characters; the run then has no settings file.
bool MakeSettingsPath(const char* modulePath, char* out, size_t outSize);

// Reads one key of the settings file; returns the number of
// characters read, 0 for no value (also when the run has no settings file).
DWORD ReadSetting(const char* section, const char* key, char (&buffer)[PATH_BUFFER]);

// Stores a key, or deletes it when value is null. Skipped when the run has no settings file.
void WriteSetting(const char* section, const char* key, const char* value);

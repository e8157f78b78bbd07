// A driver's service name: its file name without directory and extension.
#pragma once

#include <windows.h>

#include "base/globals.h"

enum { MAX_SERVICE_NAME = 255 };

// Derives the name from path into name. Splits the path into characters
// by the lead bytes of the system's OEM code page, read once on first use.
void DeriveServiceName(const char* path, char (&name)[PATH_BUFFER]);

// The same with an explicit lead-byte table (256 entries, non-zero for a lead byte).
void DeriveServiceNameWith(const char* path, char (&name)[PATH_BUFFER], const unsigned char* leadBytes);

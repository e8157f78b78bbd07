// A driver's service name: its file name without directory and extension.
#pragma once

#include <windows.h>

enum { MAX_SERVICE_NAME = 255 };

// Derives the name from path into name (a buffer of 260). Splits the path into characters
// by the lead bytes of the system's OEM code page, read once on first use.
void DeriveServiceName(const char* path, char* name);

// The same with an explicit lead-byte table (256 entries, non-zero for a lead byte).
void DeriveServiceNameWith(const char* path, char* name, const unsigned char* leadBytes);

// Reads the path box into path (DriverPath, 260) and derives the name from it.
void GetServiceName(HWND dialog, char* path, char* name);

// A driver's service name: its file name without directory and extension.
#pragma once

#include <windows.h>

#include "base/globals.h"
#include "base/result_code.h"

enum { MAX_SERVICE_NAME = 255 };

// Derives the name from path into name. Splits the path into characters by the lead bytes of the
// system's OEM code page, read once on first use (UTF-8 has none, and none of its bytes of a
// character is a separator). A name longer than MAX_SERVICE_NAME UTF-16 units would have to be
// cut into another driver's name: it is refused with ERROR_INVALID_NAME and name is empty.
// Returns 0 otherwise.
ResultCode DeriveServiceName(const char* path, char (&name)[PATH_BUFFER]);

// The OEM code page's lead bytes (256 entries, non-zero for a lead byte), read once on first use.
const unsigned char* OemLeadByteTable();

// The same with an explicit lead-byte table (256 entries, non-zero for a lead byte).
ResultCode DeriveServiceNameWith(const char* path, char (&name)[PATH_BUFFER], const unsigned char* leadBytes);

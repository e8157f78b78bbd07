// The program's version, in the forms the resource script needs. Keep the numbers and the
// strings in step; the manifests carry the same four-part version.
#pragma once

#define TAVRIN_VERSION_MAJOR 1
#define TAVRIN_VERSION_MINOR 2
#define TAVRIN_VERSION_PATCH 0
#define TAVRIN_VERSION_BUILD 0

#define TAVRIN_VERSION_TEXT "1.2.0"

#define TAVRIN_COMPANY "Tavrin Project"
#define TAVRIN_COPYRIGHT "Copyright (C) 2026 Tavrin Project"

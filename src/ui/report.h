// Every outcome the user sees goes through ReportResult: the status line while the dialog is
// visible, an error box while it is hidden.
#pragma once

#include <windows.h>

void ReportResult(HWND dialog, WORD command, DWORD code, const char* name);

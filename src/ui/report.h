// Every outcome the user sees goes through ReportResult: the status line while the dialog is
// visible, an error box while it is hidden.
#pragma once

#include <windows.h>

#include "base/result_code.h"

// A composed report: at most 127 characters and the terminator.
enum { REPORT_BUFFER = 128 };

// The message catalogue's text for code, or null when the code has none.
const char* CatalogueText(ResultCode code);

// Composes the report line into text: the command's word (none for REPORT_STATUS), the name in
// apostrophes when the dialog is hidden, then the message, or the fallback message and the code
// in hexadecimal for a code without text of its own. Whatever passes size - 1 characters is cut.
void ComposeReport(WORD command, ResultCode code, const char* name, bool dialogVisible, char* text, size_t size);
template <size_t N>
void ComposeReport(WORD command, ResultCode code, const char* name, bool dialogVisible, char (&text)[N]) {
  ComposeReport(command, code, name, dialogVisible, text, N);
}

// Shows the report in the status line while the dialog is visible, else a failure in an error box,
// both cut at 127 characters; every report, a hidden success included, also goes to the debugger
// output, whole.
void ReportResult(HWND dialog, WORD command, ResultCode code, const char* name);

#include "ui/report.h"

#include "base/output.h"
#include "base/globals.h"
#include "base/text.h"
#include "base/user_texts.h"
#include "resource.h"
#include "ui/chain.h"

namespace {

// The words inside the rows: no pointer, and no relocation, per word.
struct CommandPrefix {
  WORD command;
  char prefix[8];
};

const CommandPrefix kPrefixes[] = {
    {REPORT_STATUS, ""},  // a status report belongs to no operation
    {IDC_INSTALL, "Install"}, {IDC_START, "Start"}, {IDC_STOP, "Stop"}, {IDC_REMOVE, "Remove"},
};

const char* PrefixOf(WORD command) {
  for (const CommandPrefix& p : kPrefixes)
    if (p.command == command) return p.prefix;
  return "Unknown command";
}

// A report composed whole for the debugger line: the longest command word, a name of 259
// characters in apostrophes, a catalogue text of up to 127 and the fallback's code fit.
enum { REPORT_WHOLE_BUFFER = DEBUG_LINE_BUFFER - DEBUG_LINE_PREFIX };
static_assert(15 + 2 + PATH_BUFFER - 1 + 3 + REPORT_BUFFER - 1 + 11 < REPORT_WHOLE_BUFFER, "whole report cut");

// The catalogue (res/messages.def) as two runs in its order: the codes, and the texts behind
// each other, the n-th after n terminators. No pointer per text, so no relocation per text.
#define MESSAGE(id, text) static_assert((id) <= 0xFFFF, "catalogue codes are WORDs");
#include "messages.def"
#undef MESSAGE

const WORD kCatalogueCodes[] = {
#define MESSAGE(id, text) id,
#include "messages.def"
#undef MESSAGE
};

const char kCatalogueTexts[] =
#define MESSAGE(id, text) text "\0"
#include "messages.def"
#undef MESSAGE
    ;

}  // namespace

const char* CatalogueText(ResultCode code) {
  const char* text = kCatalogueTexts;
  for (WORD entry : kCatalogueCodes) {
    if (entry == code) return text;
    while (*text++) {
    }
  }
  return nullptr;
}

void ComposeReport(WORD command, ResultCode code, const char* name, bool dialogVisible, char* text, size_t size) {
  // Each piece is cut where the buffer ends, so the end of the report is lost first.
  size_t length = 0;
  text[0] = 0;
  AppendCut(text, size, length, PrefixOf(command));
  if (!dialogVisible) {
    // The name matters only where the report stands apart from the dialog that shows the path.
    AppendCut(text, size, length, " '");
    AppendCut(text, size, length, name);
    AppendCut(text, size, length, "'");
  }
  if (length) AppendCut(text, size, length, ": ");
  // A refused path reads as the command line's refusal does; the catalogue has no text for it.
  const char* message = PathRefusalText(code);
  if (!message) message = CatalogueText(code);
  if (message) {
    AppendCut(text, size, length, message);
    return;
  }

  char formatted[16];  // " (ffffffff)" at most
  wsprintfA(formatted, " (%lx)", code);
  AppendCut(text, size, length, CatalogueText(MSG_UNEXPECTED));
  AppendCut(text, size, length, formatted);
}

void ReportResult(HWND dialog, WORD command, ResultCode code, const char* name) {
  // Visibility once, at entry: the show below must not turn a hidden report into a visible one.
  bool visible = IsWindowVisible(dialog) != FALSE;

  // Composed whole for the debugger line, which has the room; the status line and the box then
  // hold its first 127 characters.
  char text[REPORT_WHOLE_BUFFER];
  ComposeReport(command, code, name, visible, text);
  DebugLine(text);
  text[REPORT_BUFFER - 1] = 0;
  if (visible) {
    SetDlgItemTextA(dialog, IDC_STATUS, text);
    return;
  }
  // A success in a hidden run has no box, but a debugger watching the driver load still sees it.
  if (code == 0) return;
  // No owner: the dialog is hidden. The box runs its own message loop until dismissed.
  ShowBox(NULL, text, MB_ICONERROR, false);
  // A failure that stops the chain leaves the user the dialog; it comes only after the box. Where
  // nobody can see it, the step ends the run instead.
  if (FailureStopsChain(RunMode) && !DesktopUnseen) ShowWindow(dialog, SW_SHOWNORMAL);
}

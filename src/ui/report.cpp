#include "ui/report.h"

#include "base/desktop.h"
#include "base/globals.h"
#include "base/text.h"
#include "base/texts.h"
#include "resource.h"
#include "ui/chain.h"

namespace {

struct CommandPrefix {
  WORD command;
  const char* prefix;
};

const CommandPrefix kPrefixes[] = {
    {0, ""},  // a status report belongs to no operation
    {IDC_INSTALL, "Install"},
    {IDC_START, "Start"},
    {IDC_STOP, "Stop"},
    {IDC_REMOVE, "Remove"},
};

const char* PrefixOf(WORD command) {
  for (const CommandPrefix& p : kPrefixes)
    if (p.command == command) return p.prefix;
  return "Unknown command";
}

// Appends as much of piece as fits before the 127th character; the cut falls on the end first.
void Append(char (&text)[REPORT_BUFFER], size_t& length, const char* piece) {
  AppendCut(text, REPORT_BUFFER, length, piece);
}

// Hands the lookup the room behind the text so far, and takes its word for what it placed.
bool AppendCatalogueText(char (&text)[REPORT_BUFFER], size_t& length, UINT id, CatalogueLookup lookup) {
  int placed = lookup(id, text + length, static_cast<int>(REPORT_BUFFER - length));
  if (placed <= 0) {
    text[length] = 0;  // a lookup that found nothing may have left its room untouched
    return false;
  }
  length += static_cast<size_t>(placed);
  return true;
}

int LoadCatalogueText(UINT id, char* buffer, int room) { return LoadStringA(AppInstance, id, buffer, room); }

}  // namespace

void ComposeReport(WORD command, ResultCode code, const char* name, bool dialogVisible, CatalogueLookup lookup,
                   char (&text)[REPORT_BUFFER]) {
  size_t length = 0;
  text[0] = 0;
  Append(text, length, PrefixOf(command));
  if (!dialogVisible) {
    // The name matters only where the report stands apart from the dialog that shows the path.
    Append(text, length, " '");
    Append(text, length, name);
    Append(text, length, "'");
  }
  if (length) Append(text, length, ": ");
  // A refused path reads as the command line's refusal does; the catalogue has no text for it.
  if (code == ERROR_FILENAME_EXCED_RANGE || code == ERROR_NO_UNICODE_TRANSLATION) {
    Append(text, length, code == ERROR_FILENAME_EXCED_RANGE ? kPathTooLongText : kPathNotExactText);
    return;
  }
  if (AppendCatalogueText(text, length, code, lookup)) return;

  char formatted[16];  // " (ffffffff)" at most
  wsprintfA(formatted, " (%lx)", code);
  AppendCatalogueText(text, length, MSG_UNEXPECTED, lookup);
  Append(text, length, formatted);
}

void ReportResult(HWND dialog, WORD command, ResultCode code, const char* name) {
  // Visibility once, at entry: the show below must not turn a hidden report into a visible one.
  bool visible = IsWindowVisible(dialog) != FALSE;

  char text[REPORT_BUFFER];
  ComposeReport(command, code, name, visible, LoadCatalogueText, text);
  if (visible) {
    DebugLine(text);
    SetDlgItemTextA(dialog, IDC_STATUS, text);
    return;
  }
  // A success in a hidden run has no box, but a debugger watching the driver load still sees it.
  if (code == 0) {
    DebugLine(text);
    return;
  }
  // No owner: the dialog is hidden. The box runs its own message loop until dismissed.
  ShowBox(NULL, text, MB_ICONERROR);
  // A failure that stops the chain leaves the user the dialog; it comes only after the box. Where
  // nobody can see it, the step ends the run instead.
  if (FailureStopsChain(RunMode) && !DesktopUnseen) ShowWindow(dialog, SW_SHOWNORMAL);
}

// The report line: its composition from command, code, name and visibility, and where it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "base/globals.h"
#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "ui/report.h"

namespace {

// Composes one line into a buffer with 16 guard bytes behind it, so that a write past the end
// shows up as a changed '#'. The result stops at the first zero byte, which ComposeReport has to
// write itself because the buffer starts filled with '#'.
std::string Compose(WORD command, DWORD code, const char* name, bool visible) {
  char text[REPORT_BUFFER + 16];
  memset(text, '#', sizeof text);
  // The parameter is a reference to an array of exactly REPORT_BUFFER characters, so the larger
  // array has to be cast to it; the guard bytes stay outside what ComposeReport is told about.
  ComposeReport(command, code, name, visible, *reinterpret_cast<char(*)[REPORT_BUFFER]>(text));
  // Nothing may stand beyond the 128-character buffer.
  for (size_t i = REPORT_BUFFER; i < sizeof text; ++i) EXPECT_EQ('#', text[i]) << "written past the buffer";
  return text;
}

// The lengths are chosen against the 127 characters that fit before the terminator. "Install '"
// takes 9, so 118 fill the text exactly and 200 are cut to 118. "Stop '" + 89 + "': " takes 98,
// and the 29 characters up to the opening parenthesis reach 127, so the code's digits drop out.
const std::string kName200(200, 'n');
const std::string kName89(89, 'm');
const std::string kName118(118, 'k');
const std::string kName110(110, 'r');

struct ComposeCase {
  const char* what;
  WORD command;
  DWORD code;
  const char* name;
  bool visible;
  std::string expected;
};

// A visible dialog gets "command: message", a hidden one also gets the quoted name. REPORT_STATUS
// has no command word: its visible form drops the separator too, while its hidden form keeps the
// blank before the name. A text that is too long loses its end.
TEST(ComposeReport, BuildsEveryFormOfTheLine) {
  const ComposeCase cases[] = {
      {"visible start, already running", IDC_START, 1056, "mydrv", true,
       "Start: Driver (or service) is already running"},
      {"hidden install, access denied", IDC_INSTALL, 5, "mydrv", false, "Install 'mydrv': Access denied"},
      {"visible remove, success", IDC_REMOVE, 0, "mydrv", true, "Remove: Operation was successful"},
      {"visible status, running: no prefix, no separator", REPORT_STATUS, 2001, "mydrv", true,
       "Driver (or service) is running"},
      {"visible status, not installed", REPORT_STATUS, 1060, "mydrv", true, "Driver (or service) is not installed"},
      {"code without text", IDC_START, 122, "mydrv", true, "Start: An unexpected error occured (7a)"},
      {"code between entries has no text", IDC_START, 1063, "mydrv", true, "Start: An unexpected error occured (427)"},
      {"largest code", IDC_STOP, 0xFFFFFFFF, "mydrv", true, "Stop: An unexpected error occured (ffffffff)"},
      {"9999 itself is no result code", IDC_STOP, MSG_UNEXPECTED, "mydrv", true, "Stop: An unexpected error occured"},
      {"hidden status starts with the blank", REPORT_STATUS, 2000, "mydrv", false,
       " 'mydrv': Driver/service exists, not started"},
      {"unknown command", 7, 5, "mydrv", true, "Unknown command: Access denied"},
      {"unknown command, hidden", IDC_STATUS, 5, "mydrv", false, "Unknown command 'mydrv': Access denied"},
      {"empty name, hidden", IDC_INSTALL, 5, "", false, "Install '': Access denied"},
      {"visible form ignores the name", IDC_STOP, 1062, "mydrv", true, "Stop: Driver (or service) hasn't been started"},
      {"long name: apostrophe and message cut", IDC_INSTALL, 5, kName200.c_str(), false,
       "Install '" + kName200.substr(0, 118)},
      {"name fills the text exactly", IDC_INSTALL, 5, kName118.c_str(), false, "Install '" + kName118},
      {"the formatted code is lost first", IDC_STOP, 122, kName89.c_str(), false,
       "Stop '" + kName89 + "': An unexpected error occured ("},
      // "Remove '" + 110 + "': " leaves six characters of the message.
      {"message cut at the limit", IDC_REMOVE, 1060, kName110.c_str(), false, "Remove '" + kName110 + "': Driver"},
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Compose(c.command, c.code, c.name, c.visible);
    EXPECT_EQ(c.expected, text);
    EXPECT_LE(text.size(), 127u);
  }
}

// Checks both directions: each listed code gives its exact text, and the sampled codes around them
// give null, which the composed line turns into the unexpected-error wording.
TEST(Catalogue, HasExactlyTheListedTexts) {
  for (const fake::CatalogueEntry& e : fake::Catalogue()) {
    SCOPED_TRACE(e.id);
    const char* text = CatalogueText(e.id);
    ASSERT_NE(nullptr, text);
    EXPECT_STREQ(e.text, text);
  }
  // Codes beside the entries, past the last, and an entry's code in the upper 16 bits that a
  // table of 16-bit codes could mistake for it.
  const ResultCode none[] = {1,    2,    4,    122,  1050,  1063,    1064,        1074,           1076,
                             1999, 2004, 3010, 9998, 10000, 0x10000, 0x10000 + 5, 0x10000 + 9999, 0xFFFFFFFF};
  for (ResultCode code : none) EXPECT_EQ(nullptr, CatalogueText(code)) << code;
}

// ---- Presentation, inside a running dialog ----

std::function<void(HWND)> g_whileOpen;

// Runs g_whileOpen during WM_INITDIALOG, when the controls exist but the dialog is not yet shown,
// then ends the dialog at once. g_whileOpen must be set before the dialog is opened, since calling
// an empty std::function throws.
INT_PTR CALLBACK ReportingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  g_whileOpen(dialog);
  EndDialog(dialog, 1);
  return TRUE;
}

// A visible dialog takes the result on its status line, whatever silent and confirm say. A hidden
// one reports only failures, in a box, and is shown afterwards only when both flags are zero.
struct PresentCase {
  const char* what;
  bool visible;
  DWORD code;
  DWORD silent;
  DWORD confirm;
  const char* status;  // the status line afterwards
  bool errorBox;
  bool visibleAfter;
};

class Report : public FreshProcess {};

TEST_F(Report, ChoosesStatusLineBoxAndShow) {
  const PresentCase cases[] = {
      {"visible, failure", true, 5, 0, 0, "Install: Access denied", false, true},
      {"visible, success", true, 0, 0, 0, "Install: Operation was successful", false, true},
      {"visible, failure, silent and confirm", true, 5, 1, 1, "Install: Access denied", false, true},
      {"hidden, success", false, 0, 0, 0, "", false, false},
      {"hidden, success, confirm", false, 0, 0, 1, "", false, false},
      {"hidden, failure", false, 5, 0, 0, "", true, true},
      {"hidden, failure, silent", false, 5, 1, 0, "", true, false},
      {"hidden, failure, confirm", false, 5, 0, 1, "", true, false},
      {"hidden, failure, silent and confirm", false, 5, 1, 1, "", true, false},
  };
  for (const PresentCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Must come before the flags are set, because it resets RunMode; it also drops the boxes of
    // the previous row.
    StartFresh();
    RunMode.silent = c.silent;
    RunMode.confirm = c.confirm;
    // Capturing the row by reference is sound because the dialog opens and ends within this
    // iteration.
    g_whileOpen = [&](HWND dialog) {
      if (c.visible) ShowWindow(dialog, SW_SHOWNORMAL);
      fake::calls.clear();
      ReportResult(dialog, IDC_INSTALL, c.code, "mydrv");
      // Checked inside the callback, while the dialog is still open and before EndDialog.
      EXPECT_EQ(c.visibleAfter, fake::dialog.visible);
    };
    DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, ReportingProc, 0);

    EXPECT_EQ(c.status, fake::dialog.controls[IDC_STATUS].text);
    // Stops the test on a wrong count, so boxes[0] below exists whenever it is read.
    ASSERT_EQ(c.errorBox ? 1u : 0u, fake::boxes.size());
    if (c.errorBox) {
      const fake::Box& box = fake::boxes[0];
      EXPECT_EQ(nullptr, box.owner);
      EXPECT_EQ("Install 'mydrv': Access denied", box.text);
      EXPECT_EQ("Tavrin", box.caption);
      EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), box.type);
      EXPECT_FALSE(box.dialogVisible) << "the dialog comes only after the box";
    }
  }
}

// Uses a hidden dialog with the flags as at start, the one combination in which a failure brings
// both the box and the dialog.
TEST_F(Report, ShowsTheDialogOnlyAfterTheBox) {
  g_whileOpen = [](HWND dialog) {
    // Leaves only the calls made by ReportResult, so the positions compared below are its own.
    fake::calls.clear();
    ReportResult(dialog, IDC_START, 1058, "mydrv");
  };
  DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, ReportingProc, 0);
  int box = fake::CallIndex("MessageBoxA");
  int show = fake::CallIndex("ShowWindow 1");
  ASSERT_GE(box, 0);
  // Also proves that the dialog was shown at all: a missing call has a negative index, which
  // cannot exceed that of the box.
  EXPECT_GT(show, box);
}

}  // namespace

// The report line: its composition from command, code, name and visibility, and where it goes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/globals.h"
#include "fake.h"
#include "fresh_process.h"
#include "resource.h"
#include "ui/report.h"

namespace {

std::vector<int> g_rooms;  // the room handed to each lookup, in order

// The catalogue as LoadStringA answers it: cut to the room, always terminated.
int Lookup(UINT id, char* buffer, int room) {
  g_rooms.push_back(room);
  const char* text = fake::CatalogueText(id);
  if (!text) return 0;
  int n = static_cast<int>(strlen(text));
  if (n > room - 1) n = room - 1;
  memcpy(buffer, text, n);
  buffer[n] = 0;
  return n;
}

std::string Compose(WORD command, DWORD code, const char* name, bool visible) {
  char text[REPORT_BUFFER + 16];
  memset(text, '#', sizeof text);
  g_rooms.clear();
  ComposeReport(command, code, name, visible, Lookup, *reinterpret_cast<char(*)[REPORT_BUFFER]>(text));
  // Nothing may stand beyond the 128-character buffer.
  for (size_t i = REPORT_BUFFER; i < sizeof text; ++i) EXPECT_EQ('#', text[i]) << "written past the buffer";
  return text;
}

const std::string kName200(200, 'n');
const std::string kName89(89, 'm');
const std::string kName118(118, 'k');

struct ComposeCase {
  const char* what;
  WORD command;
  DWORD code;
  const char* name;
  bool visible;
  std::string expected;
};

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
  };
  for (const ComposeCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Compose(c.command, c.code, c.name, c.visible);
    EXPECT_EQ(c.expected, text);
    EXPECT_LE(text.size(), 127u);
  }
}

TEST(ComposeReport, LookupsGetTheRoomBehindTheTextSoFar) {
  // "Install 'mydrv': " is 17 characters: both the code and the fallback get 128 - 17.
  EXPECT_EQ("Install 'mydrv': An unexpected error occured (7a)", Compose(IDC_INSTALL, 122, "mydrv", false));
  EXPECT_EQ((std::vector<int>{111, 111}), g_rooms);

  Compose(REPORT_STATUS, 2001, "mydrv", true);
  EXPECT_EQ((std::vector<int>{128}), g_rooms);

  // A message cut by its room: "Remove '" + 110 + "': " leaves 128 - 121 = 7: six characters and the terminator.
  std::string name(110, 'r');
  EXPECT_EQ("Remove '" + name + "': Driver", Compose(IDC_REMOVE, 1060, name.c_str(), false));
  EXPECT_EQ((std::vector<int>{7}), g_rooms);
}

// ---- Presentation, inside a running dialog ----

std::function<void(HWND)> g_whileOpen;

INT_PTR CALLBACK ReportingProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  if (message != WM_INITDIALOG) return FALSE;
  g_whileOpen(dialog);
  EndDialog(dialog, 1);
  return TRUE;
}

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
    StartFresh();
    RunMode.silent = c.silent;
    RunMode.confirm = c.confirm;
    g_whileOpen = [&](HWND dialog) {
      if (c.visible) ShowWindow(dialog, SW_SHOWNORMAL);
      fake::calls.clear();
      ReportResult(dialog, IDC_INSTALL, c.code, "mydrv");
      EXPECT_EQ(c.visibleAfter, fake::dialog.visible);
    };
    DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, ReportingProc, 0);

    EXPECT_EQ(c.status, fake::dialog.controls[IDC_STATUS].text);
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

TEST_F(Report, ShowsTheDialogOnlyAfterTheBox) {
  g_whileOpen = [](HWND dialog) {
    fake::calls.clear();
    ReportResult(dialog, IDC_START, 1058, "mydrv");
  };
  DialogBoxParamA(AppInstance, "IDD_DRIVER", NULL, ReportingProc, 0);
  int box = fake::CallIndex("MessageBoxA");
  int show = fake::CallIndex("ShowWindow 1");
  ASSERT_GE(box, 0);
  EXPECT_GT(show, box);
}

}  // namespace

// Under code page 932 the platform cuts a longer text before a two-byte character that would
// not fit, and answers one byte less than a full buffer: such a text must still be refused, and
// a text that fits must be used whole. These cases run only in the suite's pass under code page
// 932 (--code-page 932; LC_ALL=ja_JP.UTF-8 under Wine), for the probe and the program alike.
#include <windows.h>

#include <string>

#include "actions.h"
#include "program_texts.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

// HIRAGANA LETTER A in code page 932, and n of them.
std::string Pairs(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += "\x82\xA0";
  return text;
}

// "x64_" or "x86_": each build's service names are its own.
std::string NamePrefix() { return Options().arch + "_"; }

// The entry that a text cut before its last whole pair would register, removed after the case
// should the program have made it.
std::string CutName(size_t pairs) {
  std::string name = NamePrefix() + Pairs(pairs);
  OnCleanup([name] { RemoveService(name); });
  return name;
}

}  // namespace

E2E_CASE("dbcs/the_code_page_is_932") { EXPECT_EQ(GetACP(), 932, "the probe's ANSI code page"); }

// 11 single bytes and 149 pairs: cut before a pair, 259 bytes would name the entry of 124 pairs.
E2E_CASE("dbcs/path_box_of_309_bytes_is_refused") {
  ProgramCopy copy = PrepareCopy();
  std::string path = "C:\\e2e\\" + NamePrefix() + Pairs(149);
  REQUIRE(path.size() == 309, "the path has %d bytes", static_cast<int>(path.size()));
  std::string cut = CutName(124);
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeText(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), std::string("Install: ") + kPathTooLong, "status line");
  EXPECT(!ReadService(cut).exists(), "the cut path was registered: %s", DescribeService(cut).c_str());
  EXPECT(ReadControl(dialog, IDC_PATH) == path, "the path box no longer holds the typed path");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
}

// 17 single bytes and 149 pairs: cut before a pair, 259 bytes would run an install of 121 pairs.
E2E_CASE("dbcs/stored_line_of_315_bytes_is_refused") {
  ProgramCopy copy = PrepareCopy();
  std::string line = "/i /s C:\\e2e\\" + NamePrefix() + Pairs(149);
  REQUIRE(line.size() == 315, "the line has %d bytes", static_cast<int>(line.size()));
  std::string cut = CutName(121);
  WriteSetting(copy.ini, "AutoRun", "runonce", line.c_str());
  RunPtr run = StartProgram(copy.exe, "");
  HWND box = WaitBox(*run);
  EXPECT_STR(BoxText(box), kPathTooLong, "box text");
  EXPECT(!FindDialog(*run), "a dialog exists");
  DismissBox(box);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT(!ReadService(cut).exists(), "the cut line ran: %s", DescribeService(cut).c_str());
  std::string kept;
  EXPECT(ReadSetting(copy.ini, "AutoRun", "runonce", &kept) && kept == line,
         "runonce afterwards has %d bytes, want the line of 315", static_cast<int>(kept.size()));
}

// 11 single bytes and 124 pairs: 259 bytes, the longest path, ending with a whole pair.
E2E_CASE("dbcs/path_of_259_bytes_ending_with_a_pair_is_used_whole") {
  ProgramCopy copy = PrepareCopy();
  std::string name = CutName(124);
  std::string path = "C:\\e2e\\" + name;
  REQUIRE(path.size() == 259, "the path has %d bytes", static_cast<int>(path.size()));
  REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeText(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), "Install: Operation was successful", "status line");
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists(), "not registered (error %lu)", entry.error);
  EXPECT(entry.image == path, "registered image of %d bytes, want the whole path of 259",
         static_cast<int>(entry.image.size()));
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string recent;
  EXPECT(ReadSetting(copy.ini, "Recent", "filename", &recent) && recent == path, "Recent/filename has %d bytes",
         static_cast<int>(recent.size()));
}

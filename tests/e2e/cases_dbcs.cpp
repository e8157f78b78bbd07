// Under code page 932 a character takes one or two bytes, and the limits count characters: a
// text of 259 characters is used whole, whatever its bytes, and one of 260 is refused. These
// cases run only in the suite's pass under code page 932 (--code-page 932; LC_ALL=ja_JP.UTF-8
// under Wine), for the probe and the program alike, and on the copy whose manifest element is
// blanked: with UTF-8 as its code page the program never meets the pairs of 932.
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

// The entry of a name, removed after the case should the program have made it.
std::string EntryOf(const std::string& name) {
  OnCleanup([name] { RemoveService(name); });
  return name;
}

}  // namespace

E2E_CASE("dbcs/the_code_page_is_932") { EXPECT_EQ(GetACP(), 932, "the probe's ANSI code page"); }

// 11 single bytes and 149 pairs: 309 bytes, 160 characters, registered whole.
E2E_CASE("dbcs/path_box_of_309_bytes_and_160_characters_is_registered_whole") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = EntryOf(NamePrefix() + Pairs(149));
  std::string path = "C:\\e2e\\" + name;
  REQUIRE(path.size() == 309, "the path has %d bytes", static_cast<int>(path.size()));
  REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeText(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), "Install: Operation was successful", "status line");
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists(), "not registered (error %lu)", entry.error);
  EXPECT(entry.image == path, "registered image of %d bytes, want the whole path of 309",
         static_cast<int>(entry.image.size()));
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string recent;
  EXPECT(ReadSetting(copy.ini, "Recent", "filename", &recent) && recent == path, "Recent/filename has %d bytes",
         static_cast<int>(recent.size()));
}

// 17 single bytes and 149 pairs: a stored line of 315 bytes and 166 characters runs whole.
E2E_CASE("dbcs/stored_line_of_315_bytes_runs_whole") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = EntryOf(NamePrefix() + Pairs(149));
  REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
  std::string path = "C:\\e2e\\" + name;
  std::string line = "/i /s " + path;
  REQUIRE(line.size() == 315, "the line has %d bytes", static_cast<int>(line.size()));
  WriteSetting(copy.ini, "AutoRun", "runonce", line.c_str());
  RunPtr run = StartProgram(copy.exe, "");
  Watched seen = WatchRun(*run, AtDialog::Stop);
  EXPECT(seen.ended && !seen.dialogShown, "the run did not end by itself");
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  // The driver file does not exist: the entry is made, its start fails and is reported.
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.image == path, "the entry: %s", DescribeService(name).c_str());
  EXPECT(ReadSetting(copy.ini, "AutoRun", "runonce", nullptr), "runonce deleted after a failed start");
}

// 260 characters of pairs, a path box of 513 bytes: refused as too long.
E2E_CASE("dbcs/path_box_of_260_characters_is_refused") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string head = "C:\\e2e\\" + NamePrefix();
  std::string path = head + Pairs(260 - head.size());
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeText(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), std::string("Install: ") + kPathTooLong, "status line");
  EXPECT(ReadControl(dialog, IDC_PATH) == path, "the path box no longer holds the typed path");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string recent;
  EXPECT(!ReadSetting(copy.ini, "Recent", "filename", &recent), "Recent/filename stored");
}

// 11 single bytes and 124 pairs: 259 bytes, the longest path of the earlier byte rule, whole.
E2E_CASE("dbcs/path_of_259_bytes_ending_with_a_pair_is_used_whole") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = EntryOf(NamePrefix() + Pairs(124));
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
}

/*
 * Gives whole lines to ParseCommandLine and compares its answer with what it leaves in shared
 * state: the switches in RunMode, the path in DriverPath, the outcome in RunOutcome and the boxes
 * shown. These outlive a call, so the table tests call StartFresh before each row. The answer is 0
 * after the usage box or a refused path and 1 otherwise. A relative path is joined to the fake
 * system's current directory, so a test that needs another directory sets it before the parse.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "fresh_process.h"
#include "switches.h"

namespace {

class CommandLine : public FreshProcess {};

// A row expects everything the parse leaves, also where the answer is 0: what was read before the
// stop stays set.
struct ParseCase {
  const char* line;
  int result;
  const char* switches;  // the set fields' letters, in the list's order
  const char* path;      // DriverPath afterwards
};

// One text for all the switches, so that a switch set without being asked for fails a row just as
// a missing one does.
std::string SetSwitches() { return switches::Letters(RunMode); }

TEST_F(CommandLine, ParsesTokensSwitchesAndPaths) {
  // A "/" starts a new token even inside a path, and the last path wins: "C:/drv/a.sys" ends as
  // "/a.sys" under the current directory, while "x.sys/i" is a path and a switch. Blanks end a
  // token, quotes or not. A tab is skipped before a token but belongs to it afterwards, so "/i\t"
  // is a path, not a switch. "/?" ends the parse: in "/? /i" the i is never set.
  const ParseCase cases[] = {
      {"", 1, "", ""},
      {"   \t ", 1, "", ""},
      {"/i ", 1, "i", ""},
      {"/i/s", 1, "is", ""},
      {"/I", 1, "", "C:\\work\\/I"},
      {"/i\t/s", 1, "s", "C:\\work\\/i\t"},
      {"\t/i", 1, "i", ""},
      {"C:\\drv\\a.sys D:\\b.sys", 1, "", "D:\\b.sys"},
      {"a.sys", 1, "", "C:\\work\\a.sys"},
      {"x", 1, "", "C:\\work\\x"},
      {"\\\\server\\share\\a.sys", 1, "", "\\\\server\\share\\a.sys"},
      {"\\drv\\a.sys", 1, "", "\\drv\\a.sys"},
      {"D:a.sys", 1, "", "D:a.sys"},
      {"C:/drv/a.sys", 1, "", "C:\\work\\/a.sys"},
      {"x.sys/", 1, "", "C:\\work\\/"},
      {"x.sys/i", 1, "i", "C:\\work\\x.sys"},
      {"\"C:\\My Drivers\\a.sys\"", 1, "", "C:\\work\\Drivers\\a.sys\""},
      {"/u /u", 1, "u", ""},
      {"/m /c /s /u /i", 1, "iuscm", ""},
      {"/e /m /c /s /u /i", 1, "iuscme", ""},
      {"/i/e", 1, "ie", ""},
      {"x.sys/e", 1, "e", "C:\\work\\x.sys"},
      {"/E", 1, "", "C:\\work\\/E"},
      {"/e\t", 1, "", "C:\\work\\/e\t"},
      {"/ex", 1, "", "C:\\work\\/ex"},
      {"/e /?", 0, "e", ""},
      {"-i /x", 1, "", "C:\\work\\/x"},
      {"/i C:\\a.sys /?", 0, "i", "C:\\a.sys"},
      {"-?", 0, "", ""},
      {"/? /i", 0, "", ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.line);
    StartFresh();
    EXPECT_EQ(c.result, ParseCommandLine(c.line));
    EXPECT_EQ(c.switches, SetSwitches());
    EXPECT_STREQ(c.path, DriverPath);
  }
}

// A refusal is the run's outcome, which "/e" asks for wherever it stands on the line: also after
// the token that was refused, which the parse never reaches.
TEST_F(CommandLine, RefusalIsTheOutcomeAndExitCodeIsAskedAnywhere) {
  // 3 + 300 + 4 = 307 characters, well past the limit of 259.
  const std::string kLong = "C:\\" + std::string(300, 'a') + ".sys";
  // The usage box answers 0 as a refusal does, but its outcome stays 0: only the path that was too
  // long sets an error.
  struct {
    std::string line;
    DWORD exitCode;
    ResultCode outcome;
  } const cases[] = {
      {"/e /i " + kLong, 1, ERROR_FILENAME_EXCED_RANGE},
      {"/i " + kLong + " /e", 1, ERROR_FILENAME_EXCED_RANGE},
      {"/i " + kLong, 0, ERROR_FILENAME_EXCED_RANGE},
      {"/e /?", 1, 0},
      {"/i /e C:\\a.sys", 1, 0},
  };
  for (const auto& c : cases) {
    // Cut short, since most of these lines hold the long path.
    SCOPED_TRACE(c.line.substr(0, 20));
    StartFresh();
    ParseCommandLine(c.line.c_str());
    EXPECT_EQ(c.exitCode, RunMode.exitCode);
    EXPECT_EQ(c.outcome, RunOutcome);
  }
}

TEST_F(CommandLine, UsageBoxShowsTheUsageTextAlone) {
  // "/s" comes first and still does not hold back the usage box, which is no error report.
  EXPECT_EQ(0, ParseCommandLine("/s /?"));
  ASSERT_EQ(1u, fake::boxes.size());
  const fake::Box& box = fake::boxes[0];
  EXPECT_EQ(nullptr, box.owner);
  EXPECT_EQ("Tavrin", box.caption);
  EXPECT_EQ(static_cast<UINT>(MB_ICONINFORMATION), box.type);
  EXPECT_EQ(
      "Usage: TAVRIN [options] [driver filename]\n\nOptions:\n\t/i\tinstall and start a driver\n\t/u\tstop and "
      "remove a driver\n\t/c\tconfirm operation (on success)\n\t/s\tno message boxes on error\n\t/m\tmove driver "
      "to installation directory\n\t/e\tend with the outcome as exit code",
      box.text);
}

// The joining backslash is added also when the directory ends in one: "C:\" and "\" and "a.sys".
TEST_F(CommandLine, DriveRootGivesTwoBackslashesAsItComes) {
  fake::system.currentDirectory = "C:\\";
  ParseCommandLine("a.sys");
  EXPECT_STREQ("C:\\\\a.sys", DriverPath);
}

TEST_F(CommandLine, AsksForTheCurrentDirectoryOnlyForRelativePaths) {
  // The order of the two parses matters: Called looks through the calls logged so far, so the
  // paths that need no directory come first. A leading backslash counts as such a path.
  ParseCommandLine("/i C:\\a.sys \\b.sys");
  EXPECT_FALSE(fake::Called("GetCurrentDirectoryW"));
  ParseCommandLine("b.sys");
  EXPECT_TRUE(fake::Called("GetCurrentDirectoryW"));
}

TEST_F(CommandLine, EachParseStartsFromNoSwitches) {
  // No fresh start between the two parses: the second itself has to clear what the first one set.
  ParseCommandLine("/i /u /s /c /m");
  ParseCommandLine("C:\\a.sys");
  EXPECT_EQ("", SetSwitches());
}

// A path that does not fit is refused whole: a shortened one would name a different file.
TEST_F(CommandLine, RefusesPathsLongerThan259Characters) {
  // 3 + 240 = 243, which with the joining backslash leaves room for a name of 15.
  const std::string dir = "C:\\" + std::string(240, 'd');  // 243 characters
  struct {
    std::string line;
    std::string currentDirectory;
    int result;
  } const cases[] = {
      {"C:\\" + std::string(256, 'a'), "C:\\work", 1},  // 259 characters: fits
      {"C:\\" + std::string(257, 'a'), "C:\\work", 0},  // 260
      {"/i C:\\" + std::string(300, 'a') + " /?", "C:\\work", 0},
      {std::string(15, 'a'), dir, 1},            // 243 + 1 + 15 = 259
      {std::string(16, 'a'), dir, 0},            // 260
      {"a", "C:\\" + std::string(300, 'd'), 0},  // the directory alone does not fit
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line.size());
    StartFresh();
    fake::system.currentDirectory = c.currentDirectory;
    EXPECT_EQ(c.result, ParseCommandLine(c.line.c_str()));
    // Holds for a refusal as well: what is left in DriverPath never exceeds the limit.
    EXPECT_LE(strlen(DriverPath), 259u);
    if (c.result == 0) {
      // One box and no more: in the row that ends in "/?" the refusal comes first, so the usage
      // text is never shown.
      ASSERT_EQ(1u, fake::boxes.size());
      EXPECT_EQ("Driver path is too long (at most 259 characters)", fake::boxes[0].text);
      EXPECT_EQ("Tavrin", fake::boxes[0].caption);
      EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), fake::boxes[0].type);
      EXPECT_EQ(nullptr, fake::boxes[0].owner);
    } else {
      EXPECT_TRUE(fake::boxes.empty());
      // The accepted rows lie exactly on the limit, so a path cut by even one character would fail
      // here.
      EXPECT_EQ(259u, strlen(DriverPath));
    }
  }
}

}  // namespace

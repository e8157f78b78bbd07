// Every text that the platform fills into a fixed buffer is used whole or refused, at the exact
// limit, on a single-byte code page and on code page 932, where the platform cuts before a
// two-byte character that would not fit and so can answer one byte short of a full buffer.
#include <gtest/gtest.h>

#include <string>

#include "app/command_line.h"
#include "dialog_run.h"
#include "texts.h"

namespace {

using namespace dialog_run;

// One two-byte character of code page 932 (HIRAGANA LETTER A), and n of them.
const std::string kPair = "\x82\xA0";
std::string Pairs(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += kPair;
  return text;
}

struct LengthCase {
  const char* what;
  bool dbcs;         // code page 932
  std::string text;  // the text the platform holds
  bool whole;        // used whole; otherwise refused
};

// Texts at the limit of a 259-character path, each a path whose service name fits.
const LengthCase kPathCases[] = {
    {"259 bytes", false, "C:\\d\\" + Repeat('b', 254), true},
    {"260 bytes", false, "C:\\d\\" + Repeat('b', 255), false},
    {"259 bytes ending with a whole pair", true, "C:\\d\\" + Pairs(127), true},
    {"260 bytes ending with a whole pair", true, "C:\\d\\b" + Pairs(127), false},
    {"259 single bytes and a pair", true, "C:\\d\\" + Repeat('b', 254) + kPair, false},
    {"260 single bytes and a pair", true, "C:\\d\\" + Repeat('b', 255) + kPair, false},
    {"9 single bytes and 150 pairs", true, "C:\\d\\bbbb" + Pairs(150), false},
};

class FixedBuffers : public DialogRun {
 protected:
  void SetUpCase(const LengthCase& c) {
    StartFresh();
    if (c.dbcs) fake::UseCodePage932();
  }
};

TEST_F(FixedBuffers, PathBoxIsRegisteredWholeOrRefused) {
  for (const LengthCase& c : kPathCases) {
    SCOPED_TRACE(c.what);
    SetUpCase(c);
    Given(NONE);
    User({[&] { fake::TypePath(c.text); }, [] { fake::Click(IDC_INSTALL); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    if (c.whole) {
      ASSERT_EQ(1u, fake::services.size());
      EXPECT_EQ(c.text, fake::services.begin()->second.imagePath);
      EXPECT_EQ("Install: Operation was successful", Text(IDC_STATUS));
    } else {
      EXPECT_TRUE(fake::services.empty()) << "nothing registered";
      EXPECT_EQ(std::string("Install: ") + kPathTooLong, Text(IDC_STATUS));
    }
    EXPECT_EQ(c.text, Text(IDC_PATH)) << "the box keeps what was typed";
  }
}

TEST_F(FixedBuffers, RecentPathIsOfferedWholeOrNotAtAll) {
  for (const LengthCase& c : kPathCases) {
    SCOPED_TRACE(c.what);
    SetUpCase(c);
    fake::SetProfileValue(kIni, "Recent", "filename", c.text);
    Given(NONE);
    User({fake::PressEscape});
    EXPECT_EQ(1, Run());
    EXPECT_EQ(c.whole ? c.text : "", Text(IDC_PATH));
    EXPECT_EQ(c.text, fake::ProfileValue(kIni, "Recent", "filename")) << "never written back cut";
  }
}

TEST_F(FixedBuffers, StoredLineRunsWholeOrGetsTheTooLongBox) {
  struct {
    const char* what;
    bool dbcs;
    std::string line;
    bool whole;
  } const cases[] = {
      {"259 bytes", false, "/u C:\\d\\" + Repeat('b', 251), true},
      {"260 bytes", false, "/u C:\\d\\" + Repeat('b', 252), false},
      {"259 bytes ending with a whole pair", true, "/u C:\\d\\b" + Pairs(125), true},
      {"260 bytes ending with a whole pair", true, "/u C:\\d\\" + Pairs(126), false},
      {"315 bytes: 9 single and 153 pairs", true, "/i C:\\d\\b" + Pairs(153), false},
  };
  for (const auto& c : cases) {
    for (const char* key : {"runonce", "run"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + key);
      StartFresh();
      if (c.dbcs) fake::UseCodePage932();
      fake::dialogShortcut = true;
      fake::dialogShortcutValue = 0;
      fake::SetProfileValue(kIni, "AutoRun", key, c.line);
      std::string tail = "/s C:\\real.sys";
      EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
      if (c.whole) {
        EXPECT_EQ(c.line.substr(3), std::string(DriverPath));
        EXPECT_EQ(1, fake::dialogRuns);
        EXPECT_TRUE(fake::boxes.empty());
      } else {
        EXPECT_EQ(0, fake::dialogRuns) << "nothing runs";
        EXPECT_EQ(std::vector<std::string>{kPathTooLong}, BoxTexts());
        EXPECT_STREQ("", DriverPath);
      }
      EXPECT_EQ(c.line, fake::ProfileValue(kIni, "AutoRun", key)) << "the line stays";
    }
  }
}

// The settings file is named after the module path only when the platform gave that path whole.
TEST_F(FixedBuffers, ModulePathGivesASettingsFileOnlyWhenWhole) {
  struct {
    const char* what;
    bool dbcs;
    std::string module;
    bool settingsFile;  // beside the module, its extension replaced
  } const cases[] = {
      {"259 bytes", false, "C:\\t\\" + Repeat('m', 250) + ".exe", true},
      {"260 bytes", false, "C:\\t\\" + Repeat('m', 251) + ".exe", false},
      {"cut after a folder with a dot", false, "C:\\a.b\\" + Repeat('m', 300), false},
      {"259 bytes with pairs", true, "C:\\t\\" + Pairs(125) + ".exe", true},
      {"260 bytes with pairs", true, "C:\\t\\m" + Pairs(125) + ".exe", false},
      // Cut before a pair, one byte short of the buffer: the kept part still has a dot.
      {"a dot in a folder, then pairs", true, "C:\\a.b\\" + Pairs(150), false},
      {"a dot in a folder, then pairs, one byte less", true, "C:\\a.b\\m" + Pairs(150), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    if (c.dbcs) fake::UseCodePage932();
    fake::system.modulePath = c.module;
    memset(SettingsPath, 0, sizeof SettingsPath);
    fake::dialogShortcut = true;
    fake::dialogShortcutValue = 1;
    std::string tail = "/u";
    EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
    std::string expected = c.settingsFile ? c.module.substr(0, c.module.size() - 4) + ".ini" : "";
    EXPECT_EQ(expected, std::string(SettingsPath));
    if (expected.empty()) {
      EXPECT_FALSE(fake::Called("GetPrivateProfileStringA"));
      EXPECT_FALSE(fake::Called("WritePrivateProfileStringA"));
    }
    EXPECT_EQ(1u, RunMode.uninstall) << "the run goes on without settings";
  }
}

// A relative path is composed with the current directory whole, also when that holds pairs.
TEST_F(FixedBuffers, RelativePathWithADoubleByteDirectoryFitsExactly) {
  struct {
    const char* what;
    std::string name;
    bool whole;
  } const cases[] = {
      {"259 bytes", Repeat('a', 15), true},
      {"260 bytes", Repeat('a', 16), false},
  };
  const std::string directory = "C:\\" + Pairs(120);  // 243 bytes
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::UseCodePage932();
    fake::system.currentDirectory = directory;
    std::string line = "/u " + c.name;
    EXPECT_EQ(c.whole ? 1 : 0, ParseCommandLine(line.c_str()));
    EXPECT_EQ(c.whole ? directory + "\\" + c.name : "", std::string(DriverPath));
    EXPECT_EQ(c.whole ? std::vector<std::string>{} : std::vector<std::string>{kPathTooLong}, BoxTexts());
  }
}

}  // namespace

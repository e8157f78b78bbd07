// Every text that enters a fixed buffer is used whole or refused, at the exact limit, counted as
// the platform counts it: 259 UTF-16 units for a path, 255 for a name, in every code page. The
// letters take one, two or three bytes in UTF-8 and two on code page 932; a four-byte character
// is two units.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/settings.h"
#include "dialog_run.h"
#include "texts.h"

namespace {

using namespace dialog_run;

const char kCyrillic[] = "\xD0\xB4";           // U+0434: two bytes in UTF-8
const char kHiragana[] = "\xE3\x81\x82";       // U+3042: three bytes in UTF-8, two on 932
const char kFourBytes[] = "\xF0\x9F\x98\x80";  // U+1F600: four bytes in UTF-8, two units

std::string Times(const std::string& piece, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

size_t Units(const std::string& utf8) { return fake::Utf16(utf8).size(); }

// The bytes of a text in the process code page: what a settings file saved in it holds.
std::string Bytes(const std::string& utf8) { return fake::Encode(fake::Utf16(utf8), false, nullptr); }

// A text of exactly `units` units: head, then letters, then tail; with `fourBytes` its last two
// units before the tail are one four-byte character.
std::string OfUnits(size_t units, const std::string& head, const std::string& letter, const std::string& tail = "",
                    bool fourBytes = false) {
  size_t room = units - Units(head) - Units(tail) - (fourBytes ? 2 : 0);
  return head + Times(letter, room / Units(letter)) + (fourBytes ? kFourBytes : "") + tail;
}

struct Edge {
  std::string what;
  UINT codePage;
  std::string letter;
  bool fourBytes;
};

// The letters of each code page that the limits are tried with.
std::vector<Edge> Edges() {
  return {
      {"one-byte letters, UTF-8", CP_UTF8, "b", false},
      {"two-byte letters, UTF-8", CP_UTF8, kCyrillic, false},
      {"three-byte letters, UTF-8", CP_UTF8, kHiragana, false},
      {"one four-byte character, UTF-8", CP_UTF8, "b", true},
      {"one-byte letters, 932", 932, "b", false},
      {"two-byte letters, 932", 932, kHiragana, false},
  };
}

struct LengthCase {
  std::string what;
  UINT codePage;
  std::string text;  // the text the platform holds, in UTF-8
  bool whole;        // used whole; otherwise refused
};

// For each edge, a text of `limit` units and one of a unit more, built by make.
template <typename Make>
std::vector<LengthCase> AtTheLimit(size_t limit, Make make) {
  std::vector<LengthCase> cases;
  for (const Edge& e : Edges())
    for (size_t units : {limit, limit + 1})
      cases.push_back({e.what + ", " + std::to_string(units) + " units", e.codePage, make(units, e), units == limit});
  return cases;
}

// Paths whose service name fits: "C:\d\" and the letters.
std::vector<LengthCase> PathCases() {
  std::vector<LengthCase> cases =
      AtTheLimit(259, [](size_t units, const Edge& e) { return OfUnits(units, "C:\\d\\", e.letter, "", e.fourBytes); });
  // On 932 a box of 309 bytes holds 159 characters: whole, since the limit counts characters.
  cases.push_back({"9 single bytes and 150 pairs on 932", 932, "C:\\d\\bbbb" + Times(kHiragana, 150), true});
  return cases;
}

class FixedBuffers : public DialogRun {
 protected:
  void SetUpCase(UINT codePage) {
    StartFresh();
    if (codePage == 932) fake::UseCodePage932();
  }
};

TEST_F(FixedBuffers, PathBoxIsRegisteredWholeOrRefused) {
  for (const LengthCase& c : PathCases()) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    Given(NONE);
    User({[&] { fake::TypePath(c.text); }, [] { fake::Click(IDC_INSTALL); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    if (c.whole) {
      ASSERT_EQ(1u, fake::services.size());
      EXPECT_EQ(c.text, fake::services.begin()->second.imagePath);
      EXPECT_EQ("Install: Operation was successful", Text(IDC_STATUS));
      EXPECT_EQ(c.text, fake::Truth(fake::ProfileValue(kIni, "Recent", "filename").c_str())) << "remembered whole";
    } else {
      EXPECT_TRUE(fake::services.empty()) << "nothing registered";
      EXPECT_EQ(std::string("Install: ") + kPathTooLong, Text(IDC_STATUS));
      EXPECT_FALSE(fake::HasProfileKey(kIni, "Recent", "filename")) << "never remembered";
    }
    EXPECT_EQ(c.text, Text(IDC_PATH)) << "the box keeps what was typed";
  }
}

TEST_F(FixedBuffers, RecentPathIsOfferedWholeOrNotAtAll) {
  for (const LengthCase& c : PathCases()) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    fake::SetProfileValue(kIni, "Recent", "filename", Bytes(c.text));
    Given(NONE);
    User({fake::PressEscape});
    EXPECT_EQ(1, Run());
    EXPECT_EQ(c.whole ? c.text : "", Text(IDC_PATH));
    EXPECT_EQ(Bytes(c.text), fake::ProfileValue(kIni, "Recent", "filename")) << "never written back cut";
  }
}

// The file dialog's buffer holds a path of 259 units and its terminator: a longer choice fails
// the dialog, which changes nothing.
TEST_F(FixedBuffers, BrowseTakesAWholePathOrNothing) {
  for (const LengthCase& c : PathCases()) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    fake::openFile.pick = true;
    fake::openFile.choice = c.text;
    Given(NONE, kDriver);
    User({[] { fake::Click(IDC_BROWSE); }, [] { fake::Click(IDC_INSTALL); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    EXPECT_EQ(c.whole ? c.text : kDriver, Text(IDC_PATH));
    ASSERT_EQ(1u, fake::services.size());
    EXPECT_EQ(c.whole ? c.text : kDriver, fake::services.begin()->second.imagePath);
  }
}

// A stored line over 259 units is refused with its own words; one that fits runs whole.
TEST_F(FixedBuffers, StoredLineRunsWholeOrGetsTheTooLongBox) {
  std::vector<LengthCase> cases = AtTheLimit(
      259, [](size_t units, const Edge& e) { return OfUnits(units, "/u C:\\d\\", e.letter, "", e.fourBytes); });
  cases.push_back({"9 single bytes and 153 pairs on 932: 315 bytes", 932, "/i C:\\d\\b" + Times(kHiragana, 153), true});
  for (const LengthCase& c : cases) {
    for (const char* key : {"runonce", "run"}) {
      SCOPED_TRACE(c.what + ", " + key);
      SetUpCase(c.codePage);
      fake::dialogShortcut = true;
      fake::dialogShortcutValue = 0;
      fake::SetProfileValue(kIni, "AutoRun", key, Bytes(c.text));
      std::string tail = "/s C:\\real.sys";
      EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
      if (c.whole) {
        EXPECT_EQ(Bytes(c.text.substr(3)), std::string(DriverPath));
        EXPECT_EQ(1, fake::dialogRuns);
        EXPECT_TRUE(fake::boxes.empty());
      } else {
        EXPECT_EQ(0, fake::dialogRuns) << "nothing runs";
        EXPECT_EQ(std::vector<std::string>{kStoredLineTooLong}, BoxTexts());
        EXPECT_STREQ("", DriverPath);
      }
      EXPECT_EQ(Bytes(c.text), fake::ProfileValue(kIni, "AutoRun", key)) << "the line stays";
    }
  }
}

// A path token of 259 units is taken whole, on the command line and in a stored line; a longer one
// is refused with the path's words.
TEST_F(FixedBuffers, CommandLinePathIsTakenWholeOrRefused) {
  for (const LengthCase& c : PathCases()) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    std::string line = "/u " + c.text;
    fake::process.commandLine = "Tavrin.exe " + line;
    EXPECT_EQ(c.whole ? 1 : 0, ParseCommandLine(Bytes(line).c_str()));
    EXPECT_EQ(c.whole ? Bytes(c.text) : "", std::string(DriverPath));
    EXPECT_EQ(c.whole ? std::vector<std::string>{} : std::vector<std::string>{kPathTooLong}, BoxTexts());
  }
}

// A relative path is composed with the current directory whole, and counted once composed: a
// stored line that fits but whose path, joined to the directory, does not, is too long a path.
TEST_F(FixedBuffers, RelativePathIsCountedWithItsDirectory) {
  for (const LengthCase& c : AtTheLimit(259, [](size_t units, const Edge&e) {
         // 242 units of directory, its backslash, then a relative name.
         return OfUnits(242, "C:\\", e.letter) + "|" + OfUnits(units - 243, "", "a", "", e.fourBytes);
       })) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    size_t bar = c.text.find('|');
    fake::system.currentDirectory = c.text.substr(0, bar);
    std::string name = c.text.substr(bar + 1);
    fake::SetProfileValue(kIni, "AutoRun", "runonce", Bytes("/u " + name));
    fake::dialogShortcut = true;
    std::string tail;
    EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
    std::string whole = fake::system.currentDirectory + "\\" + name;
    ASSERT_EQ(c.whole ? 259u : 260u, Units(whole));
    EXPECT_EQ(c.whole ? Bytes(whole) : "", std::string(DriverPath));
    EXPECT_EQ(c.whole ? std::vector<std::string>{} : std::vector<std::string>{kPathTooLong}, BoxTexts());
  }
}

// Past the limit the composed path may not even fit the buffer in bytes: a whole directory of
// three-byte letters and a name of two. That refusal is the same.
TEST_F(FixedBuffers, RelativePathBeyondThePathBufferIsRefused) {
  SetUpCase(CP_UTF8);
  fake::system.currentDirectory = OfUnits(259, "C:\\", kHiragana);
  std::string name = Times(kHiragana, 2);
  ASSERT_LT(PATH_BUFFER - 1, fake::system.currentDirectory.size() + 1 + name.size());
  fake::SetProfileValue(kIni, "AutoRun", "runonce", "/u " + name);
  fake::dialogShortcut = true;
  std::string tail;
  EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
  EXPECT_EQ("", std::string(DriverPath));
  EXPECT_EQ(std::vector<std::string>{kPathTooLong}, BoxTexts());
  EXPECT_EQ(0, fake::dialogRuns);
}

// The settings file is named after the module path only when that path, and the settings path,
// are whole.
TEST_F(FixedBuffers, ModulePathGivesASettingsFileOnlyWhenWhole) {
  std::vector<LengthCase> cases = AtTheLimit(
      259, [](size_t units, const Edge& e) { return OfUnits(units, "C:\\t\\", e.letter, ".exe", e.fourBytes); });
  cases.push_back({"cut after a folder with a dot", CP_UTF8, "C:\\a.b\\" + Times("m", 300), false});
  cases.push_back({"a dot in a folder, then pairs", 932, "C:\\a.b\\" + Times(kHiragana, 300), false});
  // A long extension makes the settings path the shorter: the module path's own length decides.
  cases.push_back({"259 units, the settings path short", CP_UTF8, "C:\\t\\m." + Times("e", 252), true});
  cases.push_back({"260 units, the settings path short", CP_UTF8, "C:\\t\\m." + Times("e", 253), false});
  for (const LengthCase& c : cases) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    fake::system.modulePath = c.text;
    memset(SettingsPath, 0, sizeof SettingsPath);
    fake::dialogShortcut = true;
    fake::dialogShortcutValue = 1;
    std::string tail = "/u";
    EXPECT_EQ(0, WinMain(AppInstance, nullptr, &tail[0], 1));
    std::string expected = c.whole ? Bytes(c.text.substr(0, c.text.rfind('.')) + ".ini") : "";
    EXPECT_EQ(expected, std::string(SettingsPath));
    if (expected.empty()) {
      EXPECT_FALSE(fake::Called("GetPrivateProfileStringA"));
      EXPECT_FALSE(fake::Called("WritePrivateProfileStringA"));
    }
    EXPECT_EQ(1u, RunMode.uninstall) << "the run goes on without settings";
  }
}

// The installed image path names the file that the move copies over: whole, or the move refuses.
TEST_F(FixedBuffers, MoveCopiesOverAWholeImagePathOnly) {
  for (const LengthCase& c : AtTheLimit(259, [](size_t units, const Edge&e) {
         return OfUnits(units, "C:\\", e.letter, "\\mydrv.sys", e.fourBytes);
       })) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    fake::files.contents[kDriver] = "new image";
    fake::AddService("mydrv", c.text);
    Given(M, kDriver);
    User({fake::PressEscape});
    Run();
    EXPECT_EQ(c.whole, fake::files.contents.count(c.text) == 1) << "copied over the image";
    if (!c.whole) EXPECT_EQ(std::string("Install: ") + kPathTooLong, Text(IDC_STATUS));
    EXPECT_EQ(c.whole ? c.text : kDriver, Text(IDC_PATH));
  }
}

// A name of 255 units is registered whole; one more is refused, never cut into another's name.
TEST_F(FixedBuffers, ServiceNameIsRegisteredWholeOrRefused) {
  for (const LengthCase& c :
       AtTheLimit(255, [](size_t units, const Edge&e) { return OfUnits(units, "", e.letter, "", e.fourBytes); })) {
    SCOPED_TRACE(c.what);
    SetUpCase(c.codePage);
    std::string path = "C:\\" + c.text;  // no extension: the path fits either way
    Given(NONE);
    User({[&] { fake::TypePath(path); }, [] { fake::Click(IDC_INSTALL); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    if (c.whole) {
      ASSERT_EQ(1u, fake::services.count(c.text));
      EXPECT_EQ(path, fake::services[c.text].imagePath);
    } else {
      EXPECT_TRUE(fake::services.empty());
      EXPECT_EQ("Install: Invalid service name", Text(IDC_STATUS));
    }
  }
}

}  // namespace

// The program entry and its settings file.
#include <gtest/gtest.h>

#include <string>

#include "base/settings.h"
#include "fresh_process.h"
#include "texts.h"

// Checks how the entry turns a command line and a settings file into one run of the dialog. The
// first tests call the path helper directly; the rest go through a fixture that resets the faked
// platform, stores lines under AutoRun, calls WinMain and then reads the globals it filled and the
// calls the fake recorded. The fixture replaces the modal dialog with a preset end value, so only
// the entry's own decisions are under test. The last test starts one level higher, at the process
// entry, and reads the exit code. Stored values must be set after a reset and before the run.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandTail, int);

namespace {

// The search for the dot does not stop at the last backslash, so a module without an extension in
// C:\my.tools loses part of its directory: the result is C:\my.ini.
TEST(SettingsPath, ReplacesTheLastDotOfTheWholePath) {
  struct {
    const char* module;
    const char* settings;
  } const cases[] = {
      {"C:\\Tools\\Tavrin.exe", "C:\\Tools\\Tavrin.ini"},
      {"C:\\Tools\\Tavrin.new.exe", "C:\\Tools\\Tavrin.new.ini"},
      {"C:\\my.tools\\Tavrin", "C:\\my.ini"},
      {"C:\\tools\\Tavrin", "C:\\tools\\Tavrin.ini"},  // no dot at all: appended
      {"C:\\Tools\\Tavrin.e", "C:\\Tools\\Tavrin.ini"},
  };
  for (const auto& c : cases) {
    // The filler makes a call that returns true without writing anything fail the comparison.
    char out[260] = "unchanged";
    EXPECT_TRUE(MakeSettingsPath(c.module, out, sizeof out));
    EXPECT_STREQ(c.settings, out);
  }
}

TEST(SettingsPath, RefusesAPathThatWouldNotFit) {
  // A two-character extension makes the settings path one character longer than the module's.
  std::string fits = "C:\\" + std::string(252, 'a') + ".ex";  // settings path: 259 characters
  // 3 + 253 + 4 characters make 260, which leaves no room in the 260-byte buffer for the
  // terminating null; the path above ends at 259 and just fits.
  std::string over = "C:\\" + std::string(253, 'a') + ".ex";  // 260
  char out[260];
  EXPECT_TRUE(MakeSettingsPath(fits.c_str(), out, sizeof out));
  EXPECT_EQ(259u, strlen(out));
  EXPECT_FALSE(MakeSettingsPath(over.c_str(), out, sizeof out));
  // The buffer still held the 259-character path from the call before, so this shows that a
  // refusal empties it.
  EXPECT_STREQ("", out);
}

class Entry : public FreshProcess {
 protected:
  // The base runs first, so that nothing it resets can undo the two settings made here. Tests that
  // loop call this again for each case.
  void StartFresh() override {
    FreshProcess::StartFresh();
    fake::dialogShortcut = true;
    fake::dialogShortcutValue = 1;
  }
  // WinMain takes a writable string, hence the copy, which lives until the call returns. For an
  // empty tail, &copy[0] points at the terminating null.
  int Run(const char* tail) {
    std::string copy = tail;
    return WinMain(reinterpret_cast<HINSTANCE>(0x400000), nullptr, &copy[0], 1);
  }
  bool HasRunonce() { return fake::HasProfileKey(kIni, "AutoRun", "runonce"); }
};

// A line that has text wins whole and is never merged with the others: with runonce "/u /s", the
// path in the real tail is dropped and DriverPath stays empty. An empty runonce gives way to run,
// as a missing one does.
TEST_F(Entry, StoredLineReplacesTheRealOneInOrderOfPrecedence) {
  struct {
    const char* runonce;  // null: no key
    const char* run;
    const char* tail;
    const char* expectedPath;
    const char* expectedSwitch;  // one that must be set, or ""
  } const cases[] = {
      {nullptr, nullptr, "C:\\real.sys", "C:\\real.sys", ""},     {"/u /s", "/i", "C:\\real.sys", "", "u"},
      {"", "/i C:\\run.sys", "C:\\real.sys", "C:\\run.sys", "i"}, {nullptr, "/u", "C:\\real.sys", "", "u"},
      {"C:\\once.sys", nullptr, "/i", "C:\\once.sys", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    StartFresh();
    // A null leaves the key out, while "" stores an empty key; the table needs both.
    if (c.runonce) fake::SetProfileValue(kIni, "AutoRun", "runonce", c.runonce);
    if (c.run) fake::SetProfileValue(kIni, "AutoRun", "run", c.run);
    EXPECT_EQ(0, Run(c.tail));
    EXPECT_STREQ(c.expectedPath, DriverPath);
    const std::string expected = c.expectedSwitch;
    // Both switches are compared in each case, so one leaking in from a losing line fails too.
    EXPECT_EQ(expected == "u", RunMode.uninstall == 1);
    EXPECT_EQ(expected == "i", RunMode.install == 1);
  }
}

TEST_F(Entry, RunIsNotReadWhenRunonceHasALine) {
  fake::SetProfileValue(kIni, "AutoRun", "runonce", "/s");
  fake::SetProfileValue(kIni, "AutoRun", "run", "/i");
  Run("");
  // The blank after "run" keeps a read of runonce from matching.
  EXPECT_FALSE(fake::Called("GetPrivateProfileStringA AutoRun run "));
}

TEST_F(Entry, RunsTheDialogFromItsOwnModule) {
  EXPECT_EQ(0, Run(""));
  EXPECT_EQ(1, fake::dialogRuns);
  EXPECT_EQ("IDD_DRIVER", fake::dialog.templateName);
  EXPECT_EQ(nullptr, fake::dialog.owner);
  EXPECT_EQ(0, fake::dialog.initParam);
  EXPECT_NE(nullptr, fake::dialog.proc);
  EXPECT_STREQ(kIni, SettingsPath);
  EXPECT_EQ(reinterpret_cast<HINSTANCE>(0x400000), AppInstance);
}

// Only a positive end value deletes runonce; 0 and -1 both keep it for another attempt. The run
// key survives in each case.
TEST_F(Entry, DeletesRunonceAfterASuccessfulRunOnly) {
  struct {
    INT_PTR endValue;
    bool runonceStays;
  } const cases[] = {{1, false}, {-1, true}, {0, true}};  // -1: no dialog could be made
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endValue);
    StartFresh();
    // Must follow StartFresh, which sets the value back to 1.
    fake::dialogShortcutValue = c.endValue;
    fake::SetProfileValue(kIni, "AutoRun", "runonce", "/i /s C:\\a.sys");
    fake::SetProfileValue(kIni, "AutoRun", "run", "/u");
    EXPECT_EQ(0, Run(""));
    EXPECT_EQ(c.runonceStays, HasRunonce());
    EXPECT_EQ("/u", fake::ProfileValue(kIni, "AutoRun", "run"));
  }
}

// The deletion depends on how the dialog ended, not on which line governed the run, so a runonce
// that supplied nothing goes as well.
TEST_F(Entry, DeletesAnEmptyRunonceAfterARunGovernedByRun) {
  fake::SetProfileValue(kIni, "AutoRun", "runonce", "");
  fake::SetProfileValue(kIni, "AutoRun", "run", "/u");
  Run("");
  EXPECT_EQ(1u, RunMode.uninstall);
  EXPECT_FALSE(HasRunonce());
}

TEST_F(Entry, UsageLineRunsNoDialogAndKeepsRunonce) {
  for (const char* line : {"/?", "-?"}) {
    StartFresh();
    fake::SetProfileValue(kIni, "AutoRun", "runonce", line);
    EXPECT_EQ(0, Run(""));
    EXPECT_EQ(0, fake::dialogRuns);
    EXPECT_EQ(1u, fake::boxes.size());
    EXPECT_TRUE(HasRunonce());
  }
}

// A stored line is used whole or not at all: a cut one could name another driver.
TEST_F(Entry, StoredLineThatDoesNotFitIsRefused) {
  // 3 + 256 characters: the longest line that a 260-byte buffer holds with its null.
  const std::string kFits = "C:\\" + std::string(256, 'a');  // 259 characters
  struct {
    const char* what;
    const char* key;
    std::string line;
    bool refused;
  } const cases[] = {
      {"runonce of 259 characters", "runonce", kFits, false},
      {"runonce of 260 characters", "runonce", kFits + "b", true},
      {"runonce of 5000 characters", "runonce", "/i /s C:\\" + std::string(4990, 'a'), true},
      {"run of 260 characters", "run", kFits + "b", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::SetProfileValue(kIni, "AutoRun", c.key, c.line);
    // The real tail is a valid command, so falling back to it after a refusal would show as a
    // dialog run and a filled DriverPath.
    EXPECT_EQ(0, Run("/u C:\\real.sys"));
    EXPECT_EQ(c.refused ? 0 : 1, fake::dialogRuns);
    if (c.refused) {
      // Asserted rather than expected, because the next line indexes the first box.
      ASSERT_EQ(1u, fake::boxes.size());
      EXPECT_EQ("Driver path is too long (at most 259 characters)", fake::boxes[0].text);
      EXPECT_EQ("", std::string(DriverPath)) << "nothing of the line was taken";
      EXPECT_EQ(c.line, fake::ProfileValue(kIni, "AutoRun", c.key)) << "the line stays";
    } else {
      EXPECT_EQ(kFits, std::string(DriverPath));
    }
  }
}

// The second module path has 259 characters and fits by itself; its settings path would need 260.
// In both cases the real tail still governs the run.
TEST_F(Entry, WithoutASettingsFileNothingIsReadOrWritten) {
  const std::string tooLongModules[] = {
      "C:\\" + std::string(300, 'm') + ".exe",  // fills the module buffer
      "C:\\" + std::string(253, 'm') + ".ex",   // the settings path would not fit
  };
  for (const std::string& module : tooLongModules) {
    StartFresh();
    fake::system.modulePath = module;
    EXPECT_EQ(0, Run("/u"));
    EXPECT_STREQ("", SettingsPath);
    EXPECT_EQ(1u, RunMode.uninstall);
    EXPECT_FALSE(fake::Called("GetPrivateProfileStringA"));
    EXPECT_FALSE(fake::Called("WritePrivateProfileStringA"));
  }
}

// The process entry itself: the command line's tail, the image's start as the instance, and
// WinMain's value as the exit code.
extern "C" void WinMainCRTStartup();
// The linker places this symbol at the start of the image, so its address is the module's instance
// handle.
extern "C" IMAGE_DOS_HEADER __ImageBase;

TEST_F(Entry, ProcessEntryHandsTheTailToWinMainAndExitsWithItsValue) {
  struct {
    const char* what;
    const char* commandLine;
    const char* path;  // DriverPath afterwards
    DWORD uninstall;
    int dialogRuns;
  } const cases[] = {
      {"quoted name with blanks", "\"C:\\Program Files\\Tavrin.exe\" /u C:\\drv\\a.sys", "C:\\drv\\a.sys", 1, 1},
      {"plain name, blanks after it", "Tavrin.exe \t  C:\\drv\\b.sys", "C:\\drv\\b.sys", 0, 1},
      {"name only", "Tavrin.exe", "", 0, 1},
      {"usage", "Tavrin.exe /?", "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    // Cleared so that the check at the end proves this run set it, not an earlier one.
    AppInstance = nullptr;
    fake::process.commandLine = c.commandLine;
    WinMainCRTStartup();
    // Comparing the whole list also catches a second exit.
    EXPECT_EQ(std::vector<UINT>{0}, fake::process.exits);
    EXPECT_STREQ(c.path, DriverPath);
    EXPECT_EQ(c.uninstall, RunMode.uninstall);
    EXPECT_EQ(c.dialogRuns, fake::dialogRuns);
    if (c.dialogRuns) EXPECT_EQ(reinterpret_cast<HINSTANCE>(&__ImageBase), AppInstance);
  }
}

}  // namespace

// Every path and name reaches the service manager exactly as the platform holds it, or is refused.
// Under UTF-8 every character passes; on an older code page a letter that it lacks becomes "?"
// and some become a look-alike ("\uFF54" as "t", "\uFF3C" as "\\"): every place where text enters
// refuses those, with nothing made, changed, removed or copied.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialog_run.h"
#include "texts.h"

namespace {

using namespace dialog_run;

const char kFullwidthT[] = "\xEF\xBD\x94";                    // U+FF54, best fit "t" on 1252
const char kFullwidthBackslash[] = "\xEF\xBC\xBC";            // U+FF3C, best fit "\\" on 1252
const char kFullwidthC[] = "\xEF\xBC\xA3";                    // U+FF23, best fit "C" on 1252
const char kCyrillic[] = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // "Иван": "????" on 1252
const char kFourBytes[] = "\xF0\x9F\x98\x80";                 // U+1F600: none on 1252 or 932
const char kEAcute[] = "\xC3\xA9";                            // U+00E9: on 1252, none on 932

// A text that holds odd, on a code page; exact when the code page carries odd.
struct Odd {
  const char* what;
  UINT codePage;
  const char* odd;
  bool exact;
};
const Odd kOdds[] = {
    {"fullwidth t on 1252", 1252, kFullwidthT, false},
    {"fullwidth backslash on 1252", 1252, kFullwidthBackslash, false},
    {"fullwidth C on 1252", 1252, kFullwidthC, false},
    {"Cyrillic on 1252", 1252, kCyrillic, false},
    {"a four-byte character on 932", 932, kFourBytes, false},
    {"e acute on 932", 932, kEAcute, false},
    {"e acute on 1252", 1252, kEAcute, true},
    {"fullwidth t under UTF-8", CP_UTF8, kFullwidthT, true},
    {"fullwidth backslash under UTF-8", CP_UTF8, kFullwidthBackslash, true},
    {"Cyrillic under UTF-8", CP_UTF8, kCyrillic, true},
    {"a four-byte character under UTF-8", CP_UTF8, kFourBytes, true},
};

class ExactText : public DialogRun {
 protected:
  void SetUpCase(const Odd& o) {
    StartFresh();
    fake::system.codePage = o.codePage;
    if (o.codePage == 932) fake::UseCodePage932();
  }
  // Nothing was made, changed, removed or copied: the machine is as the case set it up.
  static void ExpectNothingDone(const std::vector<std::string>& names) {
    EXPECT_FALSE(fake::Called("CreateServiceA"));
    EXPECT_FALSE(fake::Called("ControlService"));
    EXPECT_FALSE(fake::Called("DeleteService"));
    EXPECT_FALSE(fake::Called("StartServiceA"));
    EXPECT_FALSE(fake::Called("CopyFileA"));
    EXPECT_EQ(names.size(), fake::services.size());
    for (const std::string& n : names) EXPECT_EQ(1u, fake::services.count(n)) << n;
  }
  static bool InDebugOutput(const std::string& text) {
    for (const std::string& line : fake::system.debugLines)
      if (line == "Tavrin: " + text) return true;
    return false;
  }
  // Runs the entry with the real command line holding tail, as the platform gives it in 8 bits.
  int RunEntry(const std::string& tail) {
    fake::process.commandLine = "Tavrin.exe " + tail;
    std::string ansi = fake::Ansi(tail);
    return WinMain(AppInstance, nullptr, &ansi[0], 1);
  }
};

// /u /s /c of another file whose first letter is "\uFF54": on 1252 the 8-bit
// line names the running tavsample; the run is refused and tavsample runs on. Under UTF-8 the name
// is one of its own, which is not installed.
TEST_F(ExactText, CommandLineIsTakenExactlyOrRefused) {
  for (const Odd& o : kOdds) {
    SCOPED_TRACE(o.what);
    SetUpCase(o);
    fake::AddService("tavsample", "C:\\drv\\tavsample.sys").state = SERVICE_RUNNING;
    fake::SetProfileValue(kIni, "AutoRun", "runonce", "");
    fake::dialogShortcut = true;
    fake::dialogShortcutValue = 1;
    std::string path = std::string("C:\\other\\") + o.odd + "avsample.sys";
    EXPECT_EQ(0, RunEntry("/u /s /c " + path));
    if (o.exact) {
      EXPECT_EQ(1, fake::dialogRuns);
      EXPECT_EQ(fake::Ansi(path), std::string(DriverPath));
    } else {
      EXPECT_EQ(0, fake::dialogRuns) << "nothing runs";
      EXPECT_EQ(std::vector<std::string>{kPathNotExact}, BoxTexts());
      EXPECT_TRUE(InDebugOutput(kPathNotExact));
      EXPECT_TRUE(fake::HasProfileKey(kIni, "AutoRun", "runonce")) << "runonce kept";
    }
    ExpectNothingDone({"tavsample"});
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), fake::services["tavsample"].state);
  }
}

// The same unattended run through the dialog: under UTF-8 the fullwidth name is not installed,
// and the running driver is left alone.
TEST_F(ExactText, UninstallOfTheFullwidthNameLeavesTheNamedDriverRunning) {
  StartFresh();
  fake::AddService("tavsample", "C:\\drv\\tavsample.sys").state = SERVICE_RUNNING;
  Given(U | S | C, (std::string("C:\\other\\") + kFullwidthT + "avsample.sys").c_str());
  EXPECT_EQ(0, Run());
  EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), fake::services["tavsample"].state);
  EXPECT_EQ(1u, fake::services.size());
  ASSERT_FALSE(fake::boxes.empty());
  EXPECT_EQ(std::string("Stop '") + kFullwidthT + "avsample': Driver (or service) is not installed",
            fake::boxes[0].text);
}

TEST_F(ExactText, PathBoxIsTakenExactlyOrRefused) {
  for (const Odd& o : kOdds) {
    SCOPED_TRACE(o.what);
    SetUpCase(o);
    fake::AddService("tavsample", "C:\\drv\\tavsample.sys").state = SERVICE_RUNNING;
    std::string path = std::string("C:\\drv") + o.odd + "\\tavsample.sys";
    Given(NONE);
    User({[&] { fake::TypePath(path); }, [] { fake::Click(IDC_INSTALL); }, [] { fake::Click(IDC_REMOVE); },
          fake::PressEscape});
    EXPECT_EQ(1, Run());
    if (o.exact) {
      EXPECT_EQ("Remove: Operation was successful", Text(IDC_STATUS)) << "the entry of that name went";
      EXPECT_EQ(path, fake::Truth(fake::ProfileValue(kIni, "Recent", "filename").c_str()));
    } else {
      EXPECT_EQ(std::string("Remove: ") + kPathNotExact, Text(IDC_STATUS));
      EXPECT_TRUE(InDebugOutput(std::string("Remove: ") + kPathNotExact));
      EXPECT_FALSE(fake::HasProfileKey(kIni, "Recent", "filename")) << "Close stores no mangled path";
      ExpectNothingDone({"tavsample"});
    }
    EXPECT_EQ(path, Text(IDC_PATH)) << "the box keeps what was typed";
  }
}

// The wide file dialog's choice goes into the box as it is; the status says what the box holds.
TEST_F(ExactText, BrowseChoiceIsTakenExactlyOrRefused) {
  for (const Odd& o : kOdds) {
    SCOPED_TRACE(o.what);
    SetUpCase(o);
    std::string path = std::string("C:\\drv") + o.odd + "\\mydrv.sys";
    fake::openFile.pick = true;
    fake::openFile.choice = path;
    Given(NONE, kDriver);
    User({[] { fake::Click(IDC_BROWSE); }, [] { fake::Click(IDC_INSTALL); }, fake::PressEscape});
    EXPECT_EQ(1, Run());
    EXPECT_EQ(path, Text(IDC_PATH));
    if (o.exact) {
      EXPECT_EQ(path, fake::services["mydrv"].imagePath);
    } else {
      EXPECT_EQ(std::string("Install: ") + kPathNotExact, Text(IDC_STATUS));
      ExpectNothingDone({});
    }
  }
}

// The current directory completes a relative path: it must be exact too.
TEST_F(ExactText, CurrentDirectoryIsTakenExactlyOrRefused) {
  for (const Odd& o : kOdds) {
    SCOPED_TRACE(o.what);
    SetUpCase(o);
    fake::system.currentDirectory = std::string("C:\\work") + o.odd;
    fake::dialogShortcut = true;
    EXPECT_EQ(0, RunEntry("/i mydrv.sys"));
    EXPECT_EQ(o.exact ? 1 : 0, fake::dialogRuns);
    EXPECT_EQ(o.exact ? fake::Ansi(fake::system.currentDirectory + "\\mydrv.sys") : "", std::string(DriverPath));
    if (!o.exact) EXPECT_EQ(std::vector<std::string>{kPathNotExact}, BoxTexts());
  }
}

// The executable's own path names the settings file: a mangled one would read another file.
TEST_F(ExactText, ModulePathNamesTheSettingsFileExactlyOrNone) {
  for (const Odd& o : kOdds) {
    SCOPED_TRACE(o.what);
    SetUpCase(o);
    fake::system.modulePath = std::string("C:\\Tools") + o.odd + "\\Tavrin.exe";
    memset(SettingsPath, 0, sizeof SettingsPath);
    fake::dialogShortcut = true;
    fake::dialogShortcutValue = 1;
    EXPECT_EQ(0, RunEntry("/u C:\\drv\\mydrv.sys"));
    EXPECT_EQ(o.exact ? fake::Ansi(std::string("C:\\Tools") + o.odd + "\\Tavrin.ini") : "", std::string(SettingsPath));
    EXPECT_EQ(!o.exact, InDebugOutput(kNoSettingsFile));
    EXPECT_EQ(o.exact, fake::Called("GetPrivateProfileStringA"));
    EXPECT_EQ(1, fake::dialogRuns) << "the run goes on without settings";
  }
}

// The installed image path is the file the move copies over, and the Windows directory completes
// a relative one: both exact, or the move refuses and copies nothing.
TEST_F(ExactText, InstalledImagePathIsTakenExactlyOrTheMoveRefuses) {
  struct Place {
    const char* what;
    void (*setUp)(const std::string& odd);
  } const places[] = {
      {"the image path", [](const std::string& odd) { fake::AddService("mydrv", "C:\\img" + odd + "\\mydrv.sys"); }},
      {"the Windows directory of a relative image path",
       [](const std::string& odd) {
         fake::system.windowsDirectory = "C:\\windows" + odd;
         fake::AddService("mydrv", "System32\\drivers\\mydrv.sys");
       }},
      {"the system directory of a driver not installed",
       [](const std::string& odd) { fake::system.systemDirectory = "C:\\windows" + odd + "\\system32"; }},
  };
  for (const Place& p : places) {
    for (const Odd& o : kOdds) {
      SCOPED_TRACE(std::string(p.what) + ", " + o.what);
      SetUpCase(o);
      fake::files.contents[kDriver] = "new image";
      p.setUp(o.odd);
      size_t entries = fake::services.size();
      Given(M, kDriver);
      User({fake::PressEscape});
      Run();
      if (o.exact) {
        EXPECT_TRUE(fake::Called("CopyFileA")) << Text(IDC_STATUS);
        EXPECT_NE(kDriver, Text(IDC_PATH)) << "the box names the copy";
      } else {
        EXPECT_EQ(std::string("Install: ") + kPathNotExact, Text(IDC_STATUS));
        EXPECT_FALSE(fake::Called("CopyFileA"));
        EXPECT_EQ(kDriver, Text(IDC_PATH));
      }
      EXPECT_EQ(entries, fake::services.size());
      EXPECT_FALSE(fake::Called("CreateServiceA"));
    }
  }
}

// A stored value is the file's bytes: under UTF-8 one that is not valid UTF-8 (the file was saved
// in another code page, or the platform read such bytes as U+FFFD) is refused; on 932 a byte
// sequence that the code page lacks is.
TEST_F(ExactText, StoredValueThatTheCodePageDoesNotHoldIsRefused) {
  struct {
    const char* what;
    UINT codePage;
    std::string bytes;
    const char* refusal;  // null: valid
  } const cases[] = {
      {"1252 bytes under UTF-8", CP_UTF8, "C:\\drv\xC4\\mydrv.sys", kStoredLineNotUtf8},
      {"a replacement character under UTF-8", CP_UTF8, "C:\\drv\xEF\xBF\xBD\\mydrv.sys", kStoredLineNotUtf8},
      {"a lone continuation byte under UTF-8", CP_UTF8, "C:\\drv\x80\\mydrv.sys", kStoredLineNotUtf8},
      {"a lead byte without its trail on 932", 932, "C:\\drv\x82 \\mydrv.sys", kStoredLineNotExact},
      {"UTF-8 under UTF-8", CP_UTF8, std::string("C:\\drv") + kCyrillic + "\\mydrv.sys", nullptr},
      {"1252 bytes on 1252", 1252, "C:\\drv\xC4\\mydrv.sys", nullptr},
  };
  for (const auto& c : cases) {
    for (const char* key : {"runonce", "run", "filename"}) {
      SCOPED_TRACE(std::string(c.what) + ", " + key);
      Odd o = {c.what, c.codePage, "", true};
      SetUpCase(o);
      bool line = std::string(key) != "filename";
      fake::SetProfileValue(kIni, line ? "AutoRun" : "Recent", key, line ? "/u " + c.bytes : c.bytes);
      if (line) {
        fake::dialogShortcut = true;
        fake::dialogShortcutValue = 1;
        EXPECT_EQ(0, RunEntry(""));
        EXPECT_EQ(c.refusal ? 0 : 1, fake::dialogRuns);
        EXPECT_EQ(c.refusal ? std::vector<std::string>{c.refusal} : std::vector<std::string>{}, BoxTexts());
        if (c.refusal) EXPECT_TRUE(InDebugOutput(c.refusal));
        // A run that went well clears runonce; a refused one keeps it.
        EXPECT_EQ(c.refusal || std::string(key) == "run", fake::HasProfileKey(kIni, "AutoRun", key));
      } else {
        Given(NONE);
        User({fake::PressEscape});
        EXPECT_EQ(1, Run());
        EXPECT_EQ(c.refusal ? "" : fake::Truth(c.bytes.c_str()), Text(IDC_PATH)) << "offered whole or not at all";
        EXPECT_EQ(c.bytes, fake::ProfileValue(kIni, "Recent", "filename")) << "never written back";
      }
      ExpectNothingDone({});
    }
  }
}

}  // namespace

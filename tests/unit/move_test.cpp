// The move: where the driver goes, and when it is there already.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialog_run.h"
#include "ui/move.h"

namespace {

using namespace dialog_run;

struct DestinationCase {
  const char* what;
  std::string imagePath;
  std::string systemDirectory;
  std::string name;
  bool fits;
  std::string expected;
};

TEST(MakeMoveDestination, NamesTheImageFileOrTheDriversDirectory) {
  const std::string dir240 = "C:\\" + std::string(237, 'd');
  // 259 units of up to three bytes: the directory is whole, its drivers directory past the buffer.
  std::string wideDir = "C:\\";
  for (int i = 0; i < 256; ++i) wideDir += "\xE3\x81\x82";
  const DestinationCase cases[] = {
      {"installed driver: its image file", "D:\\old\\x.sys", "C:\\windows\\system32", "mydrv", true, "D:\\old\\x.sys"},
      {"not installed: the drivers directory", "", "C:\\windows\\system32", "mydrv", true,
       "C:\\windows\\system32\\drivers\\mydrv.sys"},
      {"empty name", "", "C:\\windows\\system32", "", true, "C:\\windows\\system32\\drivers\\.sys"},
      // 240 + 9 + 6 + 4 = 259 characters: the longest that fits.
      {"exactly 259 characters", "", dir240, "abcdef", true, dir240 + "\\drivers\\abcdef.sys"},
      {"260 characters", "", dir240, "abcdefg", false, ""},
      {"a 255-character name", "", "C:\\windows\\system32", std::string(255, 'n'), false, ""},
      {"a whole system directory of three-byte letters", "", wideDir, "mydrv", false, ""},
      {"a 259-character image path", std::string(259, 'p'), "C:\\windows\\system32", "mydrv", true,
       std::string(259, 'p')},
  };
  for (const DestinationCase& c : cases) {
    SCOPED_TRACE(c.what);
    char out[PATH_BUFFER];
    out[0] = 'x';
    EXPECT_EQ(c.fits, MakeMoveDestination(c.imagePath.c_str(), c.systemDirectory.c_str(), c.name.c_str(), out));
    EXPECT_EQ(c.expected, out);
  }
}

// A second deploy of the same driver, under /i /m /s: the driver runs from its copy in the
// drivers directory, which cannot be written while it is loaded (every copy fails with 32, as
// the platform answers for that image). Only a copy that holds the same bytes is left alone, and
// the chain then replaces and starts the entry; anything else is copied, and fails, as before.
class MoveOverTheRunningCopy : public DriverOnDisk {
 protected:
  void StartFresh() override {
    DriverOnDisk::StartFresh();
    Given(I | M | S, kDriver);
    fake::AddService("mydrv", kDriversCopy).state = SERVICE_RUNNING;
    fake::files.copyFailure = ERROR_SHARING_VIOLATION;
  }
};

TEST_F(MoveOverTheRunningCopy, OnlyTheSameBytesAreLeftInPlace) {
  const std::string blocks(1300, 'b');  // more than two of the program's reads
  const std::string lastDiffers = blocks.substr(0, 1299) + "c";
  struct {
    const char* what;
    std::string source;
    const char* copy;  // the copy's bytes; null: no copy in the drivers directory
    std::function<void()> machine;
    bool inPlace;
  } const cases[] = {
      {"the same bytes", "new image", "new image", [] {}, true},
      {"the same bytes, over several reads", blocks, blocks.c_str(), [] {}, true},
      {"both empty", "", "", [] {}, true},
      {"other bytes of the same size", "new image", "old image", [] {}, false},
      {"the last byte differs, after several reads", blocks, lastDiffers.c_str(), [] {}, false},
      {"a longer copy", "new image", "new image and more", [] {}, false},
      {"a shorter copy", "new image", "new", [] {}, false},
      {"an empty copy", "new image", "", [] {}, false},
      {"no copy", "new image", nullptr, [] {}, false},
      {"the copy cannot be opened", "new image", "new image",
       [] { fake::FailNext("CreateFileA", ERROR_SHARING_VIOLATION); }, false},
      {"the source cannot be opened", "new image", "new image",
       [] { fake::FailNthCall("CreateFileA", 2, ERROR_ACCESS_DENIED); }, false},
      {"the files cannot be told apart", "new image", "new image",
       [] { fake::FailNthCall("GetFileInformationByHandle", 2, ERROR_ACCESS_DENIED); }, false},
      {"the copy cannot be read", "new image", "new image", [] { fake::FailNext("ReadFile", ERROR_ACCESS_DENIED); },
       false},
      {"a later read of the source fails", blocks, blocks.c_str(),
       [] { fake::FailNthCall("ReadFile", 4, ERROR_NOT_ENOUGH_MEMORY); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StartFresh();
    fake::files.contents[kDriver] = c.source;
    if (c.copy) fake::files.contents[kDriversCopy] = c.copy;
    c.machine();
    Run();
    EXPECT_EQ(!c.inPlace, fake::Called("CopyFileA"));
    if (!c.copy) EXPECT_FALSE(fake::Called(std::string("CreateFileA ") + kDriver)) << "the source opened for nothing";
    EXPECT_EQ(0, fake::OpenFileHandleCount());
    const fake::Service* entry = fake::FindService("mydrv");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(kDriversCopy, entry->imagePath);
    EXPECT_EQ(static_cast<DWORD>(SERVICE_RUNNING), entry->state);
    if (c.inPlace) {
      // As after a copy: the box and every later step name the place, and the chain goes on.
      EXPECT_EQ(kDriversCopy, Text(IDC_PATH));
      EXPECT_STREQ(kDriversCopy, DriverPath);
      EXPECT_EQ(0u, RunOutcome);
      EXPECT_TRUE(fake::Called("DeleteService") && fake::Called("CreateServiceA") && fake::Called("StartServiceA"))
          << "replaced and started";
      EXPECT_TRUE(BoxTexts().empty());
    } else {
      // As before the look: the copy fails, and the chain ends with the entry left as it was.
      EXPECT_EQ(kDriver, Text(IDC_PATH));
      EXPECT_EQ(static_cast<ResultCode>(ERROR_SHARING_VIOLATION), RunOutcome);
      EXPECT_FALSE(fake::Called("DeleteService") || fake::Called("CreateServiceA") || fake::Called("StartServiceA"));
      EXPECT_EQ(std::vector<std::string>{"Install 'mydrv': Sharing violation (cannot copy file)"}, BoxTexts());
    }
  }
}

// The look, as the copy, runs with redirection off, so that a 32-bit run reads the real system32,
// and has closed its files before redirection is back.
TEST_F(MoveOverTheRunningCopy, TheLookRunsWithRedirectionOff) {
  fake::files.contents[kDriversCopy] = "new image";
  Run();
  int off = At("Wow64DisableWow64FsRedirection"), on = At("Wow64RevertWow64FsRedirection");
  ASSERT_GE(off, 0);
  EXPECT_LT(off, At(std::string("CreateFileA ") + kDriversCopy));
  EXPECT_LT(At(std::string("CreateFileA ") + kDriversCopy), At(std::string("CreateFileA ") + kDriver));
  EXPECT_LT(At(std::string("CloseHandle ") + kDriversCopy), on);
  EXPECT_LT(At(std::string("CloseHandle ") + kDriver), on);
  EXPECT_FALSE(fake::Called("CopyFileA"));
}

// An entry registered from the source itself, under another name of that file (the folder's
// short form): the look finds one file, not two alike, so the copy onto itself is tried and
// fails, and the chain ends with the entry still in the deploy folder, as before the look.
TEST_F(MoveOverTheRunningCopy, TheSourceUnderAnotherNameIsNotInPlace) {
  const char kShortForm[] = "C:\\DEPLOY~1\\mydrv.sys";
  fake::AddService("mydrv", kShortForm).state = SERVICE_RUNNING;
  fake::files.otherNames[kShortForm] = kDriver;
  Run();
  EXPECT_TRUE(fake::Called(std::string("CreateFileA ") + kShortForm));
  EXPECT_TRUE(fake::Called(std::string("CopyFileA ") + kDriver + " -> " + kShortForm));
  EXPECT_EQ(static_cast<ResultCode>(ERROR_SHARING_VIOLATION), RunOutcome);
  EXPECT_EQ(kShortForm, fake::FindService("mydrv")->imagePath);
  EXPECT_EQ(0, fake::OpenFileHandleCount());
}

}  // namespace

// The move's pure halves: where the driver goes, and when it is there already.
#include <gtest/gtest.h>

#include <string>

#include "ui/move.h"

namespace {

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
  const DestinationCase cases[] = {
      {"installed driver: its image file", "D:\\old\\x.sys", "C:\\windows\\system32", "mydrv", true, "D:\\old\\x.sys"},
      {"not installed: the drivers directory", "", "C:\\windows\\system32", "mydrv", true,
       "C:\\windows\\system32\\drivers\\mydrv.sys"},
      {"empty name", "", "C:\\windows\\system32", "", true, "C:\\windows\\system32\\drivers\\.sys"},
      // 240 + 9 + 6 + 4 = 259 characters: the longest that fits.
      {"exactly 259 characters", "", dir240, "abcdef", true, dir240 + "\\drivers\\abcdef.sys"},
      {"260 characters", "", dir240, "abcdefg", false, ""},
      {"a 255-character name", "", "C:\\windows\\system32", std::string(255, 'n'), false, ""},
      {"a 259-character image path", std::string(259, 'p'), "C:\\windows\\system32", "mydrv", true,
       std::string(259, 'p')},
  };
  for (const DestinationCase& c : cases) {
    char out[260];
    out[0] = 'x';
    EXPECT_EQ(c.fits, MakeMoveDestination(c.imagePath.c_str(), c.systemDirectory.c_str(), c.name.c_str(), out))
        << c.what;
    EXPECT_EQ(c.expected, out) << c.what;
  }
}

TEST(SamePathIgnoringAsciiCase, FoldsOnlyTheLettersAToZ) {
  struct {
    const char* a;
    const char* b;
    bool same;
  } const cases[] = {
      {"C:\\Drivers\\MyDrv.SYS", "c:\\drivers\\mydrv.sys", true},
      {"C:\\a.sys", "C:\\a.sys", true},
      {"", "", true},
      {"C:\\a.sys", "C:\\a.sy", false},
      {"C:\\a.sy", "C:\\a.sys", false},
      {"C:\\a@.sys", "C:\\a`.sys", false},      // 0x40 and 0x60 differ by the case bit only
      {"C:\\a[.sys", "C:\\a{.sys", false},      // so do 0x5B and 0x7B
      {"C:\\\xC4.sys", "C:\\\xE4.sys", false},  // A and a with diaeresis in code page 1252
      {"C:\\a\\b.sys", "C:\\a/b.sys", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.same, SamePathIgnoringAsciiCase(c.a, c.b)) << c.a << " vs " << c.b;
}

}  // namespace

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

}  // namespace

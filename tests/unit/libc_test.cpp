// The executable's own C library functions, compiled here under other names so that the host's
// stay in place for everything else.
#include <gtest/gtest.h>

#include <cstring>

#define LIBC_NAME(name) own_##name
#include "base/libc.cpp"  // NOLINT(bugprone-suspicious-include)

namespace {

TEST(OwnMemory, CopiesAndFillsExactlyTheCountGiven) {
  for (size_t count : {0, 1, 7, 16}) {
    SCOPED_TRACE(count);
    unsigned char from[16], to[20], fill[20];
    for (size_t i = 0; i < sizeof from; ++i) from[i] = static_cast<unsigned char>(0xA0 + i);
    memset(to, '#', sizeof to);
    memset(fill, '#', sizeof fill);
    EXPECT_EQ(to + 1, own_memcpy(to + 1, from, count));
    EXPECT_EQ(fill + 1, own_memset(fill + 1, 0x141, count));  // only the low byte is stored
    EXPECT_EQ('#', to[0]);
    EXPECT_EQ('#', fill[0]);
    for (size_t i = 0; i < count; ++i) {
      EXPECT_EQ(from[i], to[1 + i]);
      EXPECT_EQ(0x41, fill[1 + i]);
    }
    for (size_t i = 1 + count; i < sizeof to; ++i) {
      EXPECT_EQ('#', to[i]) << "copied past the count";
      EXPECT_EQ('#', fill[i]) << "filled past the count";
    }
  }
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(OwnStrings, LengthAndOrderAsTheCLibraryGivesThem) {
  struct {
    const char* a;
    const char* b;
    int order;
  } const cases[] = {
      {"", "", 0},       {"abc", "abc", 0}, {"abc", "abd", -1},
      {"abd", "abc", 1}, {"ab", "abc", -1},  // a prefix sorts first
      {"abc", "ab", 1},  {"\xE9", "z", 1},   // bytes compare unsigned: above 127 is after ASCII
      {"z", "\xE9", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(c.order, Sign(own_strcmp(c.a, c.b)));
    EXPECT_EQ(c.order, Sign(strcmp(c.a, c.b))) << "the host disagrees";
    EXPECT_EQ(strlen(c.a), own_strlen(c.a));
  }
}

TEST(OwnStrings, SearchFindsTheFirstOrLastByteAndTheEnd) {
  const char text[] = "C:\\drv\\\xC8x\\a.sys";
  struct {
    int c;
    const char* first;  // null: not found
    const char* last;
  } const cases[] = {
      {'\\', text + 2, text + 9},   {'C', text, text},         {'s', text + 12, text + 14},
      {'q', nullptr, nullptr},      {0, text + 15, text + 15},  // the terminating zero is part of the text
      {'\xC8', text + 7, text + 7},                             // a byte above 127, passed as a negative char
      {0xC8, text + 7, text + 7},                               // and as an unsigned one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.c);
    EXPECT_EQ(c.first, own_strchr(text, c.c));
    EXPECT_EQ(c.last, own_strrchr(text, c.c));
  }
  EXPECT_EQ(nullptr, own_strchr("", 'a'));
  EXPECT_EQ(nullptr, own_strrchr("", 'a'));
}

}  // namespace

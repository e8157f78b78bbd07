#include "base/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A path or name either goes in whole or not at all; the buffer's tail is never touched.
TEST(AppendWhole, TakesThePieceWholeOrLeavesTheTextAsItWas) {
  struct {
    const char* what;
    const char* start;
    const char* piece;
    size_t size;
    bool fits;
    const char* after;
  } const cases[] = {
      {"room to spare", "ab", "cd", 8, true, "abcd"}, {"exactly full", "ab", "cd", 5, true, "abcd"},
      {"one over", "ab", "cd", 4, false, "ab"},       {"empty piece into a full buffer", "abc", "", 4, true, "abc"},
      {"empty start", "", "x", 2, true, "x"},         {"no room at all", "", "x", 1, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    strcpy(buffer, c.start);
    size_t length = strlen(c.start);
    EXPECT_EQ(c.fits, AppendWhole(buffer, c.size, length, c.piece));
    EXPECT_STREQ(c.after, buffer);
    EXPECT_EQ(strlen(c.after), length);
    for (size_t i = c.size; i < sizeof buffer; ++i) EXPECT_EQ('#', buffer[i]) << "written past the buffer";
  }
}

TEST(CopyWhole, RefusesWithAnEmptyText) {
  char buffer[4] = "old";
  EXPECT_FALSE(CopyWhole(buffer, sizeof buffer, "long"));
  EXPECT_STREQ("", buffer);
  EXPECT_TRUE(CopyWhole(buffer, sizeof buffer, "abc"));
  EXPECT_STREQ("abc", buffer);
}

TEST(AppendCut, KeepsWhatFitsAndTerminates) {
  struct {
    const char* start;
    const char* piece;
    size_t size;
    const char* after;
  } const cases[] = {
      {"ab", "cdef", 5, "abcd"},
      {"ab", "cd", 8, "abcd"},
      {"abcd", "e", 5, "abcd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.after);
    char buffer[16];
    memset(buffer, '#', sizeof buffer);
    strcpy(buffer, c.start);
    size_t length = strlen(c.start);
    AppendCut(buffer, c.size, length, c.piece);
    EXPECT_STREQ(c.after, buffer);
    EXPECT_EQ('#', buffer[c.size]);
  }
}

// Only A to Z fold: bytes that differ from a letter by the case bit alone stay apart.
TEST(EqualIgnoringAsciiCase, FoldsOnlyTheLettersAToZ) {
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
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(c.same, EqualIgnoringAsciiCase(c.a, c.b));
  }
}

TEST(StartsWithIgnoringAsciiCase, ComparesThePrefixOnly) {
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("\\SYSTEMROOT\\x", "\\SystemRoot\\"));
  EXPECT_TRUE(StartsWithIgnoringAsciiCase("abc", ""));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("\\System", "\\SystemRoot\\"));
  EXPECT_FALSE(StartsWithIgnoringAsciiCase("\\SystemRoot/x", "\\SystemRoot\\"));
}

}  // namespace

// The command tail that the process entry hands to WinMain.
#include <gtest/gtest.h>

#include "app/entry.h"

namespace {

TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterItOnly) {
  struct {
    const char* what;
    const char* line;
    const char* tail;
  } const cases[] = {
      {"plain name", "Tavrin.exe /i C:\\drv\\a.sys", "/i C:\\drv\\a.sys"},
      {"quoted name with blanks", "\"C:\\Program Files\\Tavrin.exe\" /u a.sys", "/u a.sys"},
      {"quotes inside the name", "C:\\\"My Tools\"\\Tavrin.exe /c", "/c"},
      // The name runs on to the first blank outside quotes, not to the closing quote.
      {"no blank after the closing quote", "\"C:\\Tools\\Tavrin.exe\"/s", ""},
      {"a quote in the name hides the blank", "Tav\"rin.exe a\" /s", "/s"},
      {"tabs and blanks after the name", "Tavrin.exe \t \t/m", "/m"},
      {"blanks inside the tail stay", "Tavrin.exe /i   /s", "/i   /s"},
      {"blanks at the end stay", "Tavrin.exe /i a.sys  \t", "/i a.sys  \t"},
      {"a quoted argument is the tail's", "Tavrin.exe \"a b.sys\"", "\"a b.sys\""},
      {"no tail", "Tavrin.exe", ""},
      {"a tail of blanks only", "Tavrin.exe  \t ", ""},
      {"quoted name only", "\"C:\\a b\\Tavrin.exe\"", ""},
      {"unclosed quote takes the rest", "\"C:\\a b\\Tavrin.exe /i", ""},
      {"empty command line", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* tail = CommandTail(c.line);
    EXPECT_STREQ(c.tail, tail);
    // A pointer into the line itself, not a copy: WinMain gets the process's own text.
    EXPECT_EQ(c.line + strlen(c.line) - strlen(c.tail), tail);
  }
}

}  // namespace

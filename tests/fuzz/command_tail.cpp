// The process entry's command tail for any command line. Input: the command line, up to the
// first zero byte. The tail must be the line's own text from the first character after the
// program's name and the blanks that follow it: the name ends at the first blank (a byte of 32
// or below) with an even count of quotes before it; a quote never ends it.
#include <string>

#include "app/entry.h"
#include "fuzz_support.h"

namespace {

bool Blank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The oracle, by counting quotes rather than toggling a state.
size_t TailStart(const std::string& line) {
  size_t end = line.size();
  for (size_t i = 0; i < line.size(); ++i) {
    size_t quotes = 0;
    for (size_t j = 0; j < i; ++j) quotes += line[j] == '"';
    if (Blank(line[i]) && quotes % 2 == 0) {
      end = i;
      break;
    }
  }
  size_t start = end;
  while (start < line.size() && Blank(line[start])) ++start;
  return start;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line = fuzz::SplitTexts(data, size, 1)[0];
  fuzz::Text text(line);
  const char* tail = CommandTail(text.get());
  FUZZ_CHECK(tail >= text.get() && tail <= text.get() + line.size());
  FUZZ_CHECK(static_cast<size_t>(tail - text.get()) == TailStart(line));
  return 0;
}

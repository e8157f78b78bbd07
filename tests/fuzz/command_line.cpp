// The command-line parse on any line and any current directory. Input: the directory, a zero
// byte, the line. The driver path must be one whole path token, as given or joined to the whole
// directory with one backslash; a line whose path would not fit, or whose directory cannot be
// had, is refused with the too-long box and leaves no path that was cut.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/globals.h"
#include "base/user_texts.h"
#include "fake.h"
#include "fuzz_support.h"
#include "../unit/switches.h"

namespace {

struct Outcome {
  int result = 1;
  DWORD flags[switches::kKnownCount] = {};  // in the list's order
  std::string path;
  std::vector<std::string> boxes;

  bool operator==(const Outcome& o) const {
    return result == o.result && path == o.path && boxes == o.boxes &&
           std::equal(std::begin(flags), std::end(flags), std::begin(o.flags));
  }
};

using switches::kKnown;
using switches::kKnownCount;

// The switch that counts wherever it stands.
size_t ExitCodeSwitch() {
  size_t s = 0;
  while (kKnown[s].field != &RunModeFlags::exitCode) ++s;
  return s;
}

// The tokens of line, as the parse splits them: all of them, also those after the one that ends it.
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return tokens;
    size_t end = i + 1;
    while (end < line.size() && line[end] != ' ' && line[end] != '/') ++end;
    tokens.push_back(line.substr(i, end - i));
    i = end;
  }
}

// What the line must give: blank-separated tokens, "/" starting a new one, the last path token
// winning, and a refusal in place of any path that does not fit in 259 characters or that would
// be composed from a directory the platform did not give whole. *before is the path that stood
// before the refused token: a refusal may leave it or clear it, never put a cut path there. "/e"
// counts wherever it stands, so that a line refused before it still ends with the refusal's code.
Outcome Expected(const std::string& line, const std::string& directory, std::string* before) {
  Outcome e;
  const std::vector<std::string> tokens = Tokens(line);
  const size_t exitCode = ExitCodeSwitch();
  for (const std::string& token : tokens) e.flags[exitCode] |= token == kKnown[exitCode].text;
  for (const std::string& token : tokens) {
    bool isSwitch = false;
    for (size_t s = 0; s < kKnownCount; ++s) {
      if (token != kKnown[s].text) continue;
      e.flags[s] = 1;
      isSwitch = true;
    }
    if (isSwitch) continue;
    if (token == "/?" || token == "-?") {
      e.result = 0;
      e.boxes.push_back(kUsageText);
      *before = e.path;
      return e;
    }
    bool relative = token[0] != '\\' && (token.size() < 2 || token[1] != ':');
    std::string path = relative ? directory + "\\" + token : token;
    // The stand-in answers 0 for an empty directory, as the platform does for a failed lookup,
    // and the size it needs for one that does not fit in 260 bytes.
    bool noDirectory = relative && (directory.empty() || directory.size() > PATH_LIMIT);
    if (token.size() > PATH_LIMIT || noDirectory || path.size() > PATH_LIMIT) {
      e.result = 0;
      e.boxes.push_back(kPathTooLongText);
      *before = e.path;
      return e;
    }
    e.path = path;
  }
  return e;
}

Outcome Parse(const fuzz::Text& line, const std::string& directory) {
  fake::Reset();
  fake::UseCodePage1252();  // every byte one character of one unit: the limits in units are in bytes
  fake::system.currentDirectory = fake::Truth(directory.c_str());
  memset(DriverPath, 0xA5, sizeof DriverPath);
  DriverPath[0] = 0;  // empty, as at process start

  Outcome o;
  o.result = ParseCommandLine(line.get());
  size_t length = strnlen(DriverPath, PATH_BUFFER);
  FUZZ_CHECK(length < PATH_BUFFER);
  o.path.assign(DriverPath, length);
  for (size_t s = 0; s < kKnownCount; ++s) o.flags[s] = RunMode.*(kKnown[s].field);
  for (const fake::Box& box : fake::boxes) o.boxes.push_back(box.text);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = fuzz::SplitTexts(data, size, 2);
  const std::string& directory = texts[0];
  fuzz::Text line(texts[1]);

  Outcome first = Parse(line, directory);
  std::string before;
  Outcome expected = Expected(texts[1], directory, &before);
  // A refusal ends the run, so the path it leaves is never used; it must still be no cut one.
  if (expected.result == 0 && (first.path.empty() || first.path == before)) expected.path = first.path;
  FUZZ_CHECK(first == expected);
  FUZZ_CHECK(Parse(line, directory) == first);
  return 0;
}

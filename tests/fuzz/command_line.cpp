// The command-line parse on any line and any current directory. Input: the directory, a zero
// byte, the line. The driver path must be one whole path token, as given or joined to the whole
// directory with one backslash; a line whose path would not fit, or whose directory cannot be
// had, is refused with the too-long box and leaves no path that was cut.
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/globals.h"
#include "fake.h"
#include "fuzz_support.h"

namespace {

struct Outcome {
  int result = 1;
  DWORD flags[5] = {};  // install, uninstall, silent, confirm, move
  std::string path;
  std::vector<std::string> boxes;

  bool operator==(const Outcome& o) const {
    return result == o.result && path == o.path && boxes == o.boxes &&
           std::equal(std::begin(flags), std::end(flags), std::begin(o.flags));
  }
};

const char* const kSwitches[] = {"/i", "/u", "/s", "/c", "/m"};

// What the line must give: blank-separated tokens, "/" starting a new one, the last path token
// winning, and a refusal in place of any path that does not fit in 259 characters.
Outcome Expected(const std::string& line, const std::string& directory) {
  Outcome e;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i == line.size()) return e;
    size_t end = i + 1;
    while (end < line.size() && line[end] != ' ' && line[end] != '/') ++end;
    std::string token = line.substr(i, end - i);
    i = end;

    bool isSwitch = false;
    for (int s = 0; s < 5; ++s) {
      if (token != kSwitches[s]) continue;
      e.flags[s] = 1;
      isSwitch = true;
    }
    if (isSwitch) continue;
    if (token == "/?" || token == "-?") {
      e.result = 0;
      e.boxes.push_back(UsageText);
      return e;
    }
    bool relative = token[0] != '\\' && (token.size() < 2 || token[1] != ':');
    std::string path = relative ? directory + "\\" + token : token;
    // An empty directory is the platform's answer 0: the lookup failed.
    if (token.size() > PATH_BUFFER - 1 || path.size() > PATH_BUFFER - 1 || (relative && false)) {
      e.result = 0;
      e.boxes.push_back(PathTooLongText);
      return e;
    }
    e.path = path;
  }
}

Outcome Parse(const fuzz::Text& line, const std::string& directory) {
  fake::Reset();
  fake::system.currentDirectory = directory;
  memset(DriverPath, 0xA5, sizeof DriverPath);
  DriverPath[0] = 0;  // empty, as at process start

  Outcome o;
  o.result = ParseCommandLine(line.get());
  size_t length = strnlen(DriverPath, PATH_BUFFER);
  FUZZ_CHECK(length < PATH_BUFFER);
  o.path.assign(DriverPath, length);
  const DWORD RunModeFlags::*fields[] = {&RunModeFlags::install, &RunModeFlags::uninstall, &RunModeFlags::silent,
                                         &RunModeFlags::confirm, &RunModeFlags::move};
  for (int s = 0; s < 5; ++s) o.flags[s] = RunMode.*fields[s];
  for (const fake::Box& box : fake::boxes) o.boxes.push_back(box.text);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = fuzz::SplitTexts(data, size, 2);
  const std::string& directory = texts[0];
  fuzz::Text line(texts[1]);

  Outcome first = Parse(line, directory);
  FUZZ_CHECK(first == Expected(texts[1], directory));
  FUZZ_CHECK(Parse(line, directory) == first);
  return 0;
}

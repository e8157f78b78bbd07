// The settings-path rule on any executable path. Input: the path. The result must be the whole
// path up to its last "." (or all of it) and ".ini", or refused and empty: a cut name would read
// and write another file's settings.
#include <string>

#include "base/globals.h"
#include "base/settings.h"
#include "fake.h"
#include "fuzz_support.h"

namespace {

struct SettingsPathResult {
  bool made;
  std::string path;
  bool operator==(const SettingsPathResult& o) const { return made == o.made && path == o.path; }
};

SettingsPathResult Make(const fuzz::Text& modulePath) {
  fuzz::Buffer out(PATH_BUFFER);
  SettingsPathResult r;
  r.made = MakeSettingsPath(modulePath.get(), out.get(), out.size());
  r.path = out.Text();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every byte one character of one unit: the limits in units are in bytes.
  fake::system.codePage = 1252;
  std::string text = fuzz::SplitTexts(data, size, 1)[0];
  fuzz::Text modulePath(text);

  size_t dot = text.rfind('.');
  std::string whole = text.substr(0, dot == std::string::npos ? text.size() : dot) + ".ini";

  SettingsPathResult r = Make(modulePath);
  if (whole.size() <= PATH_LIMIT)
    FUZZ_CHECK(r.made && r.path == whole);
  else
    FUZZ_CHECK(!r.made && r.path.empty());
  FUZZ_CHECK(Make(modulePath) == r);
  return 0;
}

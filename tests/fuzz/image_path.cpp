// The image-path cleaning on any configured image path and any Windows directory. Input: the
// directory, a zero byte, the image path. The result must be the file that the system loads, in
// full (from the drive letter on; "\SystemRoot\..." or a relative path joined to the whole
// directory), or refused with 206 and empty: a cut path would aim the move's copy elsewhere.
#include <string>
#include <vector>

#include "app/globals.h"
#include "fuzz_support.h"
#include "service/driver_status.h"

namespace {

bool StartsWithSystemRoot(const std::string& path) {
  static const char kPrefix[] = "\\SYSTEMROOT\\";
  if (path.size() < sizeof kPrefix - 1) return false;
  for (size_t i = 0; i + 1 < sizeof kPrefix; ++i) {
    char c = path[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

// The whole cleaned path; *needsDirectory tells whether the Windows directory is part of it.
std::string WholeImagePath(const std::string& raw, const std::string& directory, bool* needsDirectory) {
  *needsDirectory = false;
  size_t colon = raw.find(':');
  if (colon != std::string::npos) return colon ? raw.substr(colon - 1) : raw;
  *needsDirectory = true;
  if (StartsWithSystemRoot(raw)) return directory + raw.substr(sizeof "\\SystemRoot" - 1);
  if (!raw.empty() && raw[0] != '\\') return directory + "\\" + raw;
  *needsDirectory = false;
  return raw;
}

struct Cleaned {
  ResultCode code;
  std::string path;
  bool operator==(const Cleaned& o) const { return code == o.code && path == o.path; }
};

Cleaned Clean(const fuzz::Text& raw, const char* directory) {
  fuzz::Buffer out(PATH_BUFFER);
  Cleaned c;
  c.code = CleanImagePath(raw.get(), directory, out.get(), out.size());
  c.path = out.Text();
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = fuzz::SplitTexts(data, size, 2);
  // The query asks for the directory with a buffer of 260 and refuses an answer of 0 or one that
  // does not fit, so the cleaning only ever sees a directory of 1 to 259 characters.
  if (texts[0].empty() || texts[0].size() > PATH_BUFFER - 1) return 0;
  fuzz::Text directory(texts[0]);
  fuzz::Text raw(texts[1]);

  bool needsDirectory;
  std::string whole = WholeImagePath(texts[1], texts[0], &needsDirectory);
  FUZZ_CHECK(ImagePathNeedsWindowsDirectory(raw.get()) == needsDirectory);

  Cleaned cleaned = Clean(raw, directory.get());
  if (whole.size() <= PATH_BUFFER - 1)
    FUZZ_CHECK(cleaned.code == 0 && cleaned.path == whole);
  else
    FUZZ_CHECK(cleaned.code == ERROR_FILENAME_EXCED_RANGE && cleaned.path.empty());
  // Without need the directory is not read at all: a null one must not matter.
  FUZZ_CHECK(Clean(raw, needsDirectory ? directory.get() : nullptr) == cleaned);
  return 0;
}

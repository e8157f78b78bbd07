// The image-path cleaning on any configured image path and any Windows directory. Input: the
// directory, a zero byte, the image path. The result must be the file that the system loads, in
// full (from the drive letter on; "\SystemRoot\..." or a relative path joined to the whole
// directory), or refused with 206 and empty: a cut path would aim the move's copy elsewhere. The
// rule is fuzzed alone and through the driver query, whose Windows directory the stand-in gives.
#include <string>
#include <vector>

#include "base/globals.h"
#include "fake.h"
#include "fuzz_support.h"
#include "service/driver_status.h"
#include "service/service_control.h"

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

// The query as the move and the status line see it: the image path through the stand-in's
// service database, the Windows directory from the stand-in's platform call.
struct Queried {
  ResultCode code;
  std::string path;
  bool askedDirectory;
  bool operator==(const Queried& o) const {
    return code == o.code && path == o.path && askedDirectory == o.askedDirectory;
  }
};

Queried Query(const std::string& raw, const std::string& directory) {
  fake::Reset();
  fake::UseCodePage1252();  // every byte one character of one unit: the limits in units are in bytes
  fake::AddService("drv", fake::Truth(raw.c_str()));
  fake::system.windowsDirectory = fake::Truth(directory.c_str());
  // The platform never answers 0 without a reason; the stand-in answers 0 for an empty directory.
  if (directory.empty()) fake::FailNext("GetSystemWindowsDirectoryW", ERROR_PATH_NOT_FOUND);
  ScmHandle = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  // On the heap, with the image path its last member, so a write past it is caught.
  std::unique_ptr<DriverEntry> entry(new DriverEntry);
  memset(entry.get(), 0xA5, sizeof *entry);
  Queried q;
  q.code = QueryDriverEntry("drv", entry.get());
  size_t length = strnlen(entry->imagePath, PATH_BUFFER);
  FUZZ_CHECK(length < PATH_BUFFER);
  q.path.assign(entry->imagePath, length);
  q.askedDirectory = false;
  for (const fake::PlatformCall& call : fake::platformCalls)
    if (call.function == "GetSystemWindowsDirectoryW") q.askedDirectory = true;
  FUZZ_CHECK(fake::OpenServiceHandleCount() == 0 && fake::LiveAllocations() == 0);
  CloseServiceHandle(ScmHandle);
  ScmHandle = NULL;
  return q;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> texts = fuzz::SplitTexts(data, size, 2);
  const std::string& directoryText = texts[0];
  const std::string& rawText = texts[1];
  fuzz::Text raw(rawText);
  bool needsDirectory;
  std::string whole = WholeImagePath(rawText, directoryText, &needsDirectory);
  FUZZ_CHECK(ImagePathNeedsWindowsDirectory(raw.get()) == needsDirectory);

  // The query asks for the directory with a buffer of 260 and refuses an answer of 0 or one that
  // does not fit, so the cleaning itself only ever sees a directory of 1 to 259 characters.
  bool directoryWhole = !directoryText.empty() && directoryText.size() <= PATH_LIMIT;
  if (directoryWhole) {
    fuzz::Text directory(directoryText);
    Cleaned cleaned = Clean(raw, directory.get());
    if (whole.size() <= PATH_LIMIT)
      FUZZ_CHECK(cleaned.code == 0 && cleaned.path == whole);
    else
      FUZZ_CHECK(cleaned.code == ERROR_FILENAME_EXCED_RANGE && cleaned.path.empty());
    // Without need the directory is not read at all: a null one must not matter.
    FUZZ_CHECK(Clean(raw, needsDirectory ? directory.get() : nullptr) == cleaned);
  }

  // Through the query: the directory is asked for only when needed, a failed lookup fails with
  // the platform's code, one that does not fit and a result that does not fit with 206; the
  // path is whole or empty, and nothing stays open or allocated.
  Queried queried = Query(rawText, directoryText);
  FUZZ_CHECK(queried.askedDirectory == needsDirectory);
  if (needsDirectory && directoryText.empty())
    FUZZ_CHECK(queried.code == ERROR_PATH_NOT_FOUND && queried.path.empty());
  else if ((needsDirectory && !directoryWhole) || whole.size() > PATH_LIMIT)
    FUZZ_CHECK(queried.code == ERROR_FILENAME_EXCED_RANGE && queried.path.empty());
  else
    FUZZ_CHECK(queried.code == 0 && queried.path == whole);
  FUZZ_CHECK(Query(rawText, directoryText) == queried);
  return 0;
}

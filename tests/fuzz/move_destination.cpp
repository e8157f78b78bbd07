// The move destination for any installed entry, system directory, service name and driver path.
// Input: a byte that picks the status query's outcome, a byte that picks the entry's service
// type, then the image path, the system directory, the name and the driver path, separated by
// zero bytes. The destination must be the whole image path of a driver whose image bears the
// name, else for an entry that is not installed the whole system directory, "\drivers\", the
// whole name and ".sys"; or refused, with nothing copied and the path kept: a cut destination
// would put the driver where nothing loads it, or over another file.
#include <string>
#include <vector>

#include "base/globals.h"
#include "base/text.h"
#include "fake.h"
#include "fuzz_support.h"
#include "ui/move.h"

namespace {

const ResultCode kStatuses[] = {ERROR_SERVICE_DOES_NOT_EXIST, RESULT_RUNNING, RESULT_INSTALLED_STOPPED,
                                ERROR_SERVICE_DISABLED, ERROR_ACCESS_DENIED};
// Each service type, and whether it is a driver's: a kernel or a file-system driver.
const struct {
  DWORD type;
  bool driver;
} kTypes[] = {{SERVICE_KERNEL_DRIVER, true},
              {SERVICE_FILE_SYSTEM_DRIVER, true},
              {SERVICE_WIN32_OWN_PROCESS, false},
              {SERVICE_WIN32_SHARE_PROCESS, false},
              {0, false}};

// The oracle's own rules, written from their statement and not from the program's helpers, so
// that a fault in those shows here as a difference.
// Only the 26 letters A to Z have another case.
std::string Folded(const std::string& text) {
  static const char kUpper[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  static const char kLower[] = "abcdefghijklmnopqrstuvwxyz";
  std::string folded = text;
  for (char& c : folded)
    for (int i = 0; i < 26; ++i)
      if (c == kUpper[i]) c = kLower[i];
  return folded;
}

// The service name an image path bears, on a single-byte code page: after a drive and the last
// backslash or slash, up to the last full stop; none when longer than 255 characters.
bool ImageName(const std::string& path, std::string* name) {
  std::string rest = path.size() >= 2 && path[1] == ':' ? path.substr(2) : path;
  size_t separator = rest.find_last_of("\\/");
  std::string base = separator == std::string::npos ? rest : rest.substr(separator + 1);
  size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  if (base.size() > 255) return false;
  *name = base;
  return true;
}

struct Destination {
  bool made;
  std::string path;
  bool operator==(const Destination& o) const { return made == o.made && path == o.path; }
};

Destination Make(const fuzz::Text& imagePath, const fuzz::Text& systemDirectory, const fuzz::Text& name) {
  fuzz::Buffer out(PATH_BUFFER);
  Destination d;
  d.made = MakeMoveDestination(imagePath.get(), systemDirectory.get(), name.get(), out.Array<PATH_BUFFER>());
  d.path = out.Text();
  return d;
}

// What the whole move did: the copies it made, the path it left, the reports it showed.
struct Moved {
  std::vector<std::string> copies;
  std::string driverPath;
  ResultCode code = 0;  // what the move answered, which its caller reports
  std::vector<std::string> boxes;
  bool operator==(const Moved& o) const {
    return copies == o.copies && driverPath == o.driverPath && code == o.code && boxes == o.boxes;
  }
};

struct MoveArguments {
  const char* name;
  const DriverEntry* entry;
  ResultCode status;
  ResultCode* code;
};

// The move runs at start-up of the hidden dialog, as in the program: the path box is there to name
// the copy. The move shows nothing itself: start-up reports what it answers.
INT_PTR CALLBACK MoveAtStartup(HWND dialog, UINT message, WPARAM, LPARAM param) {
  if (message != WM_INITDIALOG) return FALSE;
  const MoveArguments* move = reinterpret_cast<const MoveArguments*>(param);
  *move->code = MoveDriverFile(dialog, move->name, *move->entry, move->status);
  EndDialog(dialog, 1);
  return TRUE;
}

Moved Move(const std::string& driverPath, const std::string& directory, const fuzz::Text& name,
           const DriverEntry& entry, ResultCode status) {
  fake::Reset();
  fake::system.systemDirectory = directory;
  // The platform never answers 0 without a reason; the stand-in answers 0 for an empty directory.
  if (directory.empty()) fake::FailNext("GetSystemDirectoryA", ERROR_PATH_NOT_FOUND);
  fake::files.contents[driverPath] = "driver";
  memset(DriverPath, 0xA5, sizeof DriverPath);
  CopyWhole(DriverPath, PATH_BUFFER, driverPath.c_str());
  RunMode = RunModeFlags();
  RunMode.install = 1;
  RunMode.silent = 1;

  Moved m;
  MoveArguments arguments = {name.get(), &entry, status, &m.code};
  DialogBoxParamA(nullptr, "IDD_DRIVER", nullptr, MoveAtStartup, reinterpret_cast<LPARAM>(&arguments));
  for (const std::string& call : fake::calls)
    if (call.compare(0, 10, "CopyFileA ") == 0) m.copies.push_back(call);
  size_t length = strnlen(DriverPath, PATH_BUFFER);
  FUZZ_CHECK(length < PATH_BUFFER);
  m.driverPath.assign(DriverPath, length);
  for (const fake::Box& box : fake::boxes) m.boxes.push_back(box.text);
  return m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  ResultCode status = kStatuses[data[0] % (sizeof kStatuses / sizeof kStatuses[0])];
  DWORD type = kTypes[data[1] % (sizeof kTypes / sizeof kTypes[0])].type;
  bool driver = kTypes[data[1] % (sizeof kTypes / sizeof kTypes[0])].driver;
  std::vector<std::string> texts = fuzz::SplitTexts(data + 2, size - 2, 4);
  const std::string& image = texts[0];
  const std::string& directory = texts[1];
  const std::string& serviceName = texts[2];
  const std::string& driverPath = texts[3];
  // What the move is handed: a cleaned image path of at most 259 characters, a name of 1 to 255
  // (the platform knows no entry without a name), a driver path of at most 259.
  if (image.size() > PATH_BUFFER - 1 || serviceName.empty() || serviceName.size() > 255 ||
      driverPath.size() > PATH_BUFFER - 1)
    return 0;
  fuzz::Text imagePath(image), name(serviceName);

  // The destination rule alone, for a system directory that the platform gave in full.
  bool directoryWhole = !directory.empty() && directory.size() <= PATH_BUFFER - 1;
  std::string intoDrivers = directory + "\\drivers\\" + serviceName + ".sys";
  if (directoryWhole) {
    fuzz::Text systemDirectory(directory);
    std::string whole = !image.empty() ? image : intoDrivers;
    Destination d = Make(imagePath, systemDirectory, name);
    if (whole.size() <= PATH_BUFFER - 1)
      FUZZ_CHECK(d.made && d.path == whole);
    else
      FUZZ_CHECK(!d.made && d.path.empty());
    FUZZ_CHECK(Make(imagePath, systemDirectory, name) == d);
  }

  // The choice: over the image only for a driver whose image bears the name, in any case of A
  // to Z; into the drivers directory only when nothing is installed.
  std::unique_ptr<DriverEntry> entry(new DriverEntry);
  memset(entry.get(), 0, sizeof *entry);
  entry->serviceType = type;
  memcpy(entry->imagePath, image.c_str(), image.size() + 1);
  bool installed = status == RESULT_RUNNING || status == RESULT_INSTALLED_STOPPED || status == ERROR_SERVICE_DISABLED;
  std::string imageName;
  bool ownImage = driver && ImageName(image, &imageName) && Folded(imageName) == Folded(serviceName);
  ResultCode refusal = 0xDEAD;
  MovePlace place = ChooseMovePlace(status, *entry, name.get(), &refusal);
  if (status == ERROR_SERVICE_DOES_NOT_EXIST)
    FUZZ_CHECK(place == MOVE_INTO_DRIVERS && refusal == 0);
  else if (installed && ownImage)
    FUZZ_CHECK(place == MOVE_OVER_IMAGE && refusal == 0);
  else
    FUZZ_CHECK(place == MOVE_REFUSED && refusal == (installed ? ERROR_SERVICE_EXISTS : status));

  // The whole move: one copy to the whole destination with the path then naming it, or no copy
  // (the file is there already, or the move is refused with one report) and the path kept.
  ResultCode expectedCode = refusal;
  std::string destination;
  if (place == MOVE_OVER_IMAGE) {
    destination = image;
  } else if (place == MOVE_INTO_DRIVERS) {
    destination = intoDrivers;
  }
  // Only the drivers directory needs the lookup: an image path may read like intoDrivers.
  if (place == MOVE_INTO_DRIVERS && !directoryWhole)
    expectedCode = directory.empty() ? ERROR_PATH_NOT_FOUND : ERROR_FILENAME_EXCED_RANGE;
  else if (place != MOVE_REFUSED && destination.size() > PATH_BUFFER - 1)
    expectedCode = ERROR_FILENAME_EXCED_RANGE;

  Moved moved = Move(driverPath, directory, name, *entry, status);
  if (expectedCode) {
    FUZZ_CHECK(moved.copies.empty() && moved.driverPath == driverPath && moved.code == expectedCode);
  } else if (Folded(driverPath) == Folded(destination)) {
    FUZZ_CHECK(moved.copies.empty() && moved.driverPath == driverPath && moved.code == 0);
  } else {
    FUZZ_CHECK(moved.copies.size() == 1 && moved.copies[0] == "CopyFileA " + driverPath + " -> " + destination);
    FUZZ_CHECK(moved.driverPath == destination && moved.code == 0);
  }
  FUZZ_CHECK(moved.boxes.empty());
  FUZZ_CHECK(Move(driverPath, directory, name, *entry, status) == moved);
  return 0;
}

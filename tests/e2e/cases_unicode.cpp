// Texts in any language. The program asks for UTF-8 as its code page in its manifest, which Wine
// 8 reads as Windows 10 1903 does: every path and name then passes whole. The probe's own code
// page cannot hold these texts, so it starts the program through CreateProcessW and reads and
// types through the wide messages. The copy whose manifest element is blanked runs in the
// system's code page, as older Windows would, and must refuse what that code page mangles.
#include <windows.h>

#include <string>

#include "actions.h"
#include "opening.h"
#include "program_texts.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

const char kIvan[] = "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD";  // "Иван", as in many user profile folders
const char kCyrillicLetter[] = "\xD0\xB4";                // U+0434, two bytes in UTF-8
const char kFullwidthT[] = "\xEF\xBD\x94";                // U+FF54, best fit "t" on 1252

std::string Times(const std::string& piece, size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i) text += piece;
  return text;
}

// The entry's image path as the service manager holds it, in UTF-8; empty when none.
std::string ImagePathUtf8(const std::string& name) {
  std::string image;
  SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  SC_HANDLE service = manager ? OpenServiceA(manager, name.c_str(), SERVICE_QUERY_CONFIG) : nullptr;
  static BYTE buffer[8192];
  DWORD needed = 0;
  if (service && QueryServiceConfigW(service, reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer), sizeof buffer, &needed))
    image = Utf8(reinterpret_cast<QUERY_SERVICE_CONFIGW*>(buffer)->lpBinaryPathName);
  if (service) CloseServiceHandle(service);
  if (manager) CloseServiceHandle(manager);
  return image;
}

// A directory of the case whose name holds text, with the sample driver in it as <name>.sys.
std::string DriverInFolder(const ProgramCopy& copy, const std::string& folder, const std::string& name) {
  std::string dir = copy.dir + "\\" + folder;
  SetLastError(0xdeadbeef);
  BOOL made = CreateDirectoryW(Wide(dir).c_str(), nullptr);
  DWORD error = GetLastError();
  REQUIRE(made, "creating the folder failed with %lu", error);
  std::string path = dir + "\\" + name + ".sys";
  std::string sample = Options().drivers + "\\tavsample.sys";
  SetLastError(0xdeadbeef);
  BOOL copied = CopyFileW(Wide(sample).c_str(), Wide(path).c_str(), FALSE);
  error = GetLastError();
  REQUIRE(copied, "copying the sample driver failed with %lu", error);
  return path;
}

// A run that ends by itself; every box it shows is recorded and dismissed.
Watched WatchToTheEnd(Run& run) {
  Watched seen = WatchRun(run, AtDialog::Stop);
  EXPECT(seen.ended, "the run did not end by itself%s", seen.dialogShown ? " (its dialog came up)" : "");
  return seen;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// A driver in C:\...\drvИван\, as in many user profile folders, is registered whole under /i /s, and runs.
E2E_CASE("unicode/cyrillic_folder_is_registered_whole_and_runs") {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService("cyr");
  std::string path = DriverInFolder(copy, std::string("drv") + kIvan, name);
  RunPtr run = StartProgramUtf8(copy.exe, "/i /s " + path);
  Watched seen = WatchToTheEnd(*run);
  EXPECT(seen.boxes.empty(), "a box: %s", seen.boxes.empty() ? "" : seen.boxes[0].c_str());
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT_STR(ImagePathUtf8(name), path, "registered image path");
  EXPECT_EQ(ReadService(name).state, static_cast<DWORD>(SERVICE_RUNNING), "the driver's state");
}

// /u /s /c of a file whose first letter is fullwidth: its name is one of
// its own, not installed; the named running driver is left alone.
E2E_CASE("unicode/fullwidth_name_leaves_the_named_driver_running") {
  Opening o = PrepareCase("fwt");
  InstallRunning(o.name, o.path);
  std::string other = "C:\\other\\" + std::string(kFullwidthT) + o.name.substr(1) + ".sys";
  RunPtr run = StartProgramUtf8(o.copy.exe, "/u /s /c " + other);
  Watched seen = WatchToTheEnd(*run);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT(!seen.boxes.empty() && EndsWith(seen.boxes[0], kNotInstalled), "the run's box: %s",
         seen.boxes.empty() ? "none" : seen.boxes[0].c_str());
  ServiceEntry entry = ReadService(o.name);
  EXPECT(entry.exists() && entry.state == SERVICE_RUNNING, "the named driver: %s", DescribeService(o.name).c_str());
}

// The path box: typed, installed, closed, and offered again at the next start, whole; the
// settings file holds it in UTF-8.
E2E_CASE("unicode/path_box_round_trip_through_install_close_and_the_next_start") {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService("box");
  std::string path = DriverInFolder(copy, std::string("drv") + kIvan, name);
  RunPtr run = StartProgramUtf8(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeTextUtf8(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), "Install: Operation was successful", "status line");
  EXPECT_STR(ImagePathUtf8(name), path, "registered image path");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string ini = ReadFileBytes(copy.ini);
  EXPECT(ini.find("filename=" + path) != std::string::npos, "the settings file: %s", Quote(ini).c_str());

  RunPtr again = StartProgramUtf8(copy.exe, "");
  dialog = WaitDialog(*again, true);
  EXPECT_STR(ReadControlUtf8(dialog, IDC_PATH), path, "the path box at the next start");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*again), 0, "exit code");
}

// 259 and 260 characters of two-byte letters: the limit counts characters, not bytes.
struct LengthRow {
  const char* name;
  size_t units;
  bool whole;
};
const LengthRow kLengthRows[] = {
    {"259_two_byte_letters_are_registered_whole", 259, true},
    {"260_two_byte_letters_are_refused", 260, false},
};
void RunLengthRow(const LengthRow& row) {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService(row.whole ? "u259" : "u260");
  // C:\e2e\, the letters, a backslash, <name>.sys
  std::string head = "C:\\e2e\\", tail = "\\" + name + ".sys";
  std::string path = head + Times(kCyrillicLetter, row.units - head.size() - tail.size()) + tail;
  REQUIRE(Wide(path).size() == row.units, "the path has %zu units", Wide(path).size());
  RunPtr run = StartProgramUtf8(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeTextUtf8(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  if (row.whole) {
    EXPECT_STR(ReadControl(dialog, IDC_STATUS), "Install: Operation was successful", "status line");
    EXPECT_STR(ImagePathUtf8(name), path, "registered image path");
  } else {
    EXPECT_STR(ReadControl(dialog, IDC_STATUS), std::string("Install: ") + kPathTooLong, "status line");
    EXPECT(!ReadService(name).exists(), "registered: %s", DescribeService(name).c_str());
  }
  EXPECT_STR(ReadControlUtf8(dialog, IDC_PATH), path, "the path box keeps what was typed");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
}
E2E_TABLE("unicode/path_box", kLengthRows, RunLengthRow);

// A stored line saved in another code page is not UTF-8: refused, runonce kept, nothing done.
E2E_CASE("unicode/stored_line_that_is_not_utf8_is_refused") {
  Opening o = PrepareCase("not8");
  std::string line = "/i /s C:\\drv\xC4\\" + o.name + ".sys";
  std::string ini = "[AutoRun]\r\nrunonce=" + line + "\r\n";
  WriteFileBytes(o.copy.ini, ini);
  RunPtr run = StartProgram(o.copy.exe, "");
  HWND box = WaitBox(*run);
  EXPECT_STR(BoxText(box), kStoredLineNotUtf8, "box text");
  EXPECT(!FindDialog(*run), "a dialog exists");
  DismissBox(box);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT(!ReadService(o.name).exists(), "the line ran: %s", DescribeService(o.name).c_str());
  EXPECT(ReadFileBytes(o.copy.ini) == ini, "the settings file changed: %s", Quote(ReadFileBytes(o.copy.ini)).c_str());
}

// ---- The copy that runs in the system's code page, as Windows before 10 1903

E2E_CASE("legacy/the_copy_runs_in_the_systems_code_page") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = FreshService("lcp");
  std::string path = DriverInFolder(copy, std::string("drv") + kIvan, name);
  // The probe's own code page is the system's: its 8-bit form of the path is the program's.
  RunPtr run = StartProgramUtf8(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeTextUtf8(dialog, IDC_PATH, path);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), std::string("Install: ") + kPathNotExact, "status line");
  EXPECT(!ReadService(name).exists(), "registered: %s", DescribeService(name).c_str());
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string kept;
  EXPECT(!ReadSetting(copy.ini, "Recent", "filename", &kept), "Close stored %s", kept.c_str());
}

E2E_CASE("legacy/fullwidth_uninstall_is_refused_and_the_named_driver_runs_on") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = FreshService("lfw");
  std::string path = CopySampleDriver("tavsample", name);
  InstallRunning(name, path);
  std::string other = "C:\\other\\" + std::string(kFullwidthT) + name.substr(1) + ".sys";
  WriteSetting(copy.ini, "AutoRun", "runonce", "");
  RunPtr run = StartProgramUtf8(copy.exe, "/u /s /c " + other);
  Watched seen = WatchToTheEnd(*run);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT(seen.boxes.size() == 1 && seen.boxes[0] == kPathNotExact, "the run's boxes: %zu, the first %s",
         seen.boxes.size(), seen.boxes.empty() ? "none" : seen.boxes[0].c_str());
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.state == SERVICE_RUNNING, "the named driver: %s", DescribeService(name).c_str());
  EXPECT(ReadSetting(copy.ini, "AutoRun", "runonce", nullptr), "runonce was deleted");
}

E2E_CASE("legacy/cyrillic_install_is_refused_and_nothing_is_registered") {
  ProgramCopy copy = PrepareLegacyCopy();
  std::string name = FreshService("lcy");
  std::string path = DriverInFolder(copy, std::string("drv") + kIvan, name);
  RunPtr run = StartProgramUtf8(copy.exe, "/i /s " + path);
  Watched seen = WatchToTheEnd(*run);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  EXPECT(seen.boxes.size() == 1 && seen.boxes[0] == kPathNotExact, "the run's boxes: %zu, the first %s",
         seen.boxes.size(), seen.boxes.empty() ? "none" : seen.boxes[0].c_str());
  EXPECT(!ReadService(name).exists(), "registered: %s", DescribeService(name).c_str());
}

// The program acts only on the driver that was named: an entry of another kind, a driver whose
// image bears another name and a driver that cannot be stopped all come through an install
// chain as they were, and paths that do not fit are refused rather than cut.
#include <windows.h>

#include <string>
#include <vector>

#include "actions.h"
#include "opening.h"
#include "program_texts.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

std::string Exists(const std::string& name) { return "Install '" + name + "': Driver (or service) already exists"; }

// Every box of the run, which must end by itself without showing its dialog.
std::vector<std::string> BoxesToEnd(Run& run) {
  Watched seen = WatchRun(run, AtDialog::Stop);
  REQUIRE(!seen.dialogShown, "the dialog came onto the screen");
  REQUIRE(seen.ended, "the run did not end by itself; boxes so far: %d", static_cast<int>(seen.boxes.size()));
  EXPECT_EQ(WaitExit(run), 0, "exit code");
  return seen.boxes;
}

// A Win32 service made by Wine's own sc.exe, as an administrator would make one.
void CreateWin32Service(const std::string& name, const std::string& binary) {
  std::string command = "C:\\windows\\system32\\sc.exe create " + name + " type= own binPath= " + binary;
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  std::vector<char> line(command.begin(), command.end());
  line.push_back(0);
  REQUIRE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                         &process),
          "sc.exe did not start (error %lu)", GetLastError());
  DWORD waited = WaitForSingleObject(process.hProcess, 20000);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  REQUIRE(waited == WAIT_OBJECT_0 && code == 0, "sc.exe create failed (wait %lu, exit code %lu)", waited, code);
  ServiceEntry entry = ReadService(name);
  REQUIRE(entry.exists() && entry.type == SERVICE_WIN32_OWN_PROCESS, "no Win32 service %s: %s", name.c_str(),
          DescribeService(name).c_str());
}

std::string RunonceOf(const ProgramCopy& copy) {
  std::string value;
  return ReadSetting(copy.ini, "AutoRun", "runonce", &value) ? value : "(absent)";
}

std::string DriversCopyOf(const std::string& name) { return "C:\\windows\\system32\\drivers\\" + name + ".sys"; }

// ---- A Win32 service of the same name survives every install chain.

struct Win32Row {
  const char* name;
  const char* switches;
  bool moved;  // the move is refused, and no Install follows
};

const Win32Row kWin32Rows[] = {
    {"silent", "/i /s", false},
    {"move_silent", "/i /m /s", true},
    {"confirm", "/i /c", false},
};

void RunWin32(const Win32Row& row) {
  Opening o = PrepareCase(row.name);
  std::string binary = "C:\\e2e\\no_such_service_" + o.name + ".exe";
  CreateWin32Service(o.name, binary);
  std::string line = std::string(row.switches) + " " + o.path;
  WriteSetting(o.copy.ini, "AutoRun", "runonce", line.c_str());

  o.Start("");
  std::vector<std::string> boxes = BoxesToEnd(*o.run);
  // The install chain ends at its first failure here: the move's refusal, or Install's 1073. It
  // never starts a service that it did not install.
  EXPECT(boxes == std::vector<std::string>{Exists(o.name)}, "boxes: %d, first %s", static_cast<int>(boxes.size()),
         boxes.empty() ? "none" : Quote(boxes[0]).c_str());

  ServiceEntry entry = ReadService(o.name);
  REQUIRE(entry.exists(), "the service is gone (error %lu)", entry.error);
  EXPECT_EQ(entry.type, SERVICE_WIN32_OWN_PROCESS, "service type");
  EXPECT_EQ(entry.startType, SERVICE_DEMAND_START, "start type");
  EXPECT_STR(entry.image, binary, "image path");
  EXPECT_EQ(entry.state, SERVICE_STOPPED, "state");
  EXPECT_STR(RunonceOf(o.copy), line, "runonce after a failed install");
  if (row.moved) EXPECT(!FileExists(DriversCopyOf(o.name)), "a copy landed in the drivers directory");
}

E2E_TABLE("safety/win32_service_survives", kWin32Rows, RunWin32);

// ---- The move leaves a driver's image alone when it bears another name.

E2E_CASE("safety/move_leaves_an_image_of_another_name") {
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService("move_other");
  std::string other = FreshService("move_other_img");
  std::string otherImage = CopySampleDriver("tavfail", other);
  InstallEntry(name, otherImage);
  std::string path = CopySampleDriver("tavsample", name);
  WIN32_FILE_ATTRIBUTE_DATA before = {}, after = {};
  REQUIRE(GetFileAttributesExA(otherImage.c_str(), GetFileExInfoStandard, &before), "no image");

  RunPtr run = StartProgram(copy.exe, "/m " + path);
  HWND dialog = WaitDialog(*run, true);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), "Install: Driver (or service) already exists", "status line");
  EXPECT_STR(ReadControl(dialog, IDC_PATH), path, "path box keeps the given path");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");

  REQUIRE(GetFileAttributesExA(otherImage.c_str(), GetFileExInfoStandard, &after), "the image is gone");
  EXPECT(after.nFileSizeLow == before.nFileSizeLow &&
             CompareFileTime(&after.ftLastWriteTime, &before.ftLastWriteTime) == 0,
         "the other image was written");
  EXPECT(!FileExists(DriversCopyOf(name)), "a copy landed in the drivers directory");
  EXPECT_STR(ReadService(name).image, otherImage, "the entry's image");
}

// ---- A driver that cannot be stopped keeps its entry through an install chain.

E2E_CASE("safety/running_driver_without_unload_survives_install") {
  ProgramCopy copy = PrepareCopy();
  // Wine keeps such a driver loaded until the run's server ends: its entry is removed at the end
  // without waiting.
  std::string name = CaseServiceName("nounload_kept");
  REQUIRE(RemoveService(name), "a leftover entry %s cannot be removed", name.c_str());
  OnCleanup([name] { RemoveService(name, 0); });
  std::string path = CopySampleDriver("tavnounload", name);
  InstallRunning(name, path);

  RunPtr run = StartProgram(copy.exe, "/i /s " + path);
  std::vector<std::string> boxes = BoxesToEnd(*run);
  std::vector<std::string> want = {"Install '" + name + "': Driver (or service) is running",
                                   "Start '" + name + "': Driver (or service) is already running"};
  EXPECT(boxes == want, "boxes: %d, first %s", static_cast<int>(boxes.size()),
         boxes.empty() ? "none" : Quote(boxes[0]).c_str());

  ServiceEntry entry = ReadService(name);
  REQUIRE(entry.exists(), "the entry is gone (error %lu)", entry.error);
  EXPECT(entry.state == SERVICE_RUNNING, "state %s", StateName(entry.state));
  EXPECT_EQ(entry.startType, SERVICE_DEMAND_START, "start type: the entry was not re-created");
  // A create of the same name tells a live entry (1073) from one marked for deletion (1072).
  EXPECT_EQ(CreateDriverEntry(name, path, SERVICE_DEMAND_START), ERROR_SERVICE_EXISTS, "still registered, not marked");
}

// ---- Texts that do not fit are refused, never cut.

E2E_CASE("safety/stored_line_of_5000_characters_is_refused") {
  ProgramCopy copy = PrepareCopy();
  std::string line = "/i /s C:\\" + std::string(4990, 'a') + ".sys";
  WriteSetting(copy.ini, "AutoRun", "runonce", line.c_str());
  RunPtr run = StartProgram(copy.exe, "");
  HWND box = WaitBox(*run);
  EXPECT_STR(BoxText(box), kPathTooLong, "box text");
  EXPECT(BoxIcon(box) == BoxIconKind::Error, "icon is %s", IconName(BoxIcon(box)));
  EXPECT(!FindDialog(*run), "a dialog exists");
  DismissBox(box);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  char kept[8192] = "";
  DWORD length = GetPrivateProfileStringA("AutoRun", "runonce", "", kept, sizeof kept, copy.ini.c_str());
  EXPECT(length == line.size() && line == kept, "runonce afterwards has %lu characters, want the line of %d", length,
         static_cast<int>(line.size()));
}

E2E_CASE("safety/path_box_of_300_characters_is_refused") {
  ProgramCopy copy = PrepareCopy();
  WriteSetting(copy.ini, "Recent", "filename", "C:\\e2e\\remembered.sys");
  std::string longPath = "C:\\e2e\\" + std::string(289, 'p') + ".sys";  // 300 characters
  RunPtr run = StartProgram(copy.exe, "");
  HWND dialog = WaitDialog(*run, true);
  TypeText(dialog, IDC_PATH, longPath);
  ClickButton(dialog, IDC_INSTALL);
  EXPECT_STR(ReadControl(dialog, IDC_STATUS), std::string("Install: ") + kPathTooLong, "status line");
  EXPECT(!ReadService(std::string(289, 'p')).exists(), "a service was created");
  CloseDialog(dialog);
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  std::string recent;
  EXPECT(ReadSetting(copy.ini, "Recent", "filename", &recent) && recent == "C:\\e2e\\remembered.sys",
         "Recent/filename afterwards: %s", recent.c_str());
}

}  // namespace

// Runs that nobody watches, as deployment engines start them: on a window station and desktop
// that no person can see. Each must end by itself within seconds, show nothing on the visible
// desktop, leave runonce as its end value says, and tell its outcomes to the debugger output.
// And a move that did not put the driver in place ends the install chain and changes nothing.
#include <windows.h>

#include <string>
#include <vector>

#include "actions.h"
#include "opening.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

// Seconds, not the suite's generous bound: a run that waits for a person never ends at all.
const DWORD kEndsWithinMs = 15000;

enum class Driver { None, Sample, Fail, Installed };
enum class Runonce { Kept, Deleted };

struct UnseenRow {
  const char* name;
  Driver driver;
  const char* switches;  // before the driver's path; "%" stands for a path too long to be one
  Runonce runonce;
  // The debugger lines after "Tavrin: ", "%s" for the name, after the stored line's own line
  // (none for a stored line refused).
  std::vector<const char*> lines;
};

const std::string kTooLong = "C:\\" + std::string(300, 'a') + ".sys";

// clang-format off
const UnseenRow kUnseenRows[] = {
    {"i_s_start_fails", Driver::Fail, "/i /s", Runonce::Kept,
     {"Install '%s': Operation was successful", "Start '%s': An unexpected error occured (1f)"}},
    {"i_start_fails", Driver::Fail, "/i", Runonce::Kept,
     {"Install '%s': Operation was successful", "Start '%s': An unexpected error occured (1f)",
      "nobody can see the desktop: the run ends without waiting"}},
    {"i_c_succeeds", Driver::Sample, "/i /c", Runonce::Deleted,
     {"Install '%s': Operation was successful", "Start '%s': Operation was successful",
      "The driver \"%s\" was successfully installed"}},
    {"u_s_not_installed", Driver::None, "/u /s", Runonce::Kept,
     {"Stop '%s': Driver (or service) is not installed", "Remove '%s': Driver (or service) is not installed"}},
    {"interactive_start", Driver::Installed, "", Runonce::Kept, {"no /i or /u: nobody can see the desktop: the run ends without waiting"}},
    {"usage", Driver::None, "/?", Runonce::Kept, {"Usage: TAVRIN [options] [driver filename]"}},
    {"stored_line_too_long", Driver::None, "%", Runonce::Kept, {"Driver path is too long (at most 259 characters)"}},
};
// clang-format on

std::string Expand(const char* format, const std::string& name) {
  std::string text = format;
  size_t at;
  while ((at = text.find("%s")) != std::string::npos) text.replace(at, 2, name);
  return "Tavrin: " + text;
}

void ExpectRunonce(const ProgramCopy& copy, const std::string& line, Runonce expected) {
  std::string kept;
  bool present = ReadSetting(copy.ini, "AutoRun", "runonce", &kept);
  if (expected == Runonce::Kept) {
    EXPECT(present, "runonce was deleted");
    EXPECT_STR(kept, line, "runonce afterwards");
  } else {
    EXPECT(!present, "runonce kept: %s", Quote(kept).c_str());
  }
}

// Each debugger line begins with its expected text (the usage text goes on past its first line).
void ExpectDebugLines(const Run& run, const std::vector<std::string>& expected) {
  // The monitor reads each line after the writer has moved on: wait until all are in.
  std::vector<std::string> lines;
  WaitUntil([&] { return (lines = DebugLines(run)).size() >= expected.size(); }, DEFAULT_WAIT_MS);
  EXPECT_EQ(lines.size(), expected.size(), "debugger lines");
  for (size_t i = 0; i < lines.size() && i < expected.size(); ++i)
    EXPECT(lines[i].compare(0, expected[i].size(), expected[i]) == 0, "debugger line %zu is %s, want %s", i,
           Quote(lines[i]).c_str(), Quote(expected[i]).c_str());
}

void RunUnseen(const UnseenRow& row) {
  REQUIRE(ListenToDebugOutput(), "no debug monitor (error %lu)", GetLastError());
  ProgramCopy copy = PrepareCopy();
  std::string name = FreshService((std::string("un_") + row.name).c_str());
  std::string path = "C:\\e2e\\drivers\\" + Options().arch + "\\" + name + ".sys";
  if (row.driver == Driver::Sample || row.driver == Driver::Installed) path = CopySampleDriver("tavsample", name);
  if (row.driver == Driver::Fail) path = CopySampleDriver("tavfail", name);
  if (row.driver == Driver::Installed) InstallEntry(name, path);
  std::string line = std::string(row.switches) + (*row.switches ? " " : "") + path;
  if (std::string(row.switches) == "%") line = "/i /s " + kTooLong;
  if (std::string(row.switches) == "/?") line = "/?";
  WriteSetting(copy.ini, "AutoRun", "runonce", line.c_str());

  RunPtr run = StartProgramUnseen(copy.exe, "");
  bool ended = WaitUntil([&] { return HasExited(*run) || FindBox(*run) || FindDialog(*run); }, kEndsWithinMs) &&
               EndsWithin(*run, kEndsWithinMs);
  EXPECT(!FindBox(*run) && !FindDialog(*run), "a window of the run reached the visible desktop");
  if (!ended) {
    std::string seen;
    for (const std::string& w : WindowsOnUnseenDesktop(*run)) seen += " " + w;
    Abort(__FILE__, __LINE__, Format("still running after %lu ms; on its desktop:%s", kEndsWithinMs, seen.c_str()));
  }
  EXPECT_EQ(WaitExit(*run), 0, "exit code");
  ExpectRunonce(copy, line, row.runonce);

  std::vector<std::string> expected;
  if (std::string(row.switches) != "%") expected.push_back("Tavrin: command line from the settings file: " + line);
  for (const char* l : row.lines) expected.push_back(Expand(l, name));
  ExpectDebugLines(*run, expected);
  if (row.driver == Driver::Sample) {
    ServiceEntry entry = ReadService(name);
    EXPECT(entry.exists() && entry.state == SERVICE_RUNNING, "the driver: %s", DescribeService(name).c_str());
  }
}

E2E_TABLE("unattended/unseen", kUnseenRows, RunUnseen);

// The same failing run where a person can see it still tells that person.
E2E_CASE("unattended/visible/i_s_start_fails_shows_its_box") {
  Opening o = PrepareCase("un_visible", "tavfail");
  std::string line = "/i /s " + o.path;
  WriteSetting(o.copy.ini, "AutoRun", "runonce", line.c_str());
  o.Start("");
  HWND box = WaitBox(*o.run);
  EXPECT_STR(BoxText(box), "Start '" + o.name + "': An unexpected error occured (1f)", "box text");
  DismissBox(box);
  EXPECT_EQ(WaitExit(*o.run), 0, "exit code");
  ExpectRunonce(o.copy, line, Runonce::Kept);
}

// ---- A move that did not happen ----

// A destination that cannot be written: the run script leaves an immutable file here for each
// architecture (chattr +i), which Wine, running as root, reports as access denied.
std::string ImmutableImage() { return "C:\\immutable\\tavimm_" + Options().arch + ".sys"; }

bool Writable(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

struct MoveRow {
  const char* name;
  const char* switches;
  bool immutable;  // the installed image is the immutable file; else an image of another name
  const char* report;
  DWORD exitCode;
};

const MoveRow kMoveRows[] = {
    {"i_m_c_destination_not_writable", "/i /m /c", true, "Install '%s': Access denied", 0},
    {"i_m_s_image_of_another_name", "/i /m /s", false, "Install '%s': Driver (or service) already exists", 0},
    {"i_m_s_e_destination_not_writable", "/i /m /s /e", true, "Install '%s': Access denied", ERROR_ACCESS_DENIED},
    {"i_m_c_e_image_of_another_name", "/i /m /c /e", false, "Install '%s': Driver (or service) already exists",
     ERROR_SERVICE_EXISTS},
};

void RunFailedMove(const MoveRow& row) {
  ProgramCopy copy = PrepareCopy();
  std::string name, image;
  if (row.immutable) {
    image = ImmutableImage();
    name = image.substr(image.find_last_of('\\') + 1);
    name = name.substr(0, name.size() - 4);
    REQUIRE(RemoveService(name), "a leftover entry: %s", DescribeService(name).c_str());
    OnCleanup([name] { RemoveService(name); });
    REQUIRE(FileExists(image) && !Writable(image), "%s is missing or writable: chattr +i did not take", image.c_str());
  } else {
    name = FreshService("un_other_image");
    image = CopySampleDriver("tavsample", CaseServiceName("un_other_image_img"));
  }
  InstallEntry(name, image);
  std::string source = CopySampleDriver("tavsample", name);
  std::string line = std::string(row.switches) + " " + source;
  WriteSetting(copy.ini, "AutoRun", "runonce", line.c_str());

  RunPtr run = StartProgram(copy.exe, "");
  // Every box is dismissed; the only one may be the move's report.
  Watched seen = WatchRun(*run, AtDialog::Stop);
  REQUIRE(seen.ended, "the run did not end by itself");
  EXPECT(!seen.dialogShown, "the dialog came onto the screen");
  // The move's failure is reported in its box, under /s as under /c; no success box follows.
  std::vector<std::string> expected = {Expand(row.report, name).substr(8)};
  for (const std::string& box : seen.boxes)
    EXPECT(box.find("successfully installed") == std::string::npos, "a success box after a failed move");
  EXPECT_EQ(seen.boxes.size(), expected.size(), "boxes");
  if (!seen.boxes.empty() && !expected.empty()) EXPECT_STR(seen.boxes[0], expected[0], "the move's report");
  ExpectRunonce(copy, line, Runonce::Kept);
  EXPECT_EQ(WaitExit(*run), row.exitCode, "exit code");
  // The chain ended at once: the entry still loads the image it had, never the source folder's
  // file, and nothing was started.
  ServiceEntry entry = ReadService(name);
  EXPECT(entry.exists() && entry.image.find(image) != std::string::npos && entry.state == SERVICE_STOPPED,
         "the entry: %s", DescribeService(name).c_str());
}

E2E_TABLE("unattended/failed_move", kMoveRows, RunFailedMove);

}  // namespace

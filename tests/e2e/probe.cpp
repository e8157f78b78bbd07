// The automation probe: runs the end-to-end cases against one Tavrin.exe, or serves the
// helper modes of the run scripts.
//
//   probe suite --arch x64 --exe C:\...\Tavrin.exe --drivers DIR [--shots DIR] [--filter TEXT]
//   probe show NAME...                 what the service database holds for each name
//   probe snap --exe PATH --shots DIR -- NAME ARGS...
//                                      opens the dialog with ARGS, takes NAME.png of it, closes it
//   probe run --exe PATH -- ARGS...    runs the program unattended, telling and confirming each
//                                      box it shows, and closing the dialog should it stay open
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actions.h"
#include "resource.h"
#include "service_db.h"
#include "suite.h"

namespace {

std::string JoinArgs(const std::vector<std::string>& args, size_t first) {
  std::string joined;
  for (size_t i = first; i < args.size(); ++i) joined += (i > first ? " " : "") + args[i];
  return joined;
}

int Show(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) printf("%s\n", e2e::DescribeService(argv[i]).c_str());
  return 0;
}

int Snap(const std::vector<std::string>& rest) {
  if (rest.empty()) {
    fprintf(stderr, "snap needs a picture name\n");
    return 2;
  }
  std::string args = JoinArgs(rest, 1);
  return e2e::RunOnce("snap/" + rest[0], [&] {
    e2e::RunPtr run = e2e::StartProgram(e2e::Options().exe, args);
    HWND dialog = e2e::WaitDialog(*run, true);
    // Have everything painted before the picture: the status line is written during start-up.
    WaitForInputIdle(run->process.hProcess, 5000);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    REQUIRE(e2e::Screenshot(rest[0], dialog), "no screenshot %s", rest[0].c_str());
    printf("dialog status line: %s\n", e2e::ReadControl(dialog, IDC_STATUS).c_str());
    e2e::CloseDialog(dialog);
    e2e::WaitExit(*run);
  });
}

int RunUnattended(const std::vector<std::string>& rest) {
  return e2e::RunOnce("run", [&] {
    e2e::RunPtr run = e2e::StartProgram(e2e::Options().exe, JoinArgs(rest, 0));
    // A chain that stopped at a failure leaves the dialog up for the user: it is closed.
    e2e::Watched seen = e2e::WatchRun(*run, e2e::AtDialog::Close);
    for (const std::string& box : seen.boxes) printf("box: %s\n", box.c_str());
    if (seen.dialogShown) printf("dialog left open, status line: %s\n", seen.statusLine.c_str());
    REQUIRE(seen.ended, "still running after %lu ms", static_cast<unsigned long>(e2e::DEFAULT_WAIT_MS));
    printf("exit code %lu\n", e2e::WaitExit(*run));
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Lines must reach the wrapper as they are written (it answers screenshot requests), and
  // end in a bare line feed: text mode would add a carriage return to every one.
  setvbuf(stdout, nullptr, _IONBF, 0);
  _setmode(_fileno(stdout), _O_BINARY);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "show") return Show(argc, argv);
  std::vector<std::string> rest;
  if ((mode == "suite" || mode == "snap" || mode == "run") && e2e::ParseOptions(argc, argv, 2, &rest)) {
    if (mode == "suite") {
      // Entries left by an interrupted run would meet this run's names.
      e2e::RemoveServicesStartingWith(e2e::CaseServiceName(""));
      return e2e::RunSuite();
    }
    return mode == "snap" ? Snap(rest) : RunUnattended(rest);
  }
  fprintf(stderr, "usage: probe suite|show|snap ... (see probe.cpp)\n");
  return 2;
}

// The automation probe: runs the end-to-end cases against one Tavrin.exe, or serves the
// helper modes of the run scripts.
//
//   probe suite --arch x64 --exe C:\...\Tavrin.exe [--drivers DIR] [--shots DIR] [--filter TEXT]
//   probe show NAME...                 what the service database holds for each name
//   probe snap --exe PATH --shots DIR -- NAME ARGS...
//                                      opens the dialog with ARGS, takes NAME.png of it, closes it
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "actions.h"
#include "service_db.h"
#include "suite.h"

namespace {

int Show(int argc, char** argv) {
  for (int i = 2; i < argc; ++i) printf("%s\n", e2e::DescribeService(argv[i]).c_str());
  return 0;
}

int Snap(const std::vector<std::string>& rest) {
  if (rest.empty()) {
    fprintf(stderr, "snap needs a picture name\n");
    return 2;
  }
  std::string args;
  for (size_t i = 1; i < rest.size(); ++i) args += (i > 1 ? " " : "") + rest[i];
  return e2e::RunOnce("snap/" + rest[0], [&] {
    e2e::RunPtr run = e2e::StartProgram(e2e::Options().exe, args);
    HWND dialog = e2e::WaitDialog(*run, true);
    // Have everything painted before the picture: the status line is written during start-up.
    WaitForInputIdle(run->process.hProcess, 5000);
    RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    REQUIRE(e2e::Screenshot(rest[0], dialog), "no screenshot %s", rest[0].c_str());
    printf("dialog status line: %s\n", e2e::ReadControl(dialog, 3006).c_str());
    e2e::CloseDialog(dialog);
    e2e::WaitExit(*run);
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Lines must reach the wrapper as they are written: it answers screenshot requests.
  setvbuf(stdout, nullptr, _IONBF, 0);
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "show") return Show(argc, argv);
  std::vector<std::string> rest;
  if ((mode == "suite" || mode == "snap") && e2e::ParseOptions(argc, argv, 2, &rest))
    return mode == "suite" ? e2e::RunSuite() : Snap(rest);
  fprintf(stderr, "usage: probe suite|show|snap ... (see probe.cpp)\n");
  return 2;
}

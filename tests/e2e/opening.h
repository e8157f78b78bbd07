// The opening that most cases share: a copy of the program of the case's own, a fresh service
// and a copy of a sample driver named after it; then the program started, and for a case that
// works in the dialog, that dialog waited for. Set-up of the case's own (an entry, a stored
// line) goes between the two.
#pragma once

#include <windows.h>

#include <string>

#include "actions.h"
#include "service_db.h"

namespace e2e {

struct Opening {
  ProgramCopy copy;       // C:\e2e\<arch>\<case>\Tavrin.exe and its settings file
  std::string name;       // the case's service: free now, removed again when the case ends
  std::string path;       // its driver, <name>.sys, so that the program names it <name>
  RunPtr run;             // from Start or Open
  HWND dialog = nullptr;  // from Open

  // Starts the copy with the command tail args.
  Run& Start(const std::string& args) {
    run = StartProgram(copy.exe, args);
    return *run;
  }
  // The same, then waits until the dialog is on the screen and has finished its start-up.
  HWND Open(const std::string& args) {
    Start(args);
    dialog = WaitDialog(*run, true);
    return dialog;
  }
};

// The copy, the service FreshService(service) and the sample ("tavsample", "tavfail",
// "tavnounload") copied to <name>.sys.
inline Opening PrepareCase(const std::string& service, const char* sample = "tavsample") {
  Opening o;
  o.copy = PrepareCopy();
  o.name = FreshService(service.c_str());
  o.path = CopySampleDriver(sample, o.name);
  return o;
}

}  // namespace e2e

// The design floor: the least that Tavrin's design can do for each measured job. It runs the
// same hidden dialog from the same template and manifest (the product's resources are linked
// in), posts itself the same chain of commands and makes, from its dialog procedure, the chain's
// Service Control Manager calls and nothing else: no settings, no reports, no texts.
//
//   bench-floor install NAME PATH   the install chain of /i /s
//   bench-floor remove NAME         the removal chain of /u /s
//   bench-floor show NAME           the dialog shown, with the start-up's connection and query
#include <windows.h>

#include "chain_calls.h"
#include "resource.h"

namespace {

bench::Arguments Job;
SC_HANDLE Scm;

INT_PTR CALLBACK FloorDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      if (Job.verb == bench::VERB_SHOW) ShowWindow(dialog, SW_SHOWNORMAL);
      Scm = bench::Connect();
      bench::Query(Scm, Job.name);
      if (Job.verb == bench::VERB_INSTALL) PostMessageA(dialog, WM_COMMAND, IDC_INSTALL, 0);
      if (Job.verb == bench::VERB_REMOVE) PostMessageA(dialog, WM_COMMAND, IDC_STOP, 0);
      return TRUE;  // the focus, as Tavrin's start-up gives it
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDC_INSTALL:
          bench::ClearWay(Scm, Job.name);
          bench::Create(Scm, Job.name, Job.path);
          PostMessageA(dialog, WM_COMMAND, IDC_START, 0);
          return FALSE;
        case IDC_START:
          bench::Start(Scm, Job.name);
          EndDialog(dialog, 1);
          return FALSE;
        case IDC_STOP:
          bench::Stop(Scm, Job.name);
          PostMessageA(dialog, WM_COMMAND, IDC_REMOVE, 0);
          return FALSE;
        case IDC_REMOVE:
          bench::Remove(Scm, Job.name);
          EndDialog(dialog, 1);
          return FALSE;
        case IDCANCEL:
          EndDialog(dialog, 1);
          return TRUE;
      }
  }
  return FALSE;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR line, int) {
  Job = bench::ParseArguments(line);
  if (Job.verb == bench::VERB_NONE) return 2;
  DialogBoxParamA(instance, "IDD_DRIVER", NULL, FloorDlgProc, 0);
  return 0;
}

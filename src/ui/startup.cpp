#include "ui/startup.h"

#include "base/output.h"
#include "base/settings.h"
#include "base/user_texts.h"
#include "resource.h"
#include "service/service_control.h"
#include "service/service_lock.h"
#include "ui/chain.h"
#include "ui/commands.h"
#include "ui/move.h"
#include "ui/report.h"
#include "ui/startup_choice.h"
#include "ui/status_refresh.h"

namespace {

void SetDialogIcon(HWND dialog) {
  HICON icon = LoadIconA(AppInstance, "AppIcon");
  // The 64-bit headers have only the pointer-sized class field.
#ifdef _WIN64
  SetClassLongPtrA(dialog, GCLP_HICON, reinterpret_cast<LONG_PTR>(icon));
#else
  SetClassLongA(dialog, GCL_HICON, static_cast<LONG>(reinterpret_cast<LONG_PTR>(icon)));
#endif
}

// A start without install, uninstall, silent and confirm; the move switch has no say.
bool IsInteractiveStart(const RunModeFlags& mode) {
  return !mode.install && !mode.uninstall && !mode.silent && !mode.confirm;
}

}  // namespace

void StartDialog(HWND dialog) {
  // Where nobody can see the desktop the dialog is never shown: nobody could close it.
  bool interactive = IsInteractiveStart(RunMode) && !DesktopUnseen;
  LastInstallResult = ERROR_SERVICE_DOES_NOT_EXIST;  // this dialog has installed nothing yet
  LastMoveResult = 0;
  // An unattended start stays hidden: the template has no visible style.
  if (interactive) {
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetDialogIcon(dialog);
  }
  // A path from the command line wins over the remembered one.
  if (!DriverPath[0]) ReadSetting("Recent", "filename", DriverPath);
  SetDlgItemTextA(dialog, IDC_PATH, DriverPath);
  ResetStartupChoice(dialog);

  ResultCode connection = OpenServiceManager();
  if (!ScmHandle) {
    RunOutcome = connection;
    // Under silent no box, but the debugger output still says why the run ended.
    if (RunMode.silent)
      DebugLine(kNoConnectionText);
    else
      ShowBox(dialog, kNoConnectionText, MB_ICONERROR);
    EndDialog(dialog, 0);  // the run ends once start-up returns: no query, no move, no chain
    return;
  }

  ChainOutcome first = NextChainStep(CHAIN_STARTUP, RunMode, SERVICE_DEMAND_START, 0);
  char name[PATH_BUFFER];
  // A chain holds its driver's lock from before it first looks at the entry, so that another
  // run's chain never acts between this run's look, its move and its steps.
  ResultCode cut = first.post ? LockChain(dialog, name) : 0;
  if (!cut && DriverPath[0]) {
    DriverEntry entry;
    ResultCode status = RefreshDriverStatus(dialog, interactive, name, &entry);
    if (RunMode.move) LastMoveResult = MoveDriverFile(dialog, name, entry, status);
    // A driver that is not in its place ends the install chain at once: nothing is registered
    // from the source, nothing started. Elsewhere the move's failure is only reported.
    if (first.post == IDC_INSTALL)
      cut = LastMoveResult;
    else if (LastMoveResult)
      ReportResult(dialog, IDC_INSTALL, LastMoveResult, name);
  }
  if (ReportRefusalAndFinish(dialog, first.post, cut, SERVICE_DEMAND_START, name, CHAIN_CUT_SHORT)) return;

  // Posted last: a box that reported the move runs its own loop and must find no chain step
  // waiting. The modal loop handles the post once start-up has returned. Without a chain, or
  // with its first step lost, the loop would now show the dialog and wait for a person.
  if (first.post) {
    if (PostMessageA(dialog, WM_COMMAND, first.post, 0)) return;
    RunOutcome = GetLastError();  // the chain that the line asked for never ran
  }
  ReleaseServiceLock();
  if (DesktopUnseen)
    EndUnseenRun(dialog, first.post ? "" : kNoChainText);
  else if (!first.post)
    DebugLine(kNoChainText, kDialogWaitsText);
}

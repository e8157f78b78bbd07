#include "ui/commands.h"

#include <commdlg.h>

#include <cstring>

#include "base/output.h"
#include "base/globals.h"
#include "base/settings.h"
#include "base/text.h"
#include "base/user_texts.h"
#include "resource.h"
#include "service/service_control.h"
#include "service/service_lock.h"
#include "ui/chain.h"
#include "ui/path_box.h"
#include "ui/report.h"
#include "ui/startup_choice.h"
#include "ui/status_refresh.h"

namespace {

// The file dialog's DLL, and all it pulls in, is loaded when the user browses, not at every start:
// loading it would be most of an unattended run's start-up. It is named by its full path in the
// system directory, so no other directory can supply it. A DLL that cannot be loaded counts as
// a failed open-file dialog.
BOOL OpenFileDialog(OPENFILENAMEW* record) {
  static const char kLibrary[] = "\\comdlg32.dll";
  char path[PATH_BUFFER];
  size_t length = 0;
  if (ReadSystemDirectory(path) || (length = strlen(path), !AppendWhole(path, PATH_BUFFER, length, kLibrary)) ||
      CheckText(path, PATH_LIMIT))
    return FALSE;
  HMODULE library = LoadLibraryA(path);
  if (!library) return FALSE;
  typedef BOOL(WINAPI * OpenFileName)(OPENFILENAMEW*);
  OpenFileName open =
      reinterpret_cast<OpenFileName>(reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameW")));
  BOOL chosen = open ? open(record) : FALSE;
  FreeLibrary(library);
  return chosen;
}

// The state refresh of Enter and browse; the image path is of no use here.
void ShowDriverStatus(HWND dialog) {
  char name[PATH_BUFFER];
  DriverEntry entry;
  RefreshDriverStatus(dialog, true, name, &entry);
}

// After a step's operation and its report: post its successor, or confirm and end. The post
// comes last, so a box that the report opened never runs a chain step inside its own loop.
void FinishStep(HWND dialog, const ChainOutcome& outcome, const char* name) {
  // The outcome stands before anything ends: a person who closes the dialog that a stopped chain
  // leaves ends the run with it.
  if (outcome.settles) RunOutcome = outcome.code;
  // A lost post stops the chain here, failed with the post's error: its hold on the driver ends,
  // and where nobody can see the dialog nobody would close it.
  bool stopped = outcome.stopped;
  if (outcome.post && !PostMessageA(dialog, WM_COMMAND, outcome.post, 0)) {
    RunOutcome = GetLastError();
    ReleaseServiceLock();
    stopped = true;
  }
  if (outcome.confirmation) {
    char text[CONFIRM_BUFFER];  // whole for a name of MAX_SERVICE_NAME characters
    wsprintfA(text, outcome.confirmation, name);
    ShowBox(dialog, text, MB_ICONINFORMATION);
  }
  if (outcome.end) EndDialog(dialog, outcome.endValue);
  // The dialog that a stopped chain leaves for the user is never shown where nobody can see it.
  if (stopped) EndUnseenRun(dialog);
}

// What every step does once its operation has answered. The lock goes as soon as the chain has
// nothing more to do on the driver, before the report: a box, or the dialog that a stopped chain
// leaves open, waits for a person. A new entry fixes the start type, a removed one frees it.
// tableStep: the step that the chain's table looks up, the step itself unless the chain was cut
// short at it.
void EndStep(HWND dialog, WORD step, DWORD startType, ResultCode result, const char* name, WORD tableStep) {
  ChainOutcome outcome = NextChainStep(tableStep, RunMode, startType, result, InstallChainResult());
  if (!outcome.post) ReleaseServiceLock();
  ReportResult(dialog, step, result, name);
  if (result == 0 && (step == IDC_INSTALL || step == IDC_REMOVE)) EnableStartupChoice(dialog, step == IDC_REMOVE);
  FinishStep(dialog, outcome, name);
}

void InstallStep(HWND dialog) {
  char name[PATH_BUFFER];
  // The install switch always starts the driver, whatever the radios say.
  DWORD startType = RunMode.install ? SERVICE_AUTO_START : ChosenStartType(dialog);
  if (ReportRefusalAndFinish(dialog, IDC_INSTALL, GetServiceName(dialog, DriverPath, name), startType, name)) return;
  // An entry of the same name goes first when it is a driver that has stopped; anything else
  // stays, and the create then says why it cannot be made.
  ResultCode result = RunMode.install ? ClearWayForDriver(name) : 0;
  if (result == 0) result = InstallDriver(DriverPath, name, startType);
  LastInstallResult = result;
  EndStep(dialog, IDC_INSTALL, startType, result, name, IDC_INSTALL);
}

// Start, Stop and Remove: the one operation on the driver that the box names, its report, what
// follows.
void ServiceStep(HWND dialog, WORD step) {
  char name[PATH_BUFFER];
  if (ReportRefusalAndFinish(dialog, step, GetServiceName(dialog, DriverPath, name), SERVICE_DEMAND_START, name))
    return;
  // A driver of a start type that starts on install may be running; the removal says what matters.
  if (step == IDC_REMOVE && StartsOnInstall(ChosenStartType(dialog))) StopDriver(name);
  ResultCode result = step == IDC_START ? StartDriver(name) : step == IDC_STOP ? StopDriver(name) : RemoveDriver(name);
  // A removal whose driver runs until the next restart is reported, and ends a chain, as the
  // success it is; only the run's outcome says that a restart is needed.
  bool restartNeeded = result == ERROR_SUCCESS_REBOOT_REQUIRED;
  if (restartNeeded) result = 0;
  EndStep(dialog, step, SERVICE_DEMAND_START, result, name, step);
  if (restartNeeded && RunMode.uninstall) RunOutcome = ERROR_SUCCESS_REBOOT_REQUIRED;
}

void Browse(HWND dialog) {
  // The wide dialog: its choice is the file's own name, which the box then holds, and every
  // command reads the box, refusing what the code page cannot carry. The current path is the
  // initial choice; one refused as a path is no choice at all.
  if (ReadPathBox(dialog, DriverPath)) DriverPath[0] = 0;
  // A conversion that fails leaves an empty text: no initial choice, no filter.
  WCHAR file[PATH_WIDE];
  WCHAR filter[sizeof kDriverFilter];
  if (!MultiByteToWideChar(CP_ACP, 0, DriverPath, -1, file, PATH_WIDE)) file[0] = 0;
  if (!MultiByteToWideChar(CP_ACP, 0, kDriverFilter, sizeof kDriverFilter, filter, sizeof kDriverFilter))
    filter[0] = filter[1] = 0;
  OPENFILENAMEW record = {};
  // 76 bytes in the 32-bit build; the 64-bit build needs the same version at its own size.
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
  record.hwndOwner = dialog;
  record.lpstrFilter = filter;
  record.nFilterIndex = 1;
  record.lpstrFile = file;
  record.nMaxFile = PATH_LIMIT + 1;  // a longer choice fails the dialog
  record.Flags = OFN_FILEMUSTEXIST;
  if (!OpenFileDialog(&record)) return;
  SetDlgItemTextW(dialog, IDC_PATH, file);
  ShowDriverStatus(dialog);
}

void Close(HWND dialog) {
  CloseServiceManager();
  // An empty box leaves the remembered path as it was, and so does one too long to be a path.
  if (ReadPathBox(dialog, DriverPath) == 0 && DriverPath[0]) WriteSetting("Recent", "filename", DriverPath);
  EndDialog(dialog, 1);
}

}  // namespace

bool ReportRefusalAndFinish(HWND dialog, WORD step, ResultCode refusal, DWORD startType, const char* name,
                            WORD tableStep) {
  if (!refusal) return false;
  if (step == IDC_INSTALL) LastInstallResult = refusal;
  EndStep(dialog, step, startType, refusal, name, tableStep ? tableStep : step);
  return true;
}

void EndUnseenRun(HWND dialog, const char* before) {
  if (!DesktopUnseen) return;
  DebugLine(before, kUnseenEndText);
  EndDialog(dialog, 0);
}

ResultCode LockChain(HWND dialog, char (&name)[PATH_BUFFER]) {
  // Whatever keeps the lock from being taken ends the chain as a lock that another run holds: a
  // box that cannot be read or is refused, and an empty name, which names no driver to lock (the
  // lock's name says so: ERROR_INVALID_NAME).
  ResultCode result = GetServiceName(dialog, DriverPath, name);
  return result ? result : TakeServiceLock(name);
}

INT_PTR HandleCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK: {  // Enter: no push button is the default
      ResultCode refused = ReadPathBox(dialog, DriverPath);
      if (refused)
        ReportResult(dialog, REPORT_STATUS, refused, "");
      else if (DriverPath[0])
        ShowDriverStatus(dialog);
      return TRUE;
    }
    case IDCANCEL:  // Close, Escape and the close box
      Close(dialog);
      return TRUE;
    case IDC_INSTALL:
      InstallStep(dialog);
      return FALSE;
    case IDC_START:
    case IDC_STOP:
    case IDC_REMOVE:
      ServiceStep(dialog, command);
      return FALSE;
    case IDC_BROWSE:
      Browse(dialog);
      return FALSE;
  }
  if (!IsStartupRadio(command)) return FALSE;
  // The command decides, not the radio's state: where its start type starts on install, Install
  // starts the driver itself and Remove stops it first.
  BOOL ownStartStop = !RadioStartsOnInstall(command);
  EnableWindow(GetDlgItem(dialog, IDC_START), ownStartStop);
  EnableWindow(GetDlgItem(dialog, IDC_STOP), ownStartStop);
  return TRUE;
}

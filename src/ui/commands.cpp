#include "ui/commands.h"

#include <commdlg.h>

#include "base/globals.h"
#include "base/settings.h"
#include "base/text.h"
#include "resource.h"
#include "service/service_control.h"
#include "ui/chain.h"
#include "ui/path_box.h"
#include "ui/report.h"
#include "ui/status_refresh.h"

namespace {

// Pairs of text and pattern; the literal's own terminator is the zero that ends the list.
const char kDriverFilter[] = "Kernel drivers (*.sys)\0*.sys\0All files (*.*)\0*.*\0";

// The file dialog's DLL, and all it pulls in, is loaded when the user browses, not at every start:
// loading it would be most of an unattended run's start-up. It is named by its full path in the
// system directory, so no other directory can supply it. A DLL that cannot be loaded counts as
// a failed open-file dialog.
BOOL OpenFileDialog(OPENFILENAMEA* record) {
  static const char kLibrary[] = "\\comdlg32.dll";
  char path[PATH_BUFFER];
  size_t length = GetSystemDirectoryA(path, PATH_BUFFER);
  if (length == 0 || length >= PATH_BUFFER || !AppendWhole(path, PATH_BUFFER, length, kLibrary)) return FALSE;
  HMODULE library = LoadLibraryA(path);
  if (!library) return FALSE;
  typedef BOOL(WINAPI * OpenFileName)(OPENFILENAMEA*);
  OpenFileName open =
      reinterpret_cast<OpenFileName>(reinterpret_cast<void*>(GetProcAddress(library, "GetOpenFileNameA")));
  BOOL chosen = open ? open(record) : FALSE;
  FreeLibrary(library);
  return chosen;
}

// The state refresh of Enter and browse; the image path is of no use here.
void ShowDriverStatus(HWND dialog) {
  char name[PATH_BUFFER];
  char imagePath[PATH_BUFFER];
  RefreshDriverStatus(dialog, true, name, imagePath);
}

// After a step's operation and its report: post its successor, or confirm and end. The post
// comes last, so a box that the report opened never runs a chain step inside its own loop.
void FinishStep(HWND dialog, WORD step, bool autoStart, ResultCode result, const char* name) {
  ChainOutcome outcome = NextChainStep(step, RunMode, autoStart, result);
  if (outcome.post) PostMessageA(dialog, WM_COMMAND, outcome.post, 0);
  if (outcome.confirmation) {
    char text[CONFIRM_BUFFER];  // whole for a name of MAX_SERVICE_NAME characters
    wsprintfA(text, outcome.confirmation, name);
    MessageBoxA(dialog, text, AppCaption, MB_ICONINFORMATION);
  }
  if (outcome.end) EndDialog(dialog, outcome.endValue);
}

void InstallStep(HWND dialog) {
  char name[PATH_BUFFER];
  GetServiceName(dialog, DriverPath, name);
  if (RunMode.install) {
    // An entry of the same name goes first, whatever it was; nobody needs to hear of it.
    StopDriver(name);
    RemoveDriver(name);
  }
  bool autoStart = RunMode.install || IsDlgButtonChecked(dialog, IDC_AUTOMATIC) != BST_UNCHECKED;
  ResultCode result = InstallDriver(DriverPath, name, autoStart ? SERVICE_AUTO_START : SERVICE_DEMAND_START);
  ReportResult(dialog, IDC_INSTALL, result, name);
  if (result == 0) EnableStartupChoice(dialog, FALSE);
  FinishStep(dialog, IDC_INSTALL, autoStart, result, name);
}

// Start and Stop: the one operation on the driver that the box names, its report, what follows.
void OperationStep(HWND dialog, WORD step, ResultCode (*operation)(const char* serviceName)) {
  char name[PATH_BUFFER];
  GetServiceName(dialog, DriverPath, name);
  ResultCode result = operation(name);
  ReportResult(dialog, step, result, name);
  FinishStep(dialog, step, false, result, name);
}

void RemoveStep(HWND dialog) {
  char name[PATH_BUFFER];
  GetServiceName(dialog, DriverPath, name);
  // An automatic-start driver may be running; the removal says what matters.
  if (IsDlgButtonChecked(dialog, IDC_AUTOMATIC) != BST_UNCHECKED) StopDriver(name);
  ResultCode result = RemoveDriver(name);
  ReportResult(dialog, IDC_REMOVE, result, name);
  if (result == 0) EnableStartupChoice(dialog, TRUE);
  FinishStep(dialog, IDC_REMOVE, false, result, name);
}

void Browse(HWND dialog) {
  ReadPathBox(dialog);  // the current path is the initial choice
  OPENFILENAMEA record = {};
  // 76 bytes in the 32-bit build; the 64-bit build needs the same version at its own size.
  record.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
  record.hwndOwner = dialog;
  record.lpstrFilter = kDriverFilter;
  record.nFilterIndex = 1;
  record.lpstrFile = DriverPath;
  record.nMaxFile = PATH_BUFFER;
  record.Flags = OFN_FILEMUSTEXIST;
  // Cancelled or failed: whatever is left in DriverPath goes, since every command reads the box.
  if (!OpenFileDialog(&record)) return;
  SetDlgItemTextA(dialog, IDC_PATH, DriverPath);
  ShowDriverStatus(dialog);
}

void Close(HWND dialog) {
  CloseServiceManager();
  ReadPathBox(dialog);
  // An empty box leaves the remembered path as it was.
  if (DriverPath[0]) WriteSetting("Recent", "filename", DriverPath);
  EndDialog(dialog, 1);
}

}  // namespace

INT_PTR HandleCommand(HWND dialog, WORD command) {
  switch (command) {
    case IDOK:  // Enter: no push button is the default
      ReadPathBox(dialog);
      if (DriverPath[0]) ShowDriverStatus(dialog);
      return TRUE;
    case IDCANCEL:  // Close, Escape and the close box
      Close(dialog);
      return TRUE;
    case IDC_INSTALL:
      InstallStep(dialog);
      return FALSE;
    case IDC_START:
      OperationStep(dialog, IDC_START, StartDriver);
      return FALSE;
    case IDC_STOP:
      OperationStep(dialog, IDC_STOP, StopDriver);
      return FALSE;
    case IDC_REMOVE:
      RemoveStep(dialog);
      return FALSE;
    case IDC_BROWSE:
      Browse(dialog);
      return FALSE;
    case IDC_MANUAL:
    case IDC_AUTOMATIC:
      // The command decides, not the radio's state: with automatic start Install starts the
      // driver itself and Remove stops it first.
      EnableWindow(GetDlgItem(dialog, IDC_START), command == IDC_MANUAL);
      EnableWindow(GetDlgItem(dialog, IDC_STOP), command == IDC_MANUAL);
      return TRUE;
  }
  return FALSE;
}

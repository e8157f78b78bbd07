#include "ui/dialog.h"

#include "ui/commands.h"
#include "ui/startup.h"

INT_PTR CALLBACK DriverDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      StartDialog(dialog);
      return TRUE;  // the platform gives the focus to the first tab stop, the path box
    case WM_COMMAND:
      return HandleCommand(dialog, LOWORD(wParam));
  }
  return FALSE;
}

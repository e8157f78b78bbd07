#include "ui/status_refresh.h"

#include "base/globals.h"
#include "resource.h"
#include "service/driver_status.h"
#include "ui/path_box.h"
#include "ui/report.h"

void EnableStartupChoice(HWND dialog, BOOL enable) {
  EnableWindow(GetDlgItem(dialog, IDC_MANUAL), enable);
  EnableWindow(GetDlgItem(dialog, IDC_AUTOMATIC), enable);
}

ResultCode RefreshDriverStatus(HWND dialog, bool show, char (&name)[PATH_BUFFER], char (&imagePath)[PATH_BUFFER]) {
  GetServiceName(dialog, DriverPath, name);
  ResultCode status = QueryDriverStatus(name, &imagePath);
  if (show) {
    ReportResult(dialog, 0, status, name);
    // The start type is fixed once the driver is installed.
    EnableStartupChoice(dialog, status == ERROR_SERVICE_DOES_NOT_EXIST);
  }
  return status;
}

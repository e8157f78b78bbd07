/*
 * Goes from the path box to a driver name and from the name to its status, stopping at the first
 * refusal, which also empties entry so that no earlier driver's data stays in it.
 */
#include "ui/status_refresh.h"

#include "base/globals.h"
#include "resource.h"
#include "ui/path_box.h"
#include "ui/report.h"
#include "ui/startup_choice.h"

ResultCode RefreshDriverStatus(HWND dialog, bool show, char (&name)[PATH_BUFFER], DriverEntry* entry) {
  ResultCode refused = GetServiceName(dialog, DriverPath, name);
  if (refused) {
    *entry = DriverEntry();
    if (show) ReportResult(dialog, REPORT_STATUS, refused, name);
    return refused;
  }
  ResultCode status = QueryDriverStatus(name, entry);
  if (show) {
    ReportResult(dialog, REPORT_STATUS, status, name);
    // The start type is fixed once the driver is installed.
    EnableStartupChoice(dialog, status == ERROR_SERVICE_DOES_NOT_EXIST);
  }
  return status;
}

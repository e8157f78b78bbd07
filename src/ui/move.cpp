#include "ui/move.h"

#include "base/globals.h"
#include "base/text.h"
#include "resource.h"
#include "ui/report.h"

namespace {

// A 32-bit process on 64-bit Windows sees system32 redirected to SysWOW64, while the system
// loads drivers from the real system32; redirection is off for the copy alone. Where there is
// no redirection the switch fails, and then there is nothing to turn back on.
ResultCode CopyIntoPlace(const char* from, const char* to) {
  PVOID redirection = NULL;
  BOOL redirectionOff = Wow64DisableWow64FsRedirection(&redirection);
  ResultCode code = 0;
  if (!CopyFileA(from, to, FALSE)) code = GetLastError();  // before the revert can overwrite it
  if (redirectionOff) Wow64RevertWow64FsRedirection(redirection);
  return code;
}

}  // namespace

bool MakeMoveDestination(const char* imagePath, const char* systemDirectory, const char* name,
                         char (&out)[PATH_BUFFER]) {
  size_t length = 0;
  out[0] = 0;
  bool fits = imagePath[0] ? AppendWhole(out, PATH_BUFFER, length, imagePath)
                           : AppendWhole(out, PATH_BUFFER, length, systemDirectory) &&
                                 AppendWhole(out, PATH_BUFFER, length, "\\drivers\\") &&
                                 AppendWhole(out, PATH_BUFFER, length, name) && AppendWhole(out, PATH_BUFFER, length, ".sys");
  if (!fits) out[0] = 0;
  return fits;
}

void MoveDriverFile(HWND dialog, const char* name, const char* imagePath, ResultCode queryStatus) {
  char destination[PATH_BUFFER];
  // A place that cannot be named in full is refused like a failed copy: a cut path, or the
  // drivers directory in place of an installed image, would put the file where nothing loads it.
  bool known = queryStatus != ERROR_FILENAME_EXCED_RANGE;
  if (known) {
    char systemDirectory[PATH_BUFFER] = "";
    if (!imagePath[0]) GetSystemDirectoryA(systemDirectory, PATH_BUFFER);
    known = MakeMoveDestination(imagePath, systemDirectory, name, destination);
  }
  if (!known) {
    ReportResult(dialog, IDC_INSTALL, ERROR_FILENAME_EXCED_RANGE, name);
    return;
  }
  if (EqualIgnoringAsciiCase(DriverPath, destination)) return;

  ResultCode code = CopyIntoPlace(DriverPath, destination);
  if (code) {
    ReportResult(dialog, IDC_INSTALL, code, name);
    return;
  }
  // Every later command, a chain's Install above all, reads the box: it must name the copy.
  CopyWhole(DriverPath, PATH_BUFFER, destination);  // both are path buffers
  SetDlgItemTextA(dialog, IDC_PATH, DriverPath);
}

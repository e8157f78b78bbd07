#include "ui/move.h"

#include "base/globals.h"
#include "base/text.h"
#include "resource.h"
#include "service/service_name.h"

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

// The place as a whole path, or why there is none: a cut path, or the drivers directory in place
// of an installed image, would put the file where nothing loads it.
ResultCode FindMoveDestination(const char* name, const DriverEntry& entry, ResultCode status,
                               char (&destination)[PATH_BUFFER]) {
  ResultCode refusal;
  MovePlace place = ChooseMovePlace(status, entry, name, &refusal);
  if (place == MOVE_REFUSED) return refusal;
  char systemDirectory[PATH_BUFFER] = "";
  if (place == MOVE_INTO_DRIVERS) {
    UINT length = GetSystemDirectoryA(systemDirectory, PATH_BUFFER);
    if (length == 0) return GetLastError();
    if (length >= PATH_BUFFER) return ERROR_FILENAME_EXCED_RANGE;
  }
  const char* image = place == MOVE_OVER_IMAGE ? entry.imagePath : "";
  return MakeMoveDestination(image, systemDirectory, name, destination) ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

// Copies the file and points the path box at the copy: every later command, a chain's Install
// above all, reads the box, so a box that still names the source is a move that did not happen.
ResultCode PutDriverInPlace(const char* name, const DriverEntry& entry, ResultCode status, HWND dialog) {
  char destination[PATH_BUFFER];
  ResultCode code = FindMoveDestination(name, entry, status, destination);
  if (code || EqualIgnoringAsciiCase(DriverPath, destination)) return code;
  code = CopyIntoPlace(DriverPath, destination);
  if (code) return code;
  if (!SetDlgItemTextA(dialog, IDC_PATH, destination)) return GetLastError();
  CopyWhole(DriverPath, PATH_BUFFER, destination);  // both are path buffers
  return 0;
}

}  // namespace

MovePlace ChooseMovePlace(ResultCode status, const DriverEntry& entry, const char* name, ResultCode* refusal) {
  *refusal = 0;
  switch (status) {
    case ERROR_SERVICE_DOES_NOT_EXIST:
      return MOVE_INTO_DRIVERS;
    case RESULT_RUNNING:
    case RESULT_INSTALLED_STOPPED:
    case ERROR_SERVICE_DISABLED: {
      char imageName[PATH_BUFFER];
      if (IsDriverType(entry.serviceType) && DeriveServiceName(entry.imagePath, imageName) == 0 &&
          EqualIgnoringAsciiCase(imageName, name))
        return MOVE_OVER_IMAGE;
      *refusal = ERROR_SERVICE_EXISTS;
      return MOVE_REFUSED;
    }
  }
  *refusal = status;
  return MOVE_REFUSED;
}

bool MakeMoveDestination(const char* imagePath, const char* systemDirectory, const char* name,
                         char (&out)[PATH_BUFFER]) {
  size_t length = 0;
  out[0] = 0;
  bool fits = imagePath[0]
                  ? AppendWhole(out, PATH_BUFFER, length, imagePath)
                  : AppendWhole(out, PATH_BUFFER, length, systemDirectory) &&
                        AppendWhole(out, PATH_BUFFER, length, "\\drivers\\") &&
                        AppendWhole(out, PATH_BUFFER, length, name) && AppendWhole(out, PATH_BUFFER, length, ".sys");
  if (!fits) out[0] = 0;
  return fits;
}

ResultCode MoveDriverFile(HWND dialog, const char* name, const DriverEntry& entry, ResultCode status) {
  return PutDriverInPlace(name, entry, status, dialog);
}

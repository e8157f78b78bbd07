#include "ui/move.h"

#include "base/globals.h"
#include "base/text.h"
#include "resource.h"
#include "service/service_name.h"

namespace {

// Opens a file to compare, or answers INVALID_HANDLE_VALUE. Reading is shared, so a loaded
// driver's image, which the system holds open for reading, can be opened.
HANDLE OpenToCompare(const char* path) {
  return CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
}

// Two names of one file: a copy onto itself would leave the driver where it is.
bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia, ib;
  return !GetFileInformationByHandle(a, &ia) || !GetFileInformationByHandle(b, &ib) ||
         (ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
          ia.nFileIndexLow == ib.nFileIndexLow);
}

// Whether another file at the destination holds the source's bytes already. A copy onto the
// image of a running driver fails (a sharing violation), so a second deploy of the same driver
// needs this look to succeed. A file that cannot be opened, told apart or read counts as not in
// place: it is copied, as without the look, and a copy onto the file itself fails as before.
// The destination is opened first: when it is missing, the source is not opened. Inlined into
// its one caller, since a function of its own costs the x64 build an unwind entry.
__attribute__((always_inline)) inline bool AlreadyInPlace(const char* from, const char* to) {
  HANDLE destination = OpenToCompare(to);
  if (destination == INVALID_HANDLE_VALUE) return false;
  HANDLE source = OpenToCompare(from);
  bool same = false;
  if (source != INVALID_HANDLE_VALUE && !SameFile(destination, source)) {
    enum { BLOCK = 512 };  // two on the stack: a frame over a page would need a stack probe
    char placed[BLOCK], given[BLOCK];
    DWORD placedCount, givenCount;
    while (ReadFile(destination, placed, BLOCK, &placedCount, NULL) &&
           ReadFile(source, given, BLOCK, &givenCount, NULL) && placedCount == givenCount) {
      DWORD at = 0;
      while (at < placedCount && placed[at] == given[at]) ++at;
      if (at < placedCount) break;
      if (!placedCount) {  // both at their end, every byte alike
        same = true;
        break;
      }
    }
  }
  if (source != INVALID_HANDLE_VALUE) CloseHandle(source);
  CloseHandle(destination);
  return same;
}

// A 32-bit process on 64-bit Windows sees system32 redirected to SysWOW64, while the system
// loads drivers from the real system32; redirection is off for the look and the copy alone.
// Where there is no redirection the switch fails, and then there is nothing to turn back on. A
// 64-bit process is never redirected: its build has no switch at all.
ResultCode CopyIntoPlace(const char* from, const char* to) {
#ifndef _WIN64
  PVOID redirection = NULL;
  BOOL redirectionOff = Wow64DisableWow64FsRedirection(&redirection);
#endif
  // The error is read before the revert can overwrite it.
  ResultCode code = AlreadyInPlace(from, to) || CopyFileA(from, to, FALSE) ? 0 : GetLastError();
#ifndef _WIN64
  if (redirectionOff) Wow64RevertWow64FsRedirection(redirection);
#endif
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
    ResultCode code = ReadSystemDirectory(systemDirectory);
    if (code) return code;
  }
  const char* image = place == MOVE_OVER_IMAGE ? entry.imagePath : "";
  return MakeMoveDestination(image, systemDirectory, name, destination) ? 0 : ERROR_FILENAME_EXCED_RANGE;
}

// Copies the file, unless the same bytes are there already, and points the path box at the
// place: every later command, a chain's Install above all, reads the box, so a box that still
// names the source is a move that did not happen.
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
  // The pieces are exact; the whole is counted in units.
  if (!fits || CheckText(out, PATH_LIMIT)) {
    out[0] = 0;
    return false;
  }
  return true;
}

ResultCode MoveDriverFile(HWND dialog, const char* name, const DriverEntry& entry, ResultCode status) {
  return PutDriverInPlace(name, entry, status, dialog);
}

// What the Service Control Manager holds for a driver: its start type, whether it runs, and the
// file it loads, condensed into the one status the dialog shows.
#include "service/driver_status.h"

#include <cstring>

#include "base/globals.h"
#include "base/text.h"
#include "service/service_control.h"  // ScmHandle

namespace {

// Fixed, never grown: a configuration that needs more fails with ERROR_INSUFFICIENT_BUFFER. The
// image path's 8-bit form goes in the room behind it.
enum { CONFIG_BUFFER = 4096, RAW_BUFFER = 4096 };

const char kSystemRootPrefix[] = "\\SystemRoot\\";

// How an image path names its file, and the part of it that is kept.
enum ImagePathForm {
  IMAGE_AS_IS,        // kept from `rest` on: a drive path, a device path, empty
  IMAGE_SYSTEM_ROOT,  // the Windows directory, then `rest` ("\\..." after SystemRoot)
  IMAGE_RELATIVE,     // the Windows directory, a backslash, then `rest`
};

ImagePathForm ClassifyImagePath(const char* raw, const char** rest) {
  *rest = raw;
  // Whatever stands ahead of the drive letter ("\??\" above all) is dropped. A colon as the very
  // first byte has no drive letter before it and leaves the text whole.
  const char* colon = strchr(raw, ':');
  if (colon) {
    if (colon > raw) *rest = colon - 1;
    return IMAGE_AS_IS;
  }
  // The kernel takes the prefix in any case.
  if (StartsWithIgnoringAsciiCase(raw, kSystemRootPrefix)) {
    *rest = raw + sizeof kSystemRootPrefix - 2;  // from the backslash after SystemRoot
    return IMAGE_SYSTEM_ROOT;
  }
  // The kernel loads a relative image path from the Windows directory ("System32\drivers\x.sys"
  // is the form the system itself writes); other rooted paths are the kernel's own names.
  if (raw[0] && raw[0] != '\\') return IMAGE_RELATIVE;
  return IMAGE_AS_IS;
}

// The cleaned image path of a configuration. The Windows directory is asked for only when the
// path is resolved against it.
ResultCode ResolveImagePath(const char* raw, char (&out)[PATH_BUFFER]) {
  char windowsDirectory[PATH_BUFFER];
  windowsDirectory[0] = 0;
  if (ImagePathNeedsWindowsDirectory(raw)) {
    ResultCode code = ReadWindowsDirectory(windowsDirectory);
    if (code) return code;
  }
  return CleanImagePath(raw, windowsDirectory, out, PATH_BUFFER);
}

// The configuration's room, and its image path's 8-bit form: in the run's zeroed data, which takes
// no room in the file and no allocation. Only the dialog's thread asks, one query at a time.
union ConfigRoom {
  QUERY_SERVICE_CONFIGW config;
  char bytes[CONFIG_BUFFER];
};
ConfigRoom Config;
char RawImagePath[RAW_BUFFER];

// Reads configuration and state of an open service into state.
ResultCode ReadDriverState(SC_HANDLE service, DriverEntry* state) {
  QUERY_SERVICE_CONFIGW* config = &Config.config;
  DWORD needed;  // the size the platform asks for is not used: the buffer is never grown
  if (!QueryServiceConfigW(service, config, CONFIG_BUFFER, &needed)) return GetLastError();
  state->serviceType = config->dwServiceType;
  state->startType = config->dwStartType;
  // The image path in the wide form is the entry's own; the 8-bit one is used only when exact,
  // since the move copies over the file that it names.
  RawImagePath[0] = 0;
  ResultCode result = config->lpBinaryPathName ? NarrowExactly(config->lpBinaryPathName, RawImagePath, RAW_BUFFER) : 0;
  if (result == 0) result = ResolveImagePath(RawImagePath, state->imagePath);
  // A path that does not fit has failed the query already, so no status is asked for. A
  // failed status query leaves the driver counted as not running; the result stays 0.
  SERVICE_STATUS status;
  if (result == 0 && QueryServiceStatus(service, &status))
    state->running = status.dwCurrentState == SERVICE_RUNNING ? 1 : 0;
  return result;
}

// Running wins over disabled.
ResultCode MapDriverStatus(ResultCode query, DWORD running, DWORD startType) {
  if (query != 0) return query;
  if (running) return RESULT_RUNNING;
  if (startType == SERVICE_DISABLED) return ERROR_SERVICE_DISABLED;
  return RESULT_INSTALLED_STOPPED;
}

}  // namespace

bool ImagePathNeedsWindowsDirectory(const char* raw) {
  const char* rest;
  return ClassifyImagePath(raw, &rest) != IMAGE_AS_IS;
}

ResultCode CleanImagePath(const char* raw, const char* windowsDirectory, char* out, size_t outSize) {
  const char* rest;
  ImagePathForm form = ClassifyImagePath(raw, &rest);
  const char* head = form == IMAGE_AS_IS || !windowsDirectory ? "" : windowsDirectory;
  const char* joint = form == IMAGE_RELATIVE ? "\\" : "";

  // The result names the file that a move copies over, so it is never cut. The pieces are exact;
  // the whole is counted in units.
  size_t length = 0;
  if (outSize) out[0] = 0;
  if (AppendWhole(out, outSize, length, head) && AppendWhole(out, outSize, length, joint) &&
      AppendWhole(out, outSize, length, rest) && CheckText(out, PATH_LIMIT) == 0)
    return 0;
  if (outSize) out[0] = 0;
  return ERROR_FILENAME_EXCED_RANGE;
}

bool IsDriverType(DWORD serviceType) {
  return serviceType == SERVICE_KERNEL_DRIVER || serviceType == SERVICE_FILE_SYSTEM_DRIVER;
}

ResultCode QueryDriverEntry(const char* serviceName, DriverEntry* entry) {
  *entry = DriverEntry();
  ResultCode result = 0;
  SC_HANDLE service = OpenServiceA(ScmHandle, serviceName, SERVICE_ALL_ACCESS);
  if (!service) {
    result = GetLastError();
  } else {
    result = ReadDriverState(service, entry);
    CloseServiceHandle(service);
  }
  if (result != 0) *entry = DriverEntry();  // a failure leaves nothing half read
  return result;
}

ResultCode QueryDriverStatus(const char* serviceName, DriverEntry* entry) {
  ResultCode query = QueryDriverEntry(serviceName, entry);
  return MapDriverStatus(query, entry->running, entry->startType);
}

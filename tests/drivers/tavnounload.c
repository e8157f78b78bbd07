// A driver without an unload routine: it loads, accepts a stop, and keeps running.
#include <ddk/wdm.h>

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  (void)driver;
  (void)registryPath;
  return STATUS_SUCCESS;
}

// A driver whose entry point refuses to load: the start fails with the code the system maps
// STATUS_UNSUCCESSFUL to.
#include <ddk/wdm.h>

NTSTATUS NTAPI DriverEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
  (void)driver;
  (void)registryPath;
  return STATUS_UNSUCCESSFUL;
}

#include "ui/path_box.h"

#include "base/text.h"
#include "resource.h"
#include "service/service_name.h"

ResultCode ReadPathBox(HWND dialog, char (&path)[PATH_BUFFER]) {
  // Two bytes more than a path may have: the platform cuts the text to fit, on a double-byte
  // code page before a pair that would not fit, so a cut answer can be one byte short of the
  // buffer. Only an answer of a whole buffer's length or more is a text too long.
  char probe[PATH_BUFFER + 2];
  UINT length = GetDlgItemTextA(dialog, IDC_PATH, probe, sizeof probe);
  if (length >= PATH_BUFFER) return ERROR_FILENAME_EXCED_RANGE;
  probe[length] = 0;
  CopyWhole(path, PATH_BUFFER, probe);
  return 0;
}

ResultCode GetServiceName(HWND dialog, char (&path)[PATH_BUFFER], char (&name)[PATH_BUFFER]) {
  name[0] = 0;
  ResultCode refused = ReadPathBox(dialog, path);
  if (refused) return refused;
  return DeriveServiceName(path, name);
}

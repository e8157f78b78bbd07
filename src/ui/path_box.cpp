#include "ui/path_box.h"

#include "base/text.h"
#include "resource.h"
#include "service/service_name.h"

ResultCode ReadPathBox(HWND dialog, char (&path)[PATH_BUFFER]) {
  // One character more than a path may have: the platform cuts the text to fit, and only a
  // filled larger buffer tells a cut text from a whole one.
  char probe[PATH_BUFFER + 1];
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

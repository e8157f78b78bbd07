#include "ui/path_box.h"

#include "base/text.h"
#include "resource.h"
#include "service/service_name.h"

ResultCode ReadPathBox(HWND dialog, char (&path)[PATH_BUFFER]) {
  // The wide text is the box's own: counted in units, and its 8-bit form used only when exact.
  // One unit more than a path may have, so that a cut answer is too long by its length.
  WCHAR wide[PATH_WIDE];
  UINT length = GetDlgItemTextW(dialog, IDC_PATH, wide, PATH_WIDE);
  wide[length < PATH_WIDE ? length : PATH_WIDE - 1] = 0;
  char probe[PATH_BUFFER];
  ResultCode refused = NarrowPath(wide, probe);
  if (refused) return refused;
  CopyWhole(path, PATH_BUFFER, probe);
  return 0;
}

ResultCode GetServiceName(HWND dialog, char (&path)[PATH_BUFFER], char (&name)[PATH_BUFFER]) {
  name[0] = 0;
  ResultCode refused = ReadPathBox(dialog, path);
  if (refused) return refused;
  return DeriveServiceName(path, name);
}

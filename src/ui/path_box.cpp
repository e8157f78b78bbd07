#include "ui/path_box.h"

#include "resource.h"
#include "service/service_name.h"

// The platform cuts the box's text to fit and always terminates it.
void ReadPathBox(HWND dialog) { GetDlgItemTextA(dialog, IDC_PATH, DriverPath, PATH_BUFFER); }

void GetServiceName(HWND dialog, char (&path)[PATH_BUFFER], char (&name)[PATH_BUFFER]) {
  GetDlgItemTextA(dialog, IDC_PATH, path, PATH_BUFFER);
  DeriveServiceName(path, name);
}

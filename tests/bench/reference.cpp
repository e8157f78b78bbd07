// The reference that the benchmark measures Tavrin against, built with the same flags: the
// least a program must do for the same effect.
//   reference install NAME PATH   the Service Control Manager calls of an unattended install
//   reference remove NAME         those of an unattended removal
//   reference show                a box on the screen, closed by the benchmark
#include <windows.h>

#include <cstring>

namespace {

SC_HANDLE OpenDriver(SC_HANDLE scm, const char* name) { return OpenServiceA(scm, name, SERVICE_ALL_ACCESS); }

void Stop(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenDriver(scm, name);
  if (!s) return;
  SERVICE_STATUS status;
  ControlService(s, SERVICE_CONTROL_STOP, &status);
  CloseServiceHandle(s);
}

void Remove(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenDriver(scm, name);
  if (!s) return;
  DeleteService(s);
  CloseServiceHandle(s);
}

// What a status query costs: open, configuration, status.
void Query(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenDriver(scm, name);
  if (!s) return;
  static char config[4096];
  DWORD needed;
  SERVICE_STATUS status;
  if (QueryServiceConfigA(s, reinterpret_cast<QUERY_SERVICE_CONFIGA*>(config), sizeof config, &needed))
    QueryServiceStatus(s, &status);
  CloseServiceHandle(s);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int) {
  char verb[16] = "", name[260] = "", path[260] = "";
  // The benchmark passes plain words without blanks inside them.
  char* p = line;
  char* fields[3] = {verb, name, path};
  for (char* field : fields) {
    while (*p == ' ') ++p;
    size_t n = 0;
    while (*p && *p != ' ' && n < 259) field[n++] = *p++;
    field[n] = 0;
  }
  if (strcmp(verb, "show") == 0) {
    MessageBoxA(NULL, "reference", "TAVRIN-REFERENCE", MB_OK);
    return 0;
  }
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS);
  if (!scm) return 1;
  Query(scm, name);
  if (strcmp(verb, "install") == 0) {
    Stop(scm, name);
    Remove(scm, name);
    SC_HANDLE s = CreateServiceA(scm, name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                                 SERVICE_ERROR_NORMAL, path, NULL, NULL, NULL, NULL, NULL);
    if (s) CloseServiceHandle(s);
    s = OpenDriver(scm, name);
    if (s) {
      StartServiceA(s, 0, NULL);
      CloseServiceHandle(s);
    }
  } else if (strcmp(verb, "remove") == 0) {
    Stop(scm, name);
    Remove(scm, name);
  }
  CloseServiceHandle(scm);
  return 0;
}

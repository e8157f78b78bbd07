// The Service Control Manager calls of Tavrin's two unattended chains, each as Tavrin makes it
// (the same access rights, the same calls on the same handles, in the same order), for the
// benchmark's references. Results are looked at only where Tavrin's next call depends on them:
// the references report nothing.
#pragma once

#include <string.h>
#include <windows.h>

namespace bench {

inline SC_HANDLE Connect() { return OpenSCManagerA(NULL, NULL, SC_MANAGER_ALL_ACCESS); }

// The state query of every start that has a path: open, configuration, status, close.
inline void Query(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
  if (!s) return;
  // Tavrin's buffer, taken as Tavrin takes it.
  HLOCAL buffer = LocalAlloc(LMEM_ZEROINIT, 8192);
  DWORD needed;
  SERVICE_STATUS status;
  if (buffer && QueryServiceConfigW(s, static_cast<QUERY_SERVICE_CONFIGW*>(buffer), 4096, &needed))
    QueryServiceStatus(s, &status);
  LocalFree(buffer);
  CloseServiceHandle(s);
}

// The install chain's first step: an entry of the name that is a stopped driver goes first.
// Status, stop, status again, delete, on one handle.
inline void ClearWay(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
  if (!s) return;
  SERVICE_STATUS status;
  if (QueryServiceStatus(s, &status) &&
      (status.dwServiceType == SERVICE_KERNEL_DRIVER || status.dwServiceType == SERVICE_FILE_SYSTEM_DRIVER)) {
    ControlService(s, SERVICE_CONTROL_STOP, &status);
    if (QueryServiceStatus(s, &status) && status.dwCurrentState == SERVICE_STOPPED) DeleteService(s);
  }
  CloseServiceHandle(s);
}

inline void Stop(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
  if (!s) return;
  SERVICE_STATUS status;
  ControlService(s, SERVICE_CONTROL_STOP, &status);
  CloseServiceHandle(s);
}

inline void Remove(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
  if (!s) return;
  DeleteService(s);
  CloseServiceHandle(s);
}

inline void Create(SC_HANDLE scm, const char* name, const char* path) {
  SC_HANDLE s = CreateServiceA(scm, name, name, SERVICE_ALL_ACCESS, SERVICE_KERNEL_DRIVER, SERVICE_AUTO_START,
                               SERVICE_ERROR_NORMAL, path, NULL, NULL, NULL, NULL, NULL);
  if (s) CloseServiceHandle(s);
}

inline void Start(SC_HANDLE scm, const char* name) {
  SC_HANDLE s = OpenServiceA(scm, name, SERVICE_ALL_ACCESS);
  if (!s) return;
  StartServiceA(s, 0, NULL);
  CloseServiceHandle(s);
}

enum Verb { VERB_NONE, VERB_INSTALL, VERB_REMOVE, VERB_SHOW };

// "install NAME PATH", "remove NAME" or "show NAME": words without blanks inside, as the
// benchmark passes them. The fields point into the line, which is cut at each word's end.
struct Arguments {
  Verb verb;
  const char* name;
  const char* path;
};

inline Arguments ParseArguments(char* line) {
  char* words[3] = {nullptr, nullptr, nullptr};
  for (int i = 0; i < 3; ++i) {
    while (*line == ' ') ++line;
    if (!*line) break;
    words[i] = line;
    while (*line && *line != ' ') ++line;
    if (*line) *line++ = 0;
  }
  Arguments a = {VERB_NONE, words[1] ? words[1] : "", words[2] ? words[2] : ""};
  if (!words[0]) return a;
  if (!strcmp(words[0], "install")) a.verb = VERB_INSTALL;
  if (!strcmp(words[0], "remove")) a.verb = VERB_REMOVE;
  if (!strcmp(words[0], "show")) a.verb = VERB_SHOW;
  return a;
}

}  // namespace bench

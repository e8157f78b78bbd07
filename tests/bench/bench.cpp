// Times Tavrin against the reference program in one run, on the same machine and prefix, and
// prints the ratios: start-up to a visible window, and the unattended install and removal.
//   bench TAVRIN.EXE REFERENCE.EXE DRIVER.SYS NAME RUNS
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Now() {
  static LARGE_INTEGER frequency;
  if (!frequency.QuadPart) QueryPerformanceFrequency(&frequency);
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

PROCESS_INFORMATION Launch(const std::string& exe, const std::string& args) {
  std::string line = "\"" + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe.c_str(), &line[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi)) {
    fprintf(stderr, "bench: cannot start %s (%lu)\n", exe.c_str(), GetLastError());
    exit(2);
  }
  return pi;
}

void Finish(PROCESS_INFORMATION& pi) {
  if (WaitForSingleObject(pi.hProcess, 20000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    fprintf(stderr, "bench: a run did not end\n");
    exit(2);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

// From process creation until it has ended.
double TimeRun(const std::string& exe, const std::string& args) {
  double start = Now();
  PROCESS_INFORMATION pi = Launch(exe, args);
  Finish(pi);
  return Now() - start;
}

// From process creation until a visible top-level window with this caption is up; then it is
// closed and the process waited for, outside the measured time.
double TimeWindow(const std::string& exe, const std::string& args, const char* caption, WPARAM close) {
  double start = Now();
  PROCESS_INFORMATION pi = Launch(exe, args);
  HWND w = NULL;
  for (int i = 0; i < 20000 && !(w && IsWindowVisible(w)); ++i) {
    w = FindWindowA("#32770", caption);
    if (!(w && IsWindowVisible(w))) Sleep(1);
  }
  double elapsed = Now() - start;
  if (w) PostMessageA(w, WM_COMMAND, close, 0);
  Finish(pi);
  return elapsed;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void Report(const char* what, const std::vector<double>& tavrin, const std::vector<double>& reference) {
  double t = Median(tavrin), r = Median(reference);
  printf("%-22s Tavrin %8.1f ms   reference %8.1f ms   ratio %.2f\n", what, t, r, t / r);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: bench TAVRIN.EXE REFERENCE.EXE DRIVER.SYS NAME RUNS\n");
    return 2;
  }
  std::string tavrin = argv[1], reference = argv[2], driver = argv[3], name = argv[4];
  int runs = atoi(argv[5]);
  std::vector<double> startT, startR, installT, installR, removeT, removeR;
  // Interleaved, so that a slow moment of the machine weighs on both alike.
  for (int i = 0; i < runs; ++i) {
    startT.push_back(TimeWindow(tavrin, driver, "TAVRIN", IDCANCEL));
    startR.push_back(TimeWindow(reference, "show", "TAVRIN-REFERENCE", IDOK));
    installT.push_back(TimeRun(tavrin, "/i /s " + driver));
    removeT.push_back(TimeRun(tavrin, "/u /s " + driver));
    installR.push_back(TimeRun(reference, "install " + name + " " + driver));
    removeR.push_back(TimeRun(reference, "remove " + name));
  }
  Report("start-up to window", startT, startR);
  Report("install and start", installT, installR);
  Report("stop and remove", removeT, removeR);
  return 0;
}

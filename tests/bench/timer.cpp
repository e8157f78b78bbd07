// Times both Tavrin builds against their references in one run, on one prefix and one display,
// and prints the run-by-run ratios and each job's median time.
//
//   bench-timer ROUNDS DRIVER NAME SC.EXE TAVRIN64 FLOOR64 MINIMUM64 TAVRIN86 FLOOR86 MINIMUM86 [TIMES.CSV]
//
// TIMES.CSV, when named, receives every measured time: program, job, round, milliseconds.
//
// A round runs every job of every program once: the two unattended chains and, for the programs
// with a window, the launch. A first round, not counted, brings every file into the cache. A
// ratio compares two programs' times of one round, taken side by side, so that a slow moment of
// the machine weighs on both alike.
//
// Between two jobs, outside the measured time, it waits until the service entry is as the last
// job should have left it (running after an install, gone after a removal), so that no job
// starts on what the one before left half done; a job that did not leave it so is counted, and
// any such count fails the run.
#include <windows.h>

#include <algorithm>
#include <cmath>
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

// What the programs print (sc.exe does) goes nowhere; every program gets the same handles.
HANDLE Nowhere() {
  static HANDLE nul = INVALID_HANDLE_VALUE;
  if (nul == INVALID_HANDLE_VALUE) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, NULL, TRUE};
    nul = CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                      0, NULL);
  }
  return nul;
}

PROCESS_INFORMATION Launch(const std::string& exe, const std::string& args) {
  std::string line = "\"" + exe + "\" " + args;
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = si.hStdOutput = si.hStdError = Nowhere();
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(exe.c_str(), &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi)) {
    fprintf(stderr, "bench: cannot start %s (%lu)\n", exe.c_str(), GetLastError());
    exit(2);
  }
  return pi;
}

void Finish(PROCESS_INFORMATION& pi) {
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    fprintf(stderr, "bench: a run did not end\n");
    exit(2);
  }
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
}

// From the first process's creation until the last of the command lines has run to its end, one
// process after another.
double TimeRuns(const std::string& exe, const std::vector<std::string>& lines) {
  double start = Now();
  for (const std::string& args : lines) {
    PROCESS_INFORMATION pi = Launch(exe, args);
    Finish(pi);
  }
  return Now() - start;
}

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindVisible(HWND w, LPARAM param) {
  Search* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(w, &process);
  if (process != s->process || !IsWindowVisible(w)) return TRUE;
  s->found = w;
  return FALSE;
}

BOOL CALLBACK CountUnpainted(HWND w, LPARAM count) {
  if (GetUpdateRect(w, NULL, FALSE)) ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Whether the window or any of its controls still waits to be painted.
bool Unpainted(HWND window) {
  int count = GetUpdateRect(window, NULL, FALSE) ? 1 : 0;
  EnumChildWindows(window, CountUnpainted, reinterpret_cast<LPARAM>(&count));
  return count > 0;
}

// Whether the window's thread has handled a sent message: it has finished what it was doing.
bool Answers(HWND window) {
  DWORD_PTR answer;
  return SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer) != 0;
}

// From process creation until the process has a visible top-level window that is drawn, as a
// user sees it: visible, start-up returned (the window answers a sent message, which its thread
// handles only from its loop), no part of it or its controls waiting to be painted, and the
// last paint finished (it answers again). A program that sets its controls' texts at start-up
// pays for their fonts there, one that paints them later pays then: both are counted. Then the
// window is told to close and the process waited for, outside the measured time.
double TimeLaunch(const std::string& exe, const std::string& args) {
  double start = Now(), limit = start + 30000;
  PROCESS_INFORMATION pi = Launch(exe, args);
  Search s = {pi.dwProcessId, NULL};
  while (!s.found && Now() < limit) {
    EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&s));
    if (!s.found) Sleep(1);
  }
  bool drawn = s.found && Answers(s.found);
  while (drawn && Unpainted(s.found) && Now() < limit) Sleep(1);
  drawn = drawn && !Unpainted(s.found) && Answers(s.found);
  double elapsed = Now() - start;
  if (!drawn) {
    fprintf(stderr, "bench: %s showed no window that was drawn\n", exe.c_str());
    exit(2);
  }
  PostMessageA(s.found, WM_COMMAND, IDCANCEL, 0);
  Finish(pi);
  return elapsed;
}

// Waits, up to 10 s, until the entry is running (after an install) or gone (after a removal).
bool Settled(const std::string& name, bool installed) {
  SC_HANDLE scm = OpenSCManagerA(NULL, NULL, SC_MANAGER_CONNECT);
  bool settled = false;
  for (double limit = Now() + 10000; scm && !settled && Now() < limit;) {
    SC_HANDLE s = OpenServiceA(scm, name.c_str(), SERVICE_QUERY_STATUS);
    DWORD error = s ? 0 : GetLastError();
    SERVICE_STATUS status = {};
    if (s) {
      QueryServiceStatus(s, &status);
      CloseServiceHandle(s);
    }
    settled = installed ? status.dwCurrentState == SERVICE_RUNNING : error == ERROR_SERVICE_DOES_NOT_EXIST;
    if (!settled) Sleep(1);
  }
  if (scm) CloseServiceHandle(scm);
  return settled;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  double at = q * static_cast<double>(v.size() - 1);
  size_t i = static_cast<size_t>(at);
  if (i + 1 >= v.size()) return v.back();
  return v[i] + (at - static_cast<double>(i)) * (v[i + 1] - v[i]);
}

std::vector<double> Ratios(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> r;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) r.push_back(a[i] / b[i]);
  return r;
}

enum Job { INSTALL, REMOVE, LAUNCH, JOBS };
const char* const kJobNames[JOBS] = {"install chain /i /s", "removal chain /u /s", "launch to drawn window"};
// The most that Tavrin may cost against the design floor, for every job.
const double kGoal = 1.03;

enum Kind { TAVRIN, FLOOR, MINIMUM, SCRIPT };

struct Program {
  std::string label, exe;
  Kind kind;
  std::vector<double> times[JOBS];
  int unsettled;
};

// A script's way with sc.exe: a process per step, and an entry of the name removed first.
std::vector<std::string> ScriptLines(Job job, const std::string& name, const std::string& driver) {
  if (job == INSTALL)
    return {"stop " + name, "delete " + name, "create " + name + " type= kernel start= auto binPath= " + driver,
            "start " + name};
  return {"stop " + name, "delete " + name};
}

std::string CommandLine(const Program& p, Job job, const std::string& name, const std::string& driver) {
  if (p.kind == TAVRIN) return job == INSTALL ? "/i /s " + driver : job == REMOVE ? "/u /s " + driver : driver;
  return job == INSTALL ? "install " + name + " " + driver : job == REMOVE ? "remove " + name : "show " + name;
}

double TimeJob(const Program& p, Job job, const std::string& name, const std::string& driver) {
  if (job == LAUNCH) return TimeLaunch(p.exe, CommandLine(p, job, name, driver));
  if (p.kind == SCRIPT) return TimeRuns(p.exe, ScriptLines(job, name, driver));
  return TimeRuns(p.exe, {CommandLine(p, job, name, driver)});
}

// Each program's install and then its removal, each left to settle, so that every install starts
// from no entry and every removal from a running one; then the launches, which leave the entry as
// the removals did.
void RunPrograms(const std::vector<Program*>& order, const std::string& name, const std::string& driver, bool counted) {
  for (Program* p : order)
    for (Job job : {INSTALL, REMOVE}) {
      double t = TimeJob(*p, job, name, driver);
      bool settled = Settled(name, job == INSTALL);
      if (!counted) continue;
      p->times[job].push_back(t);
      if (!settled) ++p->unsettled;
    }
  for (Program* p : order) {
    if (p->kind == MINIMUM || p->kind == SCRIPT) continue;
    double t = TimeJob(*p, LAUNCH, name, driver);
    if (counted) p->times[LAUNCH].push_back(t);
  }
}

// "median (lower quartile-upper quartile)" of a ratio, or "-" where there is none.
std::string Figure(const std::vector<double>& ratios) {
  if (ratios.empty()) return "-";
  char text[64];
  snprintf(text, sizeof text, "%.3f (%.3f-%.3f)", Quantile(ratios, 0.5), Quantile(ratios, 0.25),
           Quantile(ratios, 0.75));
  return text;
}

// The interval that holds the median with at least 95% certainty, whatever the distribution:
// between the k-th smallest and the k-th largest of the n values, for the largest k at which
// fewer than k of n fair coin tosses come up heads with a chance of at most 2.5%.
std::string MedianInterval(std::vector<double> v) {
  size_t n = v.size(), k = 0;
  double tail = 0, term = std::pow(0.5, static_cast<double>(n));  // P(heads = 0)
  for (size_t i = 0; i < n && tail + term <= 0.025; ++i) {
    tail += term;
    term = term * static_cast<double>(n - i) / static_cast<double>(i + 1);
    k = i + 1;
  }
  if (k == 0) return "too few rounds";
  std::sort(v.begin(), v.end());
  char text[64];
  snprintf(text, sizeof text, "%.3f-%.3f", v[k - 1], v[n - k]);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 11 && argc != 12) {
    fprintf(stderr,
            "usage: bench-timer ROUNDS DRIVER NAME SC.EXE TAVRIN64 FLOOR64 MINIMUM64 TAVRIN86 FLOOR86 MINIMUM86 "
            "[TIMES.CSV]\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  std::string driver = argv[2], name = argv[3];
  enum { T64, F64, M64, T86, F86, M86, SC };
  std::vector<Program> programs = {
      {"Tavrin x64", argv[5], TAVRIN, {}, 0},   {"floor x64", argv[6], FLOOR, {}, 0},
      {"minimum x64", argv[7], MINIMUM, {}, 0}, {"Tavrin x86", argv[8], TAVRIN, {}, 0},
      {"floor x86", argv[9], FLOOR, {}, 0},     {"minimum x86", argv[10], MINIMUM, {}, 0},
      {"sc.exe", argv[4], SCRIPT, {}, 0},
  };

  // Tavrin and its floor side by side; which of them goes first turns every round, which build
  // goes first every second round.
  for (int round = -1; round < rounds; ++round) {
    bool counted = round >= 0, floorFirst = round & 1, x86First = round & 2;
    for (int build : {x86First ? T86 : T64, x86First ? T64 : T86}) {
      Program *tavrin = &programs[build], *floor = &programs[build + 1], *minimum = &programs[build + 2];
      if (floorFirst) std::swap(tavrin, floor);
      RunPrograms({tavrin, floor, minimum}, name, driver, counted);
    }
    RunPrograms({&programs[SC]}, name, driver, counted);
  }

  printf("== time: median of the run-by-run ratios (lower-upper quartile), %d rounds; the median's 95%% interval\n",
         rounds);
  printf("%-28s %-22s %-14s %-22s %-22s %s\n", "", "Tavrin / floor", "its median in", "Tavrin / minimum",
         "Tavrin / sc.exe", "goal");
  bool missed = false;
  for (int build : {T64, T86}) {
    const Program& tavrin = programs[build];
    for (int job = 0; job < JOBS; ++job) {
      std::vector<double> floor = Ratios(tavrin.times[job], programs[build + 1].times[job]);
      bool met = Quantile(floor, 0.5) <= kGoal;
      missed = missed || !met;
      std::string label = tavrin.label.substr(7) + " " + kJobNames[job];
      printf("%-28s %-22s %-14s %-22s %-22s %s %.2f\n", label.c_str(), Figure(floor).c_str(),
             MedianInterval(floor).c_str(), Figure(Ratios(tavrin.times[job], programs[build + 2].times[job])).c_str(),
             Figure(Ratios(tavrin.times[job], programs[SC].times[job])).c_str(), met ? "met, <=" : "MISSED, >", kGoal);
    }
  }

  printf("== time: median in ms\n%-22s", "");
  for (const Program& p : programs) printf(" %11s", p.label.c_str());
  printf("\n");
  for (int job = 0; job < JOBS; ++job) {
    printf("%-22s", kJobNames[job]);
    for (const Program& p : programs)
      if (p.times[job].empty())
        printf(" %11s", "-");
      else
        printf(" %11.1f", Quantile(p.times[job], 0.5));
    printf("\n");
  }

  if (argc == 12) {
    FILE* csv = fopen(argv[11], "w");
    if (!csv) {
      fprintf(stderr, "bench: cannot write %s\n", argv[11]);
      return 2;
    }
    fprintf(csv, "program,job,round,ms\n");
    for (const Program& p : programs)
      for (int job = 0; job < JOBS; ++job)
        for (size_t i = 0; i < p.times[job].size(); ++i)
          fprintf(csv, "%s,%s,%zu,%.2f\n", p.label.c_str(), kJobNames[job], i, p.times[job][i]);
    fclose(csv);
  }

  int unsettled = 0;
  for (const Program& p : programs) {
    if (p.unsettled) printf("%s: %d jobs did not leave the entry as they should\n", p.label.c_str(), p.unsettled);
    unsettled += p.unsettled;
  }
  if (missed) printf("== a goal is missed\n");
  return unsettled ? 1 : 0;
}

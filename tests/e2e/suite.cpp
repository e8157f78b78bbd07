/*
 * Collects named cases in one table, then runs them one at a time and prints the outcome of each.
 * A check records its message in the file's shared lists; Abort and SkipCase also throw Abandon,
 * which RunCase catches, to leave the body. RunCase clears the lists, runs the body and then the
 * cleanups, and only then judges, so a failure during cleanup still counts. ParseOptions has to
 * come before RunSuite, which selects cases by the filter and code page.
 */
#include "suite.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

namespace e2e {
namespace {

struct Case {
  std::string name;
  std::function<void()> body;
};

// Function-local, so that registrations from any file's static initialisers find it built.
std::vector<Case>& Cases() {
  static std::vector<Case> cases;
  return cases;
}

struct Abandon {};  // thrown by Abort and SkipCase to leave the case's body

// State of the case now running, kept without locks: checks belong on the thread that runs the
// case.
SuiteOptions options;
std::vector<std::string> failures;
std::vector<std::string> notes;
std::vector<std::function<void()>> cleanups;
std::string skipReason;
std::string currentCase;
bool skipped;

// Takes both separators, so "tests/e2e\suite.cpp" gives "suite.cpp"; a path without one comes back
// whole.
const char* BaseName(const char* path) {
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  return base;
}

void RunCleanups() {
  // Last registered first, as the case built its state up.
  while (!cleanups.empty()) {
    // Moved out and popped before it runs, so an action may register another cleanup, and one that
    // throws is not run again.
    std::function<void()> action = std::move(cleanups.back());
    cleanups.pop_back();
    // An Abort inside an action ends that action only: its failure is already recorded, and the
    // remaining cleanups still run.
    try {
      action();
    } catch (const Abandon&) {
    }
  }
}

}  // namespace

void AddCase(const std::string& name, std::function<void()> body) { Cases().push_back({name, std::move(body)}); }

const SuiteOptions& Options() { return options; }

void OnCleanup(std::function<void()> action) { cleanups.push_back(std::move(action)); }

void Fail(const char* file, int line, const std::string& message) {
  failures.push_back(Format("%s:%d: ", BaseName(file), line) + message);
}

void Abort(const char* file, int line, const std::string& message) {
  // Recorded before the throw, because Abandon carries no message.
  Fail(file, line, message);
  throw Abandon();
}

void SkipCase(const std::string& reason) {
  skipped = true;
  skipReason = reason;
  throw Abandon();
}

bool CaseFailed() { return !failures.empty(); }

void Note(const std::string& line) { notes.push_back(line); }

const std::string& CurrentCase() { return currentCase; }

std::string Format(const char* format, ...) {
  // Longer results are cut at 2047 characters, which is why Fail appends its message with +
  // instead of formatting it.
  char buffer[2048];
  va_list args;
  va_start(args, format);
  vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

std::string Quote(const std::string& text) {
  std::string out = "\"";
  // Unsigned, so that byte 0xE9 prints as \xe9; a signed char would be widened to a negative int
  // and print as \xffffffe9.
  for (unsigned char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        if (c < 0x20 || c >= 0x7f)
          out += Format("\\x%02x", c);
        else
          out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

bool ParseOptions(int argc, char** argv, int first, std::vector<std::string>* rest) {
  const struct {
    const char* key;
    std::string SuiteOptions::*field;
  } keys[] = {
      {"--arch", &SuiteOptions::arch},   {"--exe", &SuiteOptions::exe},       {"--drivers", &SuiteOptions::drivers},
      {"--shots", &SuiteOptions::shots}, {"--filter", &SuiteOptions::filter}, {"--code-page", &SuiteOptions::codePage},
  };
  int i = first;
  for (; i < argc; ++i) {
    std::string key = argv[i];
    if (key == "--") {
      ++i;
      break;
    }
    bool known = false;
    for (const auto& k : keys)
      if (key == k.key && i + 1 < argc) {
        // Consumes the value as well: at "--arch" the index moves on to "x64". An option that
        // comes last has no value and is reported as unknown.
        options.*(k.field) = argv[++i];
        known = true;
      }
    if (!known) {
      fprintf(stderr, "unknown option or missing value: %s\n", key.c_str());
      return false;
    }
  }
  // After "--", i stands at the first argument behind it; without "--", i equals argc and nothing
  // is copied.
  for (; i < argc; ++i)
    if (rest) rest->push_back(argv[i]);
  // Without --arch the build's own pointer size decides: 8 bytes give x64, otherwise x86.
  if (options.arch.empty()) options.arch = sizeof(void*) == 8 ? "x64" : "x86";
  return true;
}

namespace {

enum class Outcome { Passed, Failed, Skipped };

Outcome RunCase(const std::string& name, const std::function<void()>& body) {
  failures.clear();
  notes.clear();
  skipped = false;
  currentCase = name;
  DWORD start = GetTickCount();
  try {
    body();
  } catch (const Abandon&) {
  } catch (const std::exception& e) {
    failures.push_back(std::string("exception: ") + e.what());
  }
  RunCleanups();
  // The time includes the cleanups. Unsigned subtraction stays right when the tick count wraps:
  // from 0xFFFFFF00 to 0x100 is 0x200, or 512 ms.
  double seconds = (GetTickCount() - start) / 1000.0;
  const char* arch = options.arch.c_str();
  // A case that recorded a failure before or after skipping is reported as failed.
  if (skipped && failures.empty()) {
    printf("skip %s %s: %s\n", arch, name.c_str(), skipReason.c_str());
  } else {
    printf("%s %s %s (%.2f s)\n", failures.empty() ? "ok  " : "FAIL", arch, name.c_str(), seconds);
    for (const std::string& f : failures) printf("     %s\n", f.c_str());
  }
  for (const std::string& n : notes) printf("     %s\n", n.c_str());
  // Flushed per case, so the lines so far survive if the next case brings the process down.
  fflush(stdout);
  if (skipped && failures.empty()) return Outcome::Skipped;
  return failures.empty() ? Outcome::Passed : Outcome::Failed;
}

}  // namespace

int RunSuite() {
  std::vector<Case>& cases = Cases();
  // Registration order across files depends on static initialisation, so names set the order;
  // cases with equal names keep the order they were added in.
  std::stable_sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
  int counts[3] = {};
  for (const Case& c : cases) {
    if (!options.filter.empty() && c.name.find(options.filter) == std::string::npos) continue;
    // Leaves out a case when its kind and the pass disagree: "dbcs/x" without a code page, or
    // "dialog/x" with one.
    if ((c.name.compare(0, 5, "dbcs/") == 0) != !options.codePage.empty()) continue;
    ++counts[static_cast<int>(RunCase(c.name, c.body))];
  }
  int passed = counts[static_cast<int>(Outcome::Passed)], failed = counts[static_cast<int>(Outcome::Failed)];
  int skippedCount = counts[static_cast<int>(Outcome::Skipped)];
  if (skippedCount) printf("%d skipped\n", skippedCount);
  printf("%d passed, %d failed\n", passed, failed);
  fflush(stdout);
  // Skipped cases do not affect the exit code, and a filter that matches nothing gives 0.
  return failed ? 1 : 0;
}

int RunOnce(const std::string& name, const std::function<void()>& body) {
  // A skipped body also gives 0; the filter and code page are not consulted here.
  return RunCase(name, body) == Outcome::Failed ? 1 : 0;
}

}  // namespace e2e

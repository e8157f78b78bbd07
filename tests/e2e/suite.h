// The end-to-end suite's own small runner: a table of named cases that any file can add to,
// checks that record the caller's line, and one line per case on standard output, ending in
// "N passed, N failed".
//
// A file adds cases at static-initialisation time:
//
//   E2E_CASE("dialog/close_remembers_path") { ... checks ... }
//
//   struct Row { const char* name; ... };
//   static const Row kRows[] = {...};
//   static void RunRow(const Row& row) { ... }
//   E2E_TABLE("dialog/startup", kRows, RunRow);   // one case per row: "dialog/startup/<name>"
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace e2e {

void AddCase(const std::string& name, std::function<void()> body);

struct CaseRegistrar {
  CaseRegistrar(const char* name, void (*body)()) { AddCase(name, body); }
  template <typename Row, size_t N>
  CaseRegistrar(const char* group, const Row (&rows)[N], void (*body)(const Row&)) {
    for (const Row& row : rows) AddCase(std::string(group) + "/" + row.name, [body, &row] { body(row); });
  }
};

// Values given on the command line that every case may read.
struct SuiteOptions {
  std::string arch;     // "x64" or "x86": part of every per-case directory and service name
  std::string exe;      // Windows path of the Tavrin.exe under test (probe only)
  std::string drivers;  // Windows directory that holds the sample drivers
  std::string shots;    // Windows directory for screenshots; empty: none are taken
  std::string filter;   // run only cases whose name contains this
  // "932": the pass under that double-byte code page, which runs the cases named "dbcs/" and
  // only those; they are left out of every other pass.
  std::string codePage;
};
const SuiteOptions& Options();

// Reads "--arch x64 --exe PATH --drivers DIR --shots DIR --filter TEXT --code-page 932" from
// argv[first] on;
// whatever follows "--" goes to rest. False (with a message) for an unknown option.
bool ParseOptions(int argc, char** argv, int first, std::vector<std::string>* rest = nullptr);

// Runs the cases in name order, prints their lines and the summary; the process exit code.
int RunSuite();

// Runs one body as a case outside the table (a tool mode); 0 when it passed.
int RunOnce(const std::string& name, const std::function<void()>& body);

// Called after every case, whatever its outcome, before the next one starts.
void OnCleanup(std::function<void()> action);

// Recording outcomes. Failures keep the case running (Expect) or end it (Require/Abort);
// Skip ends it without counting it either way.
void Fail(const char* file, int line, const std::string& message);
[[noreturn]] void Abort(const char* file, int line, const std::string& message);
[[noreturn]] void SkipCase(const std::string& reason);
bool CaseFailed();
// A line printed under the case's own line, whatever its outcome (a screenshot taken, say).
void Note(const std::string& line);
// The name of the case now running, as it is printed.
const std::string& CurrentCase();

// mingw's own printf family (what vsnprintf is in C++), which knows %zu and %llu; plain printf
// would check against the system C runtime's.
std::string Format(const char* format, ...) __attribute__((format(__MINGW_PRINTF_FORMAT, 1, 2)));
// A text with its control characters spelled out, so a difference in a line feed shows.
std::string Quote(const std::string& text);

}  // namespace e2e

#define E2E_CONCAT2(a, b) a##b
#define E2E_CONCAT(a, b) E2E_CONCAT2(a, b)

#define E2E_CASE(name)                                                                                   \
  static void E2E_CONCAT(e2e_case_, __LINE__)();                                                         \
  static const e2e::CaseRegistrar E2E_CONCAT(e2e_reg_, __LINE__)(name, E2E_CONCAT(e2e_case_, __LINE__)); \
  static void E2E_CONCAT(e2e_case_, __LINE__)()

#define E2E_TABLE(group, rows, body) static const e2e::CaseRegistrar E2E_CONCAT(e2e_table_, __LINE__)(group, rows, body)

#define EXPECT(cond, ...) \
  ((cond) ? (void)0 : e2e::Fail(__FILE__, __LINE__, std::string(#cond) + ": " + e2e::Format(__VA_ARGS__)))
#define REQUIRE(cond, ...) \
  ((cond) ? (void)0 : e2e::Abort(__FILE__, __LINE__, std::string(#cond) + ": " + e2e::Format(__VA_ARGS__)))

// Equality of two unsigned values or two texts, with both values in the message.
#define EXPECT_EQ(actual, expected, what)                                                              \
  do {                                                                                                 \
    unsigned long long a_ = (actual), e_ = (expected);                                                 \
    if (a_ != e_) e2e::Fail(__FILE__, __LINE__, e2e::Format("%s: got %llu, want %llu", what, a_, e_)); \
  } while (0)
#define EXPECT_STR(actual, expected, what)                                                                       \
  do {                                                                                                           \
    std::string a_ = (actual), e_ = (expected);                                                                  \
    if (a_ != e_)                                                                                                \
      e2e::Fail(__FILE__, __LINE__, std::string(what) + ": got " + e2e::Quote(a_) + ", want " + e2e::Quote(e_)); \
  } while (0)

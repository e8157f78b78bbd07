// Several unattended runs for one driver at once, as deployment engines and their retries start
// them on one machine: whatever the interleaving, the service database ends in a state that one
// of the runs, alone, would have left. Each case makes its tries one after another, each try from
// the same start, so that an interleaving that loses the entry has many chances to show.
#include <windows.h>

#include <string>
#include <vector>

#include "actions.h"
#include "opening.h"
#include "service_db.h"
#include "suite.h"

using namespace e2e;

namespace {

const int kTries = 10;

// What the database holds for the case's driver after a try.
enum class EndState { Gone, Running, Other };

// Gone, or the one entry of the name: running, automatic start, the image given, not marked.
EndState ReadEndState(const std::string& name, const std::string& image, std::string* why) {
  // A removed entry may stay a moment until its driver's host lets it go.
  WaitUntil([&] { return ReadService(name).exists() || ServicesStartingWith(name).empty(); }, 5000);
  std::vector<std::string> entries = ServicesStartingWith(name);
  ServiceEntry entry = ReadService(name);
  if (entries.empty() && entry.error == ERROR_SERVICE_DOES_NOT_EXIST) return EndState::Gone;
  DWORD marked = MarkedForDeletion(name);
  *why = DescribeService(name) + Format(", %zu entries of the name, marked %lu", entries.size(), marked);
  if (entries.size() != 1 || !entry.exists() || marked != 0) return EndState::Other;
  if (entry.state != SERVICE_RUNNING || entry.startType != SERVICE_AUTO_START || entry.image != image)
    return EndState::Other;
  return EndState::Running;
}

// Starts the runs together and watches them all to their ends; each must end by itself with 0,
// without showing the dialog. Gives the boxes each run showed.
std::vector<Watched> RunTogether(const std::string& exe, const std::vector<std::string>& args, int tryNumber) {
  std::vector<Launch> launches;
  for (const std::string& a : args) launches.push_back(Launch{exe, a});
  std::vector<RunPtr> runs = StartTogether(launches);
  // Every run may wait in turn for all the others.
  std::vector<Watched> seen = WatchRuns(runs, DEFAULT_WAIT_MS * 2);
  for (size_t i = 0; i < runs.size(); ++i) {
    REQUIRE(seen[i].ended, "try %d, run %zu (%s) did not end by itself; dialog shown: %d", tryNumber, i,
            args[i].c_str(), seen[i].dialogShown);
    EXPECT_EQ(WaitExit(*runs[i]), 0, "exit code");
  }
  return seen;
}

// Each run waits for the lock before it first looks at the entry, so the runs take turns whole.
// A run may still report a failure of its own (a stop the driver has not finished when the
// clearing step asks again) and end with 0, keeping its runonce for another try. What must hold
// is the end state; the reports are noted, so that a change shows.
void NoteReports(const std::vector<Watched>& seen, int tryNumber) {
  for (size_t i = 0; i < seen.size(); ++i)
    for (const std::string& box : seen[i].boxes) Note(Format("try %d, run %zu: ", tryNumber, i) + Quote(box));
}

// ---- Concurrent installs: every run replaces what the one before it left, and the last one's
// entry stands, running.

struct InstallRow {
  const char* name;
  int runs;
};

const InstallRow kInstallRows[] = {
    {"2", 2},
    {"4", 4},
    {"8", 8},
};

void RunInstalls(const InstallRow& row) {
  Opening o = PrepareCase(std::string("cci") + row.name);
  std::vector<std::string> args(row.runs, "/i /s " + o.path);
  for (int t = 1; t <= kTries; ++t) {
    NoteReports(RunTogether(o.copy.exe, args, t), t);
    std::string why;
    EndState end = ReadEndState(o.name, o.path, &why);
    REQUIRE(end == EndState::Running, "try %d of %d runs: not the one running entry: %s", t, row.runs, why.c_str());
    REQUIRE(RemoveService(o.name), "try %d: cannot clear the entry: %s", t, DescribeService(o.name).c_str());
  }
}

E2E_TABLE("concurrency/install", kInstallRows, RunInstalls);

// ---- Concurrent uninstalls of a running driver: one run removes it, the others find nothing.

E2E_CASE("concurrency/uninstall") {
  Opening o = PrepareCase("ccu");
  std::vector<std::string> args(4, "/u /s " + o.path);
  for (int t = 1; t <= kTries; ++t) {
    InstallRunning(o.name, o.path, SERVICE_AUTO_START);
    std::vector<Watched> seen = RunTogether(o.copy.exe, args, t);
    int clean = 0;
    for (const Watched& w : seen) clean += w.boxes.empty();
    // The others each report that there was nothing to stop and nothing to remove.
    EXPECT_EQ(clean, 1, Format("try %d: runs that removed it", t).c_str());
    std::string why;
    EndState end = ReadEndState(o.name, o.path, &why);
    REQUIRE(end == EndState::Gone, "try %d: the entry stays: %s", t, why.c_str());
  }
}

// ---- An install and an uninstall at once, over the running driver: either the install comes
// first and the uninstall removes its entry, or the uninstall comes first and the install puts
// it back. Never half of each.

E2E_CASE("concurrency/install_and_uninstall") {
  Opening o = PrepareCase("ccm");
  std::vector<std::string> args = {"/i /s " + o.path, "/u /s " + o.path};
  int gone = 0, running = 0;
  for (int t = 1; t <= kTries; ++t) {
    if (!ReadService(o.name).exists()) InstallRunning(o.name, o.path, SERVICE_AUTO_START);
    NoteReports(RunTogether(o.copy.exe, args, t), t);
    std::string why;
    EndState end = ReadEndState(o.name, o.path, &why);
    REQUIRE(end != EndState::Other, "try %d: neither clean state: %s", t, why.c_str());
    (end == EndState::Gone ? gone : running)++;
  }
  Note(Format("ended gone %d, running %d of %d tries", gone, running, kTries));
}

}  // namespace

// The windowless minimum: the Service Control Manager calls of Tavrin's chains alone, in a
// program that imports no USER32, so that it pays for no window at all.
//
//   bench-minimum install NAME PATH | remove NAME
#include <windows.h>

#include "chain_calls.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR line, int) {
  bench::Arguments job = bench::ParseArguments(line);
  if (job.verb != bench::VERB_INSTALL && job.verb != bench::VERB_REMOVE) return 2;
  SC_HANDLE scm = bench::Connect();
  bench::Query(scm, job.name);
  if (job.verb == bench::VERB_INSTALL) {
    bench::ClearWay(scm, job.name);
    bench::Create(scm, job.name, job.path);
    bench::Start(scm, job.name);
  } else {
    bench::Stop(scm, job.name);
    bench::Remove(scm, job.name);
  }
  return 0;
}

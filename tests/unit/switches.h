// The switches as the tests know them: one list that the unit tables, their letters and the fuzz
// model of the command line (tests/fuzz/command_line.cpp) all take them from. A table row names
// a run's switches as one set of bits, in a few letters.
#pragma once

#include <cstddef>
#include <string>

#include "base/globals.h"

namespace switches {

enum Switch { NONE = 0, I = 1, U = 2, S = 4, C = 8, M = 16, E = 32 };

struct Known {
  Switch bit;
  char letter;       // as the tests write the set of a run: "is"
  const char* text;  // as the command line gives it
  DWORD RunModeFlags::*field;
};

inline constexpr Known kKnown[] = {
    {I, 'i', "/i", &RunModeFlags::install}, {U, 'u', "/u", &RunModeFlags::uninstall},
    {S, 's', "/s", &RunModeFlags::silent},  {C, 'c', "/c", &RunModeFlags::confirm},
    {M, 'm', "/m", &RunModeFlags::move},    {E, 'e', "/e", &RunModeFlags::exitCode},
};
inline constexpr size_t kKnownCount = sizeof kKnown / sizeof kKnown[0];
// Every field of the run mode is a switch: a field added there and not here stops the build.
static_assert(sizeof(RunModeFlags) == kKnownCount * sizeof(DWORD), "a run mode field that is no switch of the list");

// The run mode that the command line of these switches gives.
inline RunModeFlags Mode(int switches) {
  RunModeFlags mode = RunModeFlags();
  for (const Known& k : kKnown) mode.*(k.field) = (switches & k.bit) != 0;
  return mode;
}

// The letters of the switches that mode has set, in the list's order.
inline std::string Letters(const RunModeFlags& mode) {
  std::string letters;
  for (const Known& k : kKnown)
    if (mode.*(k.field)) letters += k.letter;
  return letters;
}

}  // namespace switches

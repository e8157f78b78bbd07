// The switches of a run as one set of bits, so that a table row names them in a few letters.
#pragma once

#include "base/globals.h"

namespace switches {

enum Switch { NONE = 0, I = 1, U = 2, S = 4, C = 8, M = 16 };

// The run mode that the command line of these switches gives.
inline RunModeFlags Mode(int switches) {
  RunModeFlags mode = RunModeFlags();
  mode.install = (switches & I) != 0;
  mode.uninstall = (switches & U) != 0;
  mode.silent = (switches & S) != 0;
  mode.confirm = (switches & C) != 0;
  mode.move = (switches & M) != 0;
  return mode;
}

}  // namespace switches

// The process entry's rule for the command tail, in a header so that the unit tests can reach it:
// the entry itself is built only into the executable.
#pragma once

// The command line without the program's own name and the blanks after it, as the C runtime's
// start-up gave it to WinMain. The name ends at the first blank outside quotes, so a quoted
// name may hold blanks; blanks at the end of the tail stay.
inline const char* CommandTail(const char* line) {
  bool quoted = false;
  for (; *line && (quoted || static_cast<unsigned char>(*line) > ' '); ++line)
    if (*line == '"') quoted = !quoted;
  while (*line && static_cast<unsigned char>(*line) <= ' ') ++line;
  return line;
}

#include "app/command_line.h"

#include <cstring>

#include "base/output.h"
#include "base/globals.h"
#include "base/text.h"
#include "base/user_texts.h"

namespace {

// The texts inside the rows: no pointer, and no relocation, per switch.
struct Switch {
  char text[3];
  DWORD RunModeFlags::*field;
};

// The switches. Their oracles, which a new one must join: the list of tests/unit/switches.h, and
// the fuzz model in tests/fuzz/command_line.cpp, which make unit runs too.
const Switch kSwitches[] = {
    {"/i", &RunModeFlags::install}, {"/u", &RunModeFlags::uninstall}, {"/s", &RunModeFlags::silent},
    {"/c", &RunModeFlags::confirm}, {"/m", &RunModeFlags::move},      {"/e", &RunModeFlags::exitCode},
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// A token is used as it stands when it is rooted or has a drive; every other one, a
// one-character token included, is taken from the current directory.
bool IsRelative(const char* token) { return token[0] != '\\' && token[1] != ':'; }

// Makes a path token absolute against currentDirectory, unless it starts with a backslash or has
// a colon as its second character. Returns false when the result would not fit in 259 characters.
bool ComposeDriverPath(const char* token, const char* currentDirectory, char* out, size_t outSize) {
  size_t length = 0;
  if (outSize) out[0] = 0;
  bool fits = !IsRelative(token) ||
              (AppendWhole(out, outSize, length, currentDirectory) && AppendWhole(out, outSize, length, "\\"));
  fits = fits && AppendWhole(out, outSize, length, token);
  if (!fits && outSize) out[0] = 0;
  return fits;
}

}  // namespace

int RefuseRun(ResultCode code, const char* text) {
  RunOutcome = code;
  ShowBox(NULL, text, MB_ICONERROR);
  return 0;
}

int RefusePath(ResultCode code) { return RefuseRun(code, PathRefusalText(code)); }

int RefuseLongPath() { return RefusePath(ERROR_FILENAME_EXCED_RANGE); }

bool AsksForExitCode(const char* line) {
  // Every "/" starts a token, and a token ends at a space or the next "/" (a tab belongs to it).
  for (; *line; ++line)
    if (line[0] == '/' && line[1] == 'e' && (!line[2] || line[2] == ' ' || line[2] == '/')) return true;
  return false;
}

int ParseCommandLine(const char* line) {
  RunMode = RunModeFlags();
  // Wherever it stands: a line refused before its "/e" is reached still ends with the refusal's code.
  RunMode.exitCode = AsksForExitCode(line);
  const char* p = line;
  for (;;) {
    while (IsBlank(*p)) ++p;
    if (!*p) return 1;

    // A token runs to the next space, "/" or end; a tab inside it belongs to it.
    char token[PATH_BUFFER];
    size_t length = 0;
    token[length++] = *p++;
    // Bytes, bounded by the buffer; the limit in units is checked on the composed path.
    for (; *p && *p != ' ' && *p != '/'; ++p) {
      if (length == PATH_BUFFER - 1) return RefuseLongPath();
      token[length++] = *p;
    }
    token[length] = 0;

    const Switch* known = nullptr;
    for (const Switch& s : kSwitches)
      if (strcmp(token, s.text) == 0) known = &s;
    if (known) {
      RunMode.*(known->field) = 1;
      continue;
    }
    if (strcmp(token, "/?") == 0 || strcmp(token, "-?") == 0) {
      ShowBox(NULL, kUsageText, MB_ICONINFORMATION);
      return 0;
    }

    char directory[PATH_BUFFER] = "";
    if (IsRelative(token)) {
      // No directory, or one that does not fit, leaves nothing to compose a whole path from.
      WCHAR wide[PATH_WIDE];
      DWORD length = GetCurrentDirectoryW(PATH_WIDE, wide);
      if (length == 0 || length >= PATH_WIDE) return RefuseLongPath();
      ResultCode refused = NarrowPath(wide, directory);
      if (refused) return RefusePath(refused);
    }
    if (!ComposeDriverPath(token, directory, DriverPath, PATH_BUFFER)) return RefuseLongPath();
    // The pieces are exact; the whole is counted in UTF-16 units, never in bytes.
    ResultCode refused = CheckText(DriverPath, PATH_LIMIT);
    if (refused) {
      DriverPath[0] = 0;
      return RefusePath(refused);
    }
  }
}

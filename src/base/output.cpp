#include "base/output.h"

#include "base/globals.h"
#include "base/text.h"
#include "base/user_texts.h"

void DebugLine(const char* text, const char* more) {
  // wsprintfA writes at most 1024 characters, and none may say whether a cut one ends in a
  // terminator: the line ends at the buffer's last character whatever it wrote.
  static_assert(DEBUG_LINE_BUFFER == 1024, "wsprintfA's own limit");
  char line[DEBUG_LINE_BUFFER + 1];
  wsprintfA(line, TAVRIN_DEBUG_LINE_PREFIX "%s%s", text, more);
  line[DEBUG_LINE_BUFFER - 1] = 0;
  OutputDebugStringA(line);
}

int ShowBox(HWND owner, const char* text, UINT type, bool toDebugger) {
  if (toDebugger) DebugLine(text);
  if (DesktopUnseen) return IDOK;
  return MessageBoxA(owner, text, kAppCaption, type);
}

#include "base/output.h"

#include "base/globals.h"
#include "base/text.h"
#include "base/user_texts.h"

void DebugLine(const char* text, const char* more) {
  char line[DEBUG_LINE_BUFFER];
  size_t length = 0;
  line[0] = 0;
  AppendCut(line, sizeof line, length, kDebugLinePrefix);
  AppendCut(line, sizeof line, length, text);
  AppendCut(line, sizeof line, length, more);
  OutputDebugStringA(line);
}

int ShowBox(HWND owner, const char* text, UINT type, bool toDebugger) {
  if (toDebugger) DebugLine(text);
  if (DesktopUnseen) return IDOK;
  return MessageBoxA(owner, text, kAppCaption, type);
}

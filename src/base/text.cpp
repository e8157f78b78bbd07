#include "base/text.h"

#include <string.h>

bool AppendWhole(char* out, size_t outSize, size_t& length, const char* piece) {
  size_t n = strlen(piece);
  if (length >= outSize || n > outSize - length - 1) return false;
  memcpy(out + length, piece, n + 1);
  length += n;
  return true;
}

bool CopyWhole(char* out, size_t outSize, const char* text) {
  size_t length = 0;
  if (outSize) out[0] = 0;
  return AppendWhole(out, outSize, length, text);
}

void AppendCut(char* out, size_t outSize, size_t& length, const char* piece) {
  if (length >= outSize) return;
  while (*piece && length < outSize - 1) out[length++] = *piece++;
  out[length] = 0;
}

static char FoldAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAsciiLetter(*a) != FoldAsciiLetter(*b)) return false;
    if (!*a) return true;
  }
}

bool StartsWithIgnoringAsciiCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (FoldAsciiLetter(*text) != FoldAsciiLetter(*prefix)) return false;
  return true;
}

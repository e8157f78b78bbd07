/*
 * Builds bounded 8-bit strings and converts the platform's UTF-16 into them, refusing what would
 * not survive whole. Directory queries pass through NarrowPath, which counts units, then
 * NarrowExactly, which converts; CheckText tests text that is already 8-bit. The append functions
 * share a length that the caller holds, so successive pieces need no rescan.
 */
#include "base/text.h"

#include <string.h>

namespace {

char FoldAsciiLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

typedef UINT(WINAPI* DirectoryQuery)(LPWSTR, UINT);

// The getter answers the size it needs, terminator included, when the directory does not fit.
ResultCode ReadDirectory(DirectoryQuery query, char (&out)[PATH_BUFFER]) {
  out[0] = 0;
  WCHAR wide[PATH_WIDE];
  UINT length = query(wide, PATH_WIDE);
  if (length == 0) return GetLastError();
  if (length >= PATH_WIDE) return ERROR_FILENAME_EXCED_RANGE;
  return NarrowPath(wide, out);
}

}  // namespace

bool AppendWhole(char* out, size_t outSize, size_t& length, const char* piece) {
  size_t n = strlen(piece);
  // The first test keeps the unsigned subtraction from wrapping. With outSize 260 and length 250,
  // a piece of 9 bytes fits and one of 10 is refused.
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

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (FoldAsciiLetter(*a) != FoldAsciiLetter(*b)) return false;
    if (!*a) return true;
  }
}

bool StartsWithIgnoringAsciiCase(const char* text, const char* prefix) {
  // A text shorter than the prefix fails at its own terminator, so nothing beyond it is read.
  for (; *prefix; ++text, ++prefix)
    if (FoldAsciiLetter(*text) != FoldAsciiLetter(*prefix)) return false;
  return true;
}

ResultCode NarrowExactly(const WCHAR* wide, char* out, int outSize) {
  // UTF-8 has a form for every character; only a lone surrogate has none. The other code pages
  // say through the used-default flag that a character had no exact form of its own.
  bool utf8 = GetACP() == CP_UTF8;
  BOOL inexact = FALSE;
  // The length -1 converts the terminator too, so even an empty text answers 1 and 0 means
  // failure. For UTF-8 the used-default pointer must be null, or the call fails.
  int written = WideCharToMultiByte(CP_ACP, utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS, wide, -1, out, outSize,
                                    nullptr, utf8 ? nullptr : &inexact);
  ResultCode result = 0;
  if (written == 0)
    result = GetLastError() == ERROR_INSUFFICIENT_BUFFER ? ERROR_FILENAME_EXCED_RANGE : ERROR_NO_UNICODE_TRANSLATION;
  else if (inexact)
    result = ERROR_NO_UNICODE_TRANSLATION;
  if (result && outSize) out[0] = 0;
  return result;
}

ResultCode NarrowPath(const WCHAR* wide, char (&out)[PATH_BUFFER]) {
  int units = 0;
  while (wide[units]) ++units;
  // Units and bytes are separate limits: 100 units of three UTF-8 bytes each pass here, yet
  // NarrowExactly refuses their 301 bytes.
  if (units > PATH_LIMIT) {
    out[0] = 0;
    return ERROR_FILENAME_EXCED_RANGE;
  }
  return NarrowExactly(wide, out, PATH_BUFFER);
}

ResultCode CheckText(const char* text, int limit) {
  // The count includes the terminator, so an empty text gives 0 and a failure gives -1.
  int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0) - 1;
  if (units < 0) return ERROR_NO_UNICODE_TRANSLATION;
  if (GetACP() == CP_UTF8)
    for (const char* p = text; *p; ++p)
      if (p[0] == '\xEF' && p[1] == '\xBF' && p[2] == '\xBD') return ERROR_NO_UNICODE_TRANSLATION;
  return units > limit ? ERROR_FILENAME_EXCED_RANGE : 0;
}

ResultCode ReadSystemDirectory(char (&out)[PATH_BUFFER]) { return ReadDirectory(GetSystemDirectoryW, out); }

ResultCode ReadWindowsDirectory(char (&out)[PATH_BUFFER]) { return ReadDirectory(GetSystemWindowsDirectoryW, out); }

// The fake code pages: UTF-8 (the default, as the manifest asks), 1252 with its best-fit letters
// and "?" for a letter it lacks, and a part of 932. The platform's own texts are kept in UTF-8 and
// the 8-bit calls answer them converted, as the platform converts them; the wide calls answer
// them exactly.
#include <algorithm>
#include <cstring>

#include "fake.h"
#include "fake_record.h"

namespace fake {

namespace {

const char16_t kReplacement = 0xFFFD;

// Code page 1252 where it differs from Latin-1: bytes 0x80 to 0x9F. The five bytes without a
// letter stand for the control character of their own value, as the platform maps them.
const char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The part of code page 932 that the tests use, as ranges of pairs and the first character of each.
struct PairRange {
  unsigned first, last;  // lead byte * 256 + trail byte
  char16_t wide;
};
const PairRange k932Pairs[] = {
    {0x8140, 0x8140, 0x3000},  // ideographic space
    {0x815F, 0x815F, 0xFF3C},  // fullwidth reverse solidus
    {0x8260, 0x8279, 0xFF21},  // fullwidth A to Z
    {0x8281, 0x829A, 0xFF41},  // fullwidth a to z
    {0x829F, 0x82F1, 0x3041},  // hiragana
    {0x8340, 0x837E, 0x30A1},  // katakana
    {0x8380, 0x8396, 0x30E0},
};
// Any other well-formed pair stands for a private-use character of its own, so that it converts
// back to the same pair.
const char16_t kPrivateUse = 0xE000;

bool Is932Lead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool Is932Trail(unsigned char b) { return b >= 0x40 && b <= 0xFC && b != 0x7F; }

void Decode932(const std::string& bytes, std::u16string& out, bool& invalid) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char16_t>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      out += static_cast<char16_t>(0xFF61 + (b - 0xA1));  // half-width katakana
    } else if (Is932Lead(b) && i + 1 < bytes.size() && Is932Trail(static_cast<unsigned char>(bytes[i + 1]))) {
      unsigned pair = b * 256u + static_cast<unsigned char>(bytes[++i]);
      char16_t wide = static_cast<char16_t>(kPrivateUse + (pair - 0x8140) % 0x1800);
      for (const PairRange& r : k932Pairs)
        if (pair >= r.first && pair <= r.last) wide = static_cast<char16_t>(r.wide + (pair - r.first));
      out += wide;
    } else {
      invalid = true;
      out += u'\u30FB';  // the platform's default character for 932
    }
  }
}

bool Encode932(char16_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
    return true;
  }
  if (c >= 0xFF61 && c <= 0xFF9F) {
    out += static_cast<char>(0xA1 + (c - 0xFF61));
    return true;
  }
  for (const PairRange& r : k932Pairs)
    if (c >= r.wide && c <= r.wide + (r.last - r.first)) {
      unsigned pair = r.first + (c - r.wide);
      out += static_cast<char>(pair >> 8);
      out += static_cast<char>(pair & 0xFF);
      return true;
    }
  if (c >= kPrivateUse && c < kPrivateUse + 0x1800) {
    unsigned pair = 0x8140 + (c - kPrivateUse);
    if (Is932Lead(static_cast<unsigned char>(pair >> 8)) && Is932Trail(static_cast<unsigned char>(pair & 0xFF))) {
      out += static_cast<char>(pair >> 8);
      out += static_cast<char>(pair & 0xFF);
      return true;
    }
  }
  return false;
}

bool Encode1252(char16_t c, std::string& out) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    out += static_cast<char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i)
    if (k1252High[i] == c) {
      out += static_cast<char>(0x80 + i);
      return true;
    }
  return false;
}

// The platform's best fit for 1252 that the tests rely on: the fullwidth forms of ASCII become
// ASCII, "\uFF3C" a real backslash among them.
bool BestFit1252(char16_t c, std::string& out) {
  if (c >= 0xFF01 && c <= 0xFF5E) {
    out += static_cast<char>(c - 0xFF01 + 0x21);
    return true;
  }
  return false;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Strict UTF-8: no overlong form, no surrogate, nothing above U+10FFFF. Each byte that starts no
// valid sequence becomes one replacement character.
void DecodeUtf8(const std::string& bytes, std::u16string& out, bool& invalid) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
  size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = p[i];
    size_t width = b < 0x80                 ? 1
                   : b >= 0xC2 && b <= 0xDF ? 2
                   : b >= 0xE0 && b <= 0xEF ? 3
                   : b >= 0xF0 && b <= 0xF4 ? 4
                                            : 0;
    char32_t c = width == 1 ? b : width == 2 ? (b & 0x1F) : width == 3 ? (b & 0x0F) : (b & 0x07);
    bool ok = width != 0 && i + width <= n;
    for (size_t k = 1; ok && k < width; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      c = (c << 6) | (p[i + k] & 0x3F);
    }
    if (ok &&
        ((width == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (width == 4 && (c < 0x10000 || c > 0x10FFFF))))
      ok = false;
    if (!ok) {
      invalid = true;
      out += kReplacement;
      ++i;
      continue;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += width;
  }
}

// A lone surrogate has no UTF-8 form: it becomes the replacement character's.
std::string EncodeUtf8(const std::u16string& wide, bool& inexact) {
  std::string out;
  for (size_t i = 0; i < wide.size(); ++i) {
    char32_t c = wide[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (wide[++i] - 0xDC00);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      inexact = true;
      c = kReplacement;
    }
    AppendUtf8(c, out);
  }
  return out;
}

UINT Resolve(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP ? fake::system.codePage : codePage; }

}  // namespace

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  bool invalid = false;
  DecodeUtf8(utf8, out, invalid);
  return out;
}

std::string Utf8(const std::u16string& wide) {
  bool inexact = false;
  return EncodeUtf8(wide, inexact);
}

std::u16string Decode(const std::string& bytes, bool* invalid, UINT codePage) {
  std::u16string out;
  bool bad = false;
  switch (Resolve(codePage)) {
    case CP_UTF8:
      DecodeUtf8(bytes, out, bad);
      break;
    case 932:
      Decode932(bytes, out, bad);
      break;
    default:
      for (unsigned char b : bytes) out += b >= 0x80 && b < 0xA0 ? k1252High[b - 0x80] : static_cast<char16_t>(b);
  }
  if (invalid) *invalid = bad;
  return out;
}

std::string Encode(const std::u16string& wide, bool bestFit, bool* inexact, UINT codePage) {
  bool lost = false;
  std::string out;
  UINT cp = Resolve(codePage);
  if (cp == CP_UTF8) {
    out = EncodeUtf8(wide, lost);
  } else {
    for (size_t i = 0; i < wide.size(); ++i) {
      char16_t c = wide[i];
      bool exact = cp == 932 ? Encode932(c, out) : Encode1252(c, out);
      if (exact) continue;
      if (!(bestFit && cp == 1252 && BestFit1252(c, out))) {
        out += '?';
        lost = true;
      }
      // A surrogate pair is one character: one "?" for both units.
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) ++i;
    }
  }
  if (inexact) *inexact = lost;
  return out;
}

std::string Ansi(const std::string& text) { return Encode(Utf16(text), true, nullptr); }

std::string Truth(const char* ansi) { return Utf8(Decode(ansi ? ansi : "", nullptr)); }

void UseCodePage932() {
  fake::system.codePage = 932;
  fake::system.oemLeadBytes = {0x81, 0x9F, 0xE0, 0xFC};
}

void UseCodePage1252() {
  fake::system.codePage = 1252;
  fake::system.oemLeadBytes.clear();
}

size_t WholeCharacters(const std::string& text, size_t room) {
  size_t n = 0;
  while (n < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[n]);
    size_t width = 1;
    if (fake::system.codePage == 932 && Is932Lead(b))
      width = 2;
    else if (fake::system.codePage == CP_UTF8)
      width = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    if (n + width > text.size()) width = text.size() - n;
    if (n + width > room) break;
    n += width;
  }
  return n;
}

}  // namespace fake

using namespace fake;

UINT WINAPI GetACP(void) {
  Observed("GetACP", "");
  return fake::system.codePage;
}

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int room) {
  DWORD code;
  if (Failing("MultiByteToWideChar", "", &code)) return Failed<int>(code, 0);
  if (!text || bytes == 0 || room < 0 || (flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string source = bytes < 0 ? std::string(text, strlen(text) + 1) : std::string(text, static_cast<size_t>(bytes));
  bool invalid = false;
  std::u16string wide = Decode(source, &invalid, codePage);
  if (invalid && (flags & MB_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (room == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(room)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(wide.begin(), wide.end(), out);
  return static_cast<int>(wide.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR out, int room,
                               LPCSTR defaultChar, LPBOOL usedDefault) {
  DWORD code;
  if (Failing("WideCharToMultiByte", "", &code)) return Failed<int>(code, 0);
  UINT cp = Resolve(codePage);
  // UTF-8 takes no flag but WC_ERR_INVALID_CHARS and no default character; the other code pages
  // refuse WC_ERR_INVALID_CHARS.
  if (cp == CP_UTF8 ? (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) || defaultChar || usedDefault
                    : (flags & WC_ERR_INVALID_CHARS) != 0) {
    SetLastError(cp == CP_UTF8 && !flags ? ERROR_INVALID_PARAMETER : ERROR_INVALID_FLAGS);
    return 0;
  }
  if (!text || units == 0 || room < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t length = 0;
  if (units < 0)
    while (text[length++]) {
    }
  else
    length = static_cast<size_t>(units);
  bool inexact = false;
  std::string bytes = Encode(std::u16string(text, length), !(flags & WC_NO_BEST_FIT_CHARS), &inexact, codePage);
  if (cp == CP_UTF8 && inexact && (flags & WC_ERR_INVALID_CHARS)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (usedDefault) *usedDefault = inexact ? TRUE : FALSE;
  if (room == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(room)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::copy(bytes.begin(), bytes.end(), out);
  return static_cast<int>(bytes.size());
}

DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length) {
  Observed("CharUpperBuffW", "");
  for (DWORD i = 0; i < length; ++i) {
    char16_t& c = text[i];
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7) || (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) ||
        (c >= 0x430 && c <= 0x44F) || (c >= 0xFF41 && c <= 0xFF5A))
      c = static_cast<char16_t>(c - 0x20);
    else if (c >= 0x450 && c <= 0x45F)
      c = static_cast<char16_t>(c - 0x50);
    else if (c == 0xFF)
      c = 0x178;
  }
  return length;
}

// The service naming on any path and lead-byte table. Input: a byte that picks the table (none,
// as on a single-byte code page; Shift-JIS's; the 0x81-0xFE of the Chinese and Korean pages; or
// any table, from the 32 bytes of bits that follow), then the path. The name must be the file's
// whole base name, split into characters by the table, or refused with 123 and empty when that
// name would pass 255 bytes: never a piece of it, which would name another driver.
#include <string>
#include <vector>

#include "base/globals.h"
#include "fake.h"
#include "fuzz_support.h"
#include "service/service_name.h"

namespace {

void SetRange(unsigned char* table, unsigned first, unsigned last) {
  for (unsigned b = first; b <= last; ++b) table[b] = 1;
}

// Fills the 256-entry table as the first input byte says; answers the bytes it used.
size_t ChooseLeadBytes(const uint8_t* data, size_t size, unsigned char* table) {
  memset(table, 0, 256);
  if (size == 0) return 0;
  switch (data[0] % 4) {
    case 0:
      return 1;
    case 1:
      SetRange(table, 0x81, 0x9F);
      SetRange(table, 0xE0, 0xFC);
      return 1;
    case 2:
      SetRange(table, 0x81, 0xFE);
      return 1;
    default: {
      size_t used = 1;
      for (unsigned b = 0; b < 256 && used + b / 8 < size; ++b) table[b] = (data[used + b / 8] >> (b % 8)) & 1;
      return size < 33 ? size : 33;
    }
  }
}

// The whole base name: after a drive (any byte and a colon) and the last separator, before the
// last full stop after it; a two-byte character is no separator and no full stop, and a lead
// byte that ends the text is no character.
std::string WholeName(const std::string& path, const unsigned char* lead) {
  size_t i = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  size_t start = i;
  size_t dot = std::string::npos;
  while (i < path.size()) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    if (lead[c] && i + 1 < path.size()) {
      i += 2;
      continue;
    }
    if (c == '.') {
      dot = i;
    } else if (c == '\\' || c == '/') {
      start = i + 1;
      dot = std::string::npos;
    }
    ++i;
  }
  size_t end = dot == std::string::npos ? path.size() : dot;
  size_t j = start;
  while (j < end) {
    bool leadByte = lead[static_cast<unsigned char>(path[j])];
    if (leadByte && j + 1 == path.size()) break;
    j += leadByte ? 2 : 1;
  }
  return path.substr(start, j - start);
}

struct Derived {
  DWORD code;
  std::string name;
  bool operator==(const Derived& o) const { return code == o.code && name == o.name; }
};

Derived Derive(const fuzz::Text& path, const unsigned char* table) {
  fuzz::Buffer name(PATH_BUFFER);
  Derived d;
  d.code = DeriveServiceNameWith(path.get(), name.Array<PATH_BUFFER>(), table);
  d.name = name.Text();
  return d;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Every byte one character of one unit: the limits in units are in bytes.
  fake::system.codePage = 1252;
  std::unique_ptr<unsigned char[]> table(new unsigned char[256]);
  size_t used = ChooseLeadBytes(data, size, table.get());
  std::string text = fuzz::SplitTexts(data + used, size - used, 1)[0];
  // The path comes from the path box or DriverPath: at most 259 characters.
  if (text.size() > PATH_LIMIT) text.resize(PATH_LIMIT);
  fuzz::Text path(text);

  Derived derived = Derive(path, table.get());
  std::string whole = WholeName(text, table.get());
  if (whole.size() <= MAX_SERVICE_NAME)
    FUZZ_CHECK(derived.code == 0 && derived.name == whole);
  else
    FUZZ_CHECK(derived.code == ERROR_INVALID_NAME && derived.name.empty());
  FUZZ_CHECK(Derive(path, table.get()) == derived);
  return 0;
}

// A driver's service name: the file's base name, split into characters by the OEM code page's
// lead bytes, so that a trail byte equal to '\\', '/' or '.' is never taken for a separator.
#include "service/service_name.h"

#include "base/text.h"

// Run-wide: the OEM code page does not change while the program runs, so its lead bytes are read
// once, on the first name derived, and kept for the rest of the run.
namespace {

unsigned char OemLeadBytes[256];
bool OemLeadBytesRead;

}  // namespace

const unsigned char* OemLeadByteTable() {
  if (!OemLeadBytesRead) {
    OemLeadBytesRead = true;
    CPINFO info;
    // Without an answer every byte is a character of its own, as on a single-byte code page.
    // Under UTF-8 the texts are not in the OEM code page at all, and no byte of a character is
    // a separator: a lead byte of the system's 932 would swallow the "." after a letter.
    if (GetACP() != CP_UTF8 && GetCPInfo(CP_OEMCP, &info)) {
      // Pairs of range bounds, ended by a pair of zeros.
      for (int i = 0; i + 1 < MAX_LEADBYTES && (info.LeadByte[i] || info.LeadByte[i + 1]); i += 2)
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
          if (b) OemLeadBytes[b] = 1;
    }
  }
  return OemLeadBytes;
}

ResultCode DeriveServiceNameWith(const char* path, char (&name)[PATH_BUFFER], const unsigned char* leadBytes) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
  // Any byte before a colon counts as a drive.
  if (p[0] && p[1] == ':') p += 2;

  const unsigned char* start = p;
  const unsigned char* dot = nullptr;
  while (*p) {
    if (leadBytes[*p] && p[1]) {
      p += 2;  // a two-byte character marks nothing, whatever its second byte
      continue;
    }
    if (*p == '.') {
      dot = p;
    } else if (*p == '\\' || *p == '/') {
      start = p + 1;
      dot = nullptr;
    }
    ++p;
  }
  const unsigned char* end = dot ? dot : p;

  // Whole characters only: a lead byte without its trail byte at the end of the text is left out.
  // The name is shorter than the path, so it fits the buffer; its limit counts UTF-16 units.
  size_t length = 0;
  for (const unsigned char* c = start; c < end && length < PATH_BUFFER - 2;) {
    if (leadBytes[*c]) {
      if (!c[1]) break;
      name[length++] = static_cast<char>(*c++);
    }
    name[length++] = static_cast<char>(*c++);
  }
  name[length] = 0;
  if (CheckText(name, MAX_SERVICE_NAME) == 0) return 0;
  name[0] = 0;
  return ERROR_INVALID_NAME;
}

ResultCode DeriveServiceName(const char* path, char (&name)[PATH_BUFFER]) {
  return DeriveServiceNameWith(path, name, OemLeadByteTable());
}

// The fake kernel32 side: last error, module path, directories, profile strings, files, code
// page, and the message catalogue behind LoadStringA.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "fake.h"

namespace fake {

std::vector<std::string> calls;
System system;
std::map<std::string, ProfileFile, NoCase> profiles;
Files files;

bool NoCase::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool Called(const std::string& prefix) { return CallIndex(prefix) >= 0; }

int CallIndex(const std::string& prefix) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

void ResetUi();  // fake_ui.cpp

void Reset() {
  calls.clear();
  fake::system = System();
  fake::system.modulePath = "C:\\Tools\\Tavrin.exe";
  fake::system.currentDirectory = "C:\\work";
  fake::system.systemDirectory = "C:\\windows\\system32";
  fake::system.windowsDirectory = "C:\\windows";
  profiles.clear();
  files = Files();
  SetLastError(0);
  ResetUi();
  ResetServices();
}

bool HasProfileKey(const std::string& file, const std::string& section, const std::string& key) {
  auto f = profiles.find(file);
  if (f == profiles.end()) return false;
  auto s = f->second.find(section);
  return s != f->second.end() && s->second.count(key) != 0;
}

std::string ProfileValue(const std::string& file, const std::string& section, const std::string& key) {
  return HasProfileKey(file, section, key) ? profiles[file][section][key] : std::string();
}

void SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
  profiles[file][section][key] = value;
}

// Copies text into a buffer of size characters the way the platform's string getters do:
// cut to size - 1 and always terminated. Returns the number copied.
static DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  if (size == 0) return 0;
  DWORD n = static_cast<DWORD>(text.size());
  if (n > size - 1) n = size - 1;
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// Directory getters answer the length without terminator, or the size needed when it does not fit.
static DWORD DirectoryOut(const std::string& dir, char* buffer, DWORD size) {
  if (dir.size() + 1 > size) return static_cast<DWORD>(dir.size() + 1);
  memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<DWORD>(dir.size());
}

struct CatalogueEntry {
  UINT id;
  const char* text;
};
static const CatalogueEntry kCatalogue[] = {
#define MESSAGE(id, text) {id, text},
#include "messages.def"
#undef MESSAGE
};

}  // namespace fake

using namespace fake;

static DWORD g_lastError;

DWORD WINAPI GetLastError(void) { return g_lastError; }
void WINAPI SetLastError(DWORD code) { g_lastError = code; }

DWORD WINAPI GetModuleFileNameA(HMODULE, LPSTR buffer, DWORD size) {
  calls.push_back("GetModuleFileNameA");
  DWORD n = CopyOut(fake::system.modulePath, buffer, size);
  if (n < fake::system.modulePath.size()) {
    // A path that does not fit fills the buffer; the platform answers the buffer size.
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  return n;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size,
                                      LPCSTR file) {
  calls.push_back(std::string("GetPrivateProfileStringA ") + section + " " + key + " " + file);
  if (HasProfileKey(file, section, key)) return CopyOut(profiles[file][section][key], buffer, size);
  return CopyOut(def ? def : "", buffer, size);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  calls.push_back(std::string("WritePrivateProfileStringA ") + section + " " + key + " " +
                  (value ? value : "(null)") + " " + file);
  if (value) {
    profiles[file][section][key] = value;
  } else {
    auto f = profiles.find(file);
    if (f != profiles.end()) {
      auto s = f->second.find(section);
      if (s != f->second.end()) s->second.erase(key);
    }
  }
  return TRUE;
}

DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  calls.push_back("GetCurrentDirectoryA");
  DWORD code;
  if (fake::TakeFailure("GetCurrentDirectoryA", &code)) {
    SetLastError(code);
    return 0;
  }
  return DirectoryOut(fake::system.currentDirectory, buffer, size);
}

UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size) {
  calls.push_back("GetSystemDirectoryA");
  DWORD code;
  if (fake::TakeFailure("GetSystemDirectoryA", &code)) {
    SetLastError(code);
    return 0;
  }
  return DirectoryOut(fake::system.systemDirectory, buffer, size);
}

UINT WINAPI GetSystemWindowsDirectoryA(LPSTR buffer, UINT size) {
  calls.push_back("GetSystemWindowsDirectoryA");
  return DirectoryOut(fake::system.windowsDirectory, buffer, size);
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  calls.push_back(std::string("CopyFileA ") + from + " -> " + to + (failIfExists ? " failIfExists" : ""));
  if (files.copyFailure) {
    SetLastError(files.copyFailure);
    return FALSE;
  }
  auto source = files.contents.find(from);
  if (source == files.contents.end()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (failIfExists && files.contents.count(to)) {
    SetLastError(80);  // ERROR_FILE_EXISTS
    return FALSE;
  }
  std::string data = source->second;
  files.contents[to] = data;
  files.copiedWithRedirectionDisabled = files.redirectionDisabled;
  return TRUE;
}

BOOL WINAPI Wow64DisableWow64FsRedirection(PVOID* oldValue) {
  calls.push_back("Wow64DisableWow64FsRedirection");
  if (!files.redirectionAvailable) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  files.redirectionDisabled = true;
  *oldValue = reinterpret_cast<PVOID>(0x7e57);
  return TRUE;
}

BOOL WINAPI Wow64RevertWow64FsRedirection(PVOID oldValue) {
  calls.push_back("Wow64RevertWow64FsRedirection");
  if (oldValue != reinterpret_cast<PVOID>(0x7e57)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  files.redirectionDisabled = false;
  return TRUE;
}

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  calls.push_back("GetCPInfo " + std::to_string(codePage));
  ++fake::system.cpInfoCalls;
  memset(info, 0, sizeof(*info));
  info->MaxCharSize = fake::system.oemLeadBytes.empty() ? 1 : 2;
  info->DefaultChar[0] = '?';
  for (size_t i = 0; i < fake::system.oemLeadBytes.size() && i < MAX_LEADBYTES - 2; ++i)
    info->LeadByte[i] = fake::system.oemLeadBytes[i];
  return TRUE;
}

int WINAPI LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (size <= 0) return 0;
  for (const CatalogueEntry& e : kCatalogue)
    if (e.id == id) return static_cast<int>(CopyOut(e.text, buffer, static_cast<DWORD>(size)));
  buffer[0] = 0;  // as Wine does for an identifier without text
  return 0;
}

// The platform's "%lx" means a 32-bit value; here long is 64 bits, so drop the l.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  std::string f;
  for (const char* p = format; *p; ++p) {
    f += *p;
    if (*p == '%' && p[1] == 'l') ++p;
  }
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, 1024, f.c_str(), args);  // the platform's limit is 1024
  va_end(args);
  return n;
}

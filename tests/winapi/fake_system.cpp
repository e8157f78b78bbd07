// The fake kernel32 side: last error, module path, directories, profile strings, files, code
// page, and the message catalogue.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <strings.h>

#include "fake.h"
#include "fake_record.h"

namespace fake {

// Stands in for kernel32 with plain in-memory state that tests fill and read back. Entry points
// that can fail hand their name and a detail line to Failing, which records the call and takes any
// planned failure before the call has its modelled effect; calls that cannot fail go through
// Observed. The size of platformCalls is the index of the next call, so recording and failure
// planning must stay in step. Reset returns this state, and that of the dialog, mutex and service
// fakes, to a known start.
std::vector<std::string> calls;
std::vector<PlatformCall> platformCalls;

namespace {

// Codes queue up per function: after FailNext with 5 and then 31, the next call fails with 5 and
// the one after it with 31.
std::map<std::string, std::deque<DWORD>> nextFailures;
// Keyed by zero-based position in platformCalls. An entry is not removed when used, but its
// position comes up only once between resets.
std::map<size_t, DWORD> failuresAt;
// By function, then by the call's number counted from 1.
std::map<std::string, std::map<int, DWORD>> nthFailures;
std::map<std::string, int> callsOf;

// Records and plans are cleared together because the plans refer to positions and counts in the
// records.
void ResetCalls() {
  calls.clear();
  platformCalls.clear();
  nextFailures.clear();
  failuresAt.clear();
  nthFailures.clear();
  callsOf.clear();
}

// Takes the failure planned for the call about to be recorded, if any.
bool PlannedFailure(const std::string& function, DWORD* code) {
  bool planned = false;
  // Counted before the lookup, so a function's first call is number 1, and counted whichever plan
  // ends up applying.
  int n = ++callsOf[function];
  // The FailNext queue comes first. When it supplies the code, an index or nth-call plan for the
  // same call is passed over and does not move on to a later one.
  auto next = nextFailures.find(function);
  if (next != nextFailures.end() && !next->second.empty()) {
    *code = next->second.front();
    next->second.pop_front();
    planned = true;
  }
  // The call has not been pushed yet, so the current size is the index it is about to get:
  // FailCallAt(0, code) hits the first recorded call.
  auto at = failuresAt.find(platformCalls.size());
  if (!planned && at != failuresAt.end()) {
    *code = at->second;
    planned = true;
  }
  auto nth = nthFailures.find(function);
  if (!planned && nth != nthFailures.end() && nth->second.count(n)) {
    *code = nth->second[n];
    planned = true;
  }
  // Without a plan *code is left unset, so callers may read it only after a true result.
  return planned;
}

// Files open through CreateFileA, by handle value: the path and how far it has been read.
struct FileHandle {
  std::string path;
  size_t position;
};
std::map<uintptr_t, FileHandle> fileHandles;
// Raised by 4 before each use, so a closed handle's value is not given out again until Reset.
uintptr_t nextFileHandle;
// Each file's index, as GetFileInformationByHandle tells it, given at its first query.
std::map<std::string, DWORD, NoCase> fileIndexes;

// Null for a handle that is not open. The pointer holds until that handle is closed or everything
// is reset.
FileHandle* FileOf(HANDLE handle) {
  auto it = fileHandles.find(reinterpret_cast<uintptr_t>(handle));
  return it == fileHandles.end() ? nullptr : &it->second;
}

}  // namespace

// An empty answer tells CloseHandle to look among the mutex handles instead. The path is returned
// by value, so it stays usable after CloseFileHandle has erased the entry.
std::string FileHandlePath(HANDLE handle) {
  FileHandle* file = FileOf(handle);
  return file ? file->path : "";
}

void CloseFileHandle(HANDLE handle) { fileHandles.erase(reinterpret_cast<uintptr_t>(handle)); }

int OpenFileHandleCount() { return static_cast<int>(fileHandles.size()); }

// An empty detail keeps the call out of calls, but it still enters platformCalls under the
// function's name and so uses up an index.
bool Failing(const char* function, const std::string& detail, DWORD* code) {
  if (!detail.empty()) calls.push_back(detail);
  // Must come before the push to platformCalls, since the planned index is compared with the size
  // before this call.
  bool fails = PlannedFailure(function, code);
  platformCalls.push_back(PlatformCall{function, detail.empty() ? function : detail, HandlingNow(), true, fails});
  return fails;
}

// No plan is consulted here: a FailNext code for such a function stays queued, and an index plan
// that lands on this entry has no effect. The call still counts towards both kinds of numbering.
void Observed(const char* function, const std::string& detail) {
  if (!detail.empty()) calls.push_back(detail);
  ++callsOf[function];
  platformCalls.push_back(PlatformCall{function, detail.empty() ? function : detail, HandlingNow(), false, false});
}

void FailNext(const std::string& function, DWORD code) { nextFailures[function].push_back(code); }
void FailCallAt(size_t index, DWORD code) { failuresAt[index] = code; }
// The number counts from the last Reset, not from this line: after two calls, planning n = 3 hits
// the next one.
void FailNthCall(const std::string& function, int n, DWORD code) { nthFailures[function][n] = code; }
System system;
Process process;
std::map<std::string, ProfileFile, NoCase> profiles;
Files files;

// Names that differ only in letter case count as the same key, so a file set as "A.ini" is found
// as "a.INI".
bool NoCase::operator()(const std::string& a, const std::string& b) const {
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

bool Called(const std::string& prefix) { return CallIndex(prefix) >= 0; }

// Gives the first match only, and a prefix may match more than one function: "SetDlgItemText"
// finds both the A and the W form. Zero is a valid index, so absence has to be -1.
int CallIndex(const std::string& prefix) {
  for (size_t i = 0; i < calls.size(); ++i)
    if (calls[i].compare(0, prefix.size(), prefix) == 0) return static_cast<int>(i);
  return -1;
}

void ResetUi();    // fake_ui.cpp
void ResetSync();  // fake_sync.cpp

// Plans and state set before this call are lost, so it has to precede a test's own setup.
void Reset() {
  ResetCalls();
  fake::system = System();
  fake::system.modulePath = "C:\\Tools\\Tavrin.exe";
  fake::system.currentDirectory = "C:\\work";
  fake::system.systemDirectory = "C:\\windows\\system32";
  fake::system.windowsDirectory = "C:\\windows";
  process = Process();
  profiles.clear();
  files = Files();
  fileHandles.clear();
  // Starting again from a fixed base makes handle values repeat from test to test; the first file
  // opened gets 0xf11e04.
  nextFileHandle = 0xf11e00;
  fileIndexes.clear();
  SetLastError(0);
  ResetUi();
  ResetSync();
  ResetServices();
}

// Each level is searched with find, so asking about a missing file or section does not create it.
bool HasProfileKey(const std::string& file, const std::string& section, const std::string& key) {
  auto f = profiles.find(file);
  if (f == profiles.end()) return false;
  auto s = f->second.find(section);
  return s != f->second.end() && s->second.count(key) != 0;
}

// Indexing is reached only once the key is known to exist, as it would otherwise insert empty
// entries. A missing key and an empty value look alike here; HasProfileKey tells them apart.
std::string ProfileValue(const std::string& file, const std::string& section, const std::string& key) {
  return HasProfileKey(file, section, key) ? profiles[file][section][key] : std::string();
}

void SetProfileValue(const std::string& file, const std::string& section, const std::string& key,
                     const std::string& value) {
  profiles[file][section][key] = value;
}

// Copies text into a buffer of size characters the way the platform's string getters do:
// cut to size - 1, on a double-byte code page before a pair that would not fit, and always
// terminated. Returns the number copied.
static DWORD CopyOut(const std::string& text, char* buffer, DWORD size) {
  // With no room even for a terminator nothing is written, and size - 1 below would wrap round.
  if (size == 0) return 0;
  // For single-byte text "abcdef" and size 4, three bytes are copied, the fourth becomes the
  // terminator and the answer is 3.
  DWORD n = static_cast<DWORD>(WholeCharacters(text, size - 1));
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
  return n;
}

// Directory getters answer the length without terminator, or the size needed when it does not fit.
static DWORD DirectoryOut(const std::string& text, WCHAR* buffer, DWORD size) {
  std::u16string dir = Utf16(text);
  // "C:\\work" has 7 units: size 8 succeeds and answers 7, while size 7 leaves the buffer
  // untouched and answers 8. An answer not below size therefore means it did not fit.
  if (dir.size() + 1 > size) return static_cast<DWORD>(dir.size() + 1);
  memcpy(buffer, dir.c_str(), (dir.size() + 1) * sizeof(WCHAR));
  return static_cast<DWORD>(dir.size());
}

const std::vector<CatalogueEntry>& Catalogue() {
  // Built on the first call and kept for the whole run. Each MESSAGE line of messages.def expands
  // to one initializer, so the list follows the order of that file.
  static const std::vector<CatalogueEntry> entries = {
#define MESSAGE(id, text) {id, text},
#include "messages.def"
#undef MESSAGE
  };
  return entries;
}

// The first entry with the id wins; an unknown id gives null, which callers must check.
const char* CatalogueText(UINT id) {
  for (const CatalogueEntry& e : Catalogue())
    if (e.id == id) return e.text;
  return nullptr;
}

}  // namespace fake

using namespace fake;

// One value shared by all threads, where the platform keeps one per thread. Many successful calls
// leave it alone, so an older code can still be here.
static DWORD g_lastError;

// Neither this nor SetLastError is recorded, so reading the error does not shift the indexes that
// FailCallAt uses.
DWORD WINAPI GetLastError(void) { return g_lastError; }
void WINAPI SetLastError(DWORD code) { g_lastError = code; }

DWORD WINAPI GetModuleFileNameW(HMODULE, LPWSTR buffer, DWORD size) {
  DWORD code;
  if (Failing("GetModuleFileNameW", "GetModuleFileNameW", &code)) return Failed<DWORD>(code, 0);
  std::u16string path = Utf16(fake::system.modulePath);
  if (size == 0) return 0;
  // The strict comparison keeps room for the terminator. The default path has 19 units, so size 20
  // answers 19, while size 10 stores 9 units and a terminator and answers 10.
  if (path.size() < size) {
    memcpy(buffer, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
    return static_cast<DWORD>(path.size());
  }
  // A path that does not fit fills the buffer, terminated, and the platform answers its size.
  memcpy(buffer, path.data(), (size - 1) * sizeof(WCHAR));
  buffer[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size, LPCSTR file) {
  DWORD code;
  if (Failing("GetPrivateProfileStringA", std::string("GetPrivateProfileStringA ") + section + " " + key + " " + file,
              &code)) {
    // A file that cannot be read answers as a missing one: the default.
    DWORD n = CopyOut(def ? def : "", buffer, size);
    // The caller gets the length of the default, not zero, so only the last error tells this from
    // a key that is simply absent.
    return Failed(code, n);
  }
  // A key that exists with an empty value answers the empty text, not the default.
  if (HasProfileKey(file, section, key)) return CopyOut(profiles[file][section][key], buffer, size);
  return CopyOut(def ? def : "", buffer, size);
}

BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  DWORD code;
  if (Failing("WritePrivateProfileStringA",
              std::string("WritePrivateProfileStringA ") + section + " " + key + " " + (value ? value : "(null)") +
                  " " + file,
              &code))
    return Failed<BOOL>(code, FALSE);
  // A null value deletes the key. Its section and file stay even when nothing is left in them, and
  // deleting what is not there succeeds too.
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

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  DWORD code;
  if (Failing("GetCurrentDirectoryW", "GetCurrentDirectoryW", &code)) return Failed<DWORD>(code, 0);
  return DirectoryOut(fake::system.currentDirectory, buffer, size);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  DWORD code;
  if (Failing("GetSystemDirectoryW", "GetSystemDirectoryW", &code)) return Failed<UINT>(code, 0);
  return DirectoryOut(fake::system.systemDirectory, buffer, size);
}

UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size) {
  DWORD code;
  if (Failing("GetSystemWindowsDirectoryW", "GetSystemWindowsDirectoryW", &code)) return Failed<UINT>(code, 0);
  return DirectoryOut(fake::system.windowsDirectory, buffer, size);
}

BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
  DWORD code;
  if (Failing("CopyFileA", std::string("CopyFileA ") + from + " -> " + to + (failIfExists ? " failIfExists" : ""),
              &code))
    return Failed<BOOL>(code, FALSE);
  // The files are named as the code page reads the names.
  std::string fromName = Truth(from), toName = Truth(to);
  // From here both pointers refer to the local strings, which must outlive every use below. The
  // recorded line has already kept the names as they were passed.
  from = fromName.c_str();
  to = toName.c_str();
  // A scripted failure comes before any lookup, so it shows even when the source does not exist.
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
  // Copied out before the destination entry is made, so nothing reads through the source iterator
  // once the container has changed.
  std::string data = source->second;
  files.contents[to] = data;
  // Keeps the redirection state at the moment of a successful copy; a later revert does not alter
  // it.
  files.copiedWithRedirectionDisabled = files.redirectionDisabled;
  return TRUE;
}

// Only what the program asks for is modelled: an existing file, opened to read.
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                          DWORD flags, HANDLE templateFile) {
  DWORD code;
  if (Failing("CreateFileA", std::string("CreateFileA ") + name, &code)) return Failed(code, INVALID_HANDLE_VALUE);
  if (access != GENERIC_READ || attributes || disposition != OPEN_EXISTING || flags || templateFile)
    return Failed(static_cast<DWORD>(ERROR_INVALID_PARAMETER), INVALID_HANDLE_VALUE);
  std::string path = Truth(name);
  // Another name is followed one step only. The handle keeps the resulting path, so both names
  // lead to the same contents and the same file index.
  auto other = files.otherNames.find(path);
  if (other != files.otherNames.end()) path = other->second;
  if (!files.contents.count(path)) return Failed(static_cast<DWORD>(ERROR_FILE_NOT_FOUND), INVALID_HANDLE_VALUE);
  nextFileHandle += 4;
  // Each open starts at offset 0 with a position of its own, even when the same file is already
  // open.
  fileHandles[nextFileHandle] = FileHandle{path, 0};
  SetLastError(0);
  return reinterpret_cast<HANDLE>(nextFileHandle);
}

BOOL WINAPI ReadFile(HANDLE handle, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped) {
  DWORD code;
  // Looked up before recording so that the log line can name the file; an unknown handle shows as
  // "?".
  FileHandle* file = FileOf(handle);
  if (Failing("ReadFile", "ReadFile " + (file ? file->path : std::string("?")), &code))
    return Failed<BOOL>(code, FALSE);
  if (!file || !read || overlapped) return Failed<BOOL>(file ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE, FALSE);
  const std::string& data = files.contents[file->path];
  // At the end of the data n is 0 and the call still succeeds, which is how a reader sees end of
  // file. With 10 bytes, position 8 and a request for 4, this read gives 2 and the next gives 0.
  size_t n = file->position < data.size() ? std::min<size_t>(toRead, data.size() - file->position) : 0;
  memcpy(buffer, data.data() + file->position, n);
  file->position += n;
  *read = static_cast<DWORD>(n);
  return TRUE;
}

BOOL WINAPI GetFileInformationByHandle(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
  DWORD code;
  FileHandle* file = FileOf(handle);
  if (Failing("GetFileInformationByHandle", "", &code)) return Failed<BOOL>(code, FALSE);
  if (!file) return Failed<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  memset(info, 0, sizeof(*info));
  info->dwVolumeSerialNumber = 0x7a5;
  info->nFileSizeLow = static_cast<DWORD>(files.contents[file->path].size());
  info->nNumberOfLinks = 1;
  // Emplace keeps an existing entry: the first file queried gets 1, the second 2, and asking about
  // the first again still gives 1. With the fixed volume number, equal indexes mean the same file.
  auto index = fileIndexes.emplace(file->path, static_cast<DWORD>(fileIndexes.size() + 1)).first;
  info->nFileIndexLow = index->second;
  return TRUE;
}

BOOL WINAPI Wow64DisableWow64FsRedirection(PVOID* oldValue) {
  DWORD code;
  if (Failing("Wow64DisableWow64FsRedirection", "Wow64DisableWow64FsRedirection", &code))
    return Failed<BOOL>(code, FALSE);
  if (!files.redirectionAvailable) {
    SetLastError(ERROR_INVALID_FUNCTION);
    return FALSE;
  }
  // The caller also receives a fixed token, which Wow64RevertWow64FsRedirection insists on getting
  // back. When this call fails, the token is not written.
  files.redirectionDisabled = true;
  *oldValue = reinterpret_cast<PVOID>(0x7e57);
  return TRUE;
}

BOOL WINAPI Wow64RevertWow64FsRedirection(PVOID oldValue) {
  DWORD code;
  if (Failing("Wow64RevertWow64FsRedirection", "Wow64RevertWow64FsRedirection", &code))
    return Failed<BOOL>(code, FALSE);
  if (oldValue != reinterpret_cast<PVOID>(0x7e57)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  files.redirectionDisabled = false;
  return TRUE;
}

BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info) {
  // Counted ahead of the failure check, so failed calls are included.
  ++fake::system.cpInfoCalls;
  DWORD code;
  if (Failing("GetCPInfo", "GetCPInfo " + std::to_string(codePage), &code)) return Failed<BOOL>(code, FALSE);
  memset(info, 0, sizeof(*info));
  info->MaxCharSize = fake::system.oemLeadBytes.empty() ? 1 : 2;
  info->DefaultChar[0] = '?';
  // The platform lists lead bytes as range pairs closed by two zero bytes. Stopping two short of
  // the array leaves those zeros from the memset in place.
  for (size_t i = 0; i < fake::system.oemLeadBytes.size() && i < MAX_LEADBYTES - 2; ++i)
    info->LeadByte[i] = fake::system.oemLeadBytes[i];
  return TRUE;
}

DWORD WINAPI GetCurrentProcessId(void) {
  Observed("GetCurrentProcessId", "");
  return fake::system.processId;
}

BOOL WINAPI ProcessIdToSessionId(DWORD processId, DWORD* sessionId) {
  DWORD code;
  if (Failing("ProcessIdToSessionId", "ProcessIdToSessionId " + std::to_string(processId), &code))
    return Failed<BOOL>(code, FALSE);
  if (processId != fake::system.processId) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *sessionId = fake::system.session;
  return TRUE;
}

void WINAPI OutputDebugStringA(LPCSTR text) {
  Observed("OutputDebugStringA", std::string("OutputDebugStringA ") + text);
  fake::system.debugLines.push_back(text);
}

// The platform's "%lx" means a 32-bit value; here long is 64 bits, so drop the l.
int wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  Observed("wsprintfA", "");
  std::string f;
  for (const char* p = format; *p; ++p) {
    f += *p;
    // For "%lx" the percent sign is copied, this step moves onto the l, and the loop's own
    // increment moves past it, giving "%x".
    if (*p == '%' && p[1] == 'l') ++p;
  }
  va_list args;
  va_start(args, format);
  int n = vsnprintf(buffer, 1024, f.c_str(), args);  // the platform's limit is 1024
  va_end(args);
  return n;
}

// The 8-bit line is the platform's conversion of the wide one, best fit and all.
LPSTR WINAPI GetCommandLineA(void) {
  Observed("GetCommandLineA", "");
  // Static so that the returned pointer outlives the call. The next call rebuilds the text, so a
  // pointer from an earlier one should not be relied on.
  static std::string line;
  line = Ansi(process.commandLine);
  return &line[0];
}

LPWSTR WINAPI GetCommandLineW(void) {
  Observed("GetCommandLineW", "");
  static std::u16string line;
  line = Utf16(process.commandLine);
  return &line[0];
}

// What the linker defines at the start of the image; its address is the program's instance.
extern "C" {
IMAGE_DOS_HEADER __ImageBase = {0x5A4D};  // "MZ"
}

void WINAPI ExitProcess(UINT code) {
  Observed("ExitProcess", "ExitProcess " + std::to_string(code));
  // Control returns to the caller, unlike on the platform, so code after ExitProcess still runs
  // under test and may add further codes.
  process.exits.push_back(code);
}

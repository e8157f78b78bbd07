// The fake advapi32 service calls and kernel32 local memory. The database answers as Wine's
// Service Control Manager does (the codes it gives for empty names, missing and existing entries,
// running and stopped drivers, and entries marked for deletion); every handle is counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>

#include "fake.h"
#include "fake_record.h"

namespace fake {

// Keeps a service database, a table of open handles and a set of heap blocks in memory, and
// answers the service and local memory calls from them. A call first records itself through
// Failing, which can make it fail before any of these tables is touched; a service call then
// checks its handle and arguments, and only then changes an entry. A service handle refers to its
// entry by name and the entry counts its open handles, so deletion takes two steps: DeleteService
// marks the entry, and a later CloseServiceHandle removes it. ResetServices empties all three
// tables.
std::map<std::string, Service, NoCase> services;

namespace {

// Holds the name rather than a pointer, so each use looks the entry up again and an entry that is
// gone shows as null, not as a dangling pointer.
struct Handle {
  bool manager;
  std::string service;  // the entry's name, for a service handle
};

std::map<uintptr_t, Handle> handles;  // open handles by value
uintptr_t nextHandle;
std::set<void*> allocations;

// The platform's RPC layer answers a null reference argument with this code.
const DWORD kNullReference = 1780;  // RPC_X_NULL_REF_POINTER
// The longest service name the platform takes.
const size_t kMaxServiceName = 256;

// Values rise by 0x10 and are not reused before the next reset, so a closed handle stays unknown:
// after ResetServices the first is 0x5c0010, the next 0x5c0020. For a service handle the name must
// already be in the database, because the [] below would otherwise create an empty entry.
SC_HANDLE NewHandle(bool manager, const std::string& service) {
  nextHandle += 0x10;
  handles[nextHandle] = Handle{manager, service};
  if (!manager) ++services[service].openHandles;
  return reinterpret_cast<SC_HANDLE>(nextHandle);
}

// A null handle needs no test of its own, since NewHandle adds to the counter before using it and
// so never stores the value 0. The pointer holds only until that handle is erased.
Handle* Find(SC_HANDLE h) {
  auto it = handles.find(reinterpret_cast<uintptr_t>(h));
  return it == handles.end() ? nullptr : &it->second;
}

// The entry behind a service handle, or null for a null, closed or manager handle.
Service* ServiceOf(SC_HANDLE h) {
  Handle* handle = Find(h);
  if (!handle || handle->manager) return nullptr;
  return FindService(handle->service);
}

bool IsManager(SC_HANDLE h) {
  Handle* handle = Find(h);
  return handle && handle->manager;
}

// Keeps a null pointer and an empty string apart in the recorded call: null against a pair of
// quotes.
std::string Text(const char* s) {
  if (!s) return "null";
  if (!*s) return "\"\"";
  return s;
}

// Eight hex digits, the prefix and the final zero take 11 characters at most, so the buffer cannot
// overflow.
std::string Hex(DWORD v) {
  char buffer[16];
  snprintf(buffer, sizeof buffer, "0x%x", v);
  return buffer;
}

// Runs while the record is built, before the handle is checked, so it must accept a handle of any
// value.
std::string NameOf(SC_HANDLE h) {
  Handle* handle = Find(h);
  if (!handle) return "?";
  return handle->manager ? "manager" : handle->service;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

SC_HANDLE FailHandle(DWORD code) {
  SetLastError(code);
  return nullptr;
}

// The limit counts UTF-16 units.
bool BadName(const std::string& name) { return name.empty() || Utf16(name).size() > kMaxServiceName; }

// A deleted entry goes once it is stopped and its last handle is closed.
void Sweep(const std::string& name) {
  // Runs only when a service handle closes. A marked entry still running at its last close
  // therefore stays: it has to be opened again, stopped and closed before it goes. Erasing ends
  // the life of any Service pointer to the entry.
  auto it = services.find(name);
  if (it != services.end() && it->second.markedForDelete && it->second.openHandles == 0 &&
      it->second.state == SERVICE_STOPPED)
    services.erase(it);
}

void FillStatus(const Service& s, SERVICE_STATUS* status) {
  // The fields not set below, such as the exit codes and the wait hint, read as zero.
  memset(status, 0, sizeof *status);
  status->dwServiceType = s.type;
  status->dwCurrentState = s.state;
  status->dwControlsAccepted = s.state == SERVICE_RUNNING ? 1 : 0;  // SERVICE_ACCEPT_STOP
}

}  // namespace

void ResetServices() {
  services.clear();
  handles.clear();
  // Handle values start over, so the same sequence of opens gives the same values after each
  // reset.
  nextHandle = 0x5c0000;
  // Frees what was never passed to LocalFree; pointers still held from before the reset are dead
  // after this.
  for (void* p : allocations) free(p);
  allocations.clear();
}

// Assigns over an entry of the same name, its state, deletion mark and handle count included, so
// CreateServiceA looks for an existing one first. The reference stays good while other entries
// come and go, as std::map does not move its elements.
Service& AddService(const std::string& name, const std::string& imagePath, DWORD startType) {
  Service s;
  s.name = name;
  s.displayName = name;
  s.imagePath = imagePath;
  s.startType = startType;
  return services[name] = s;
}

Service* FindService(const std::string& name) {
  auto it = services.find(name);
  return it == services.end() ? nullptr : &it->second;
}

// Counts manager and service handles together; OpenServiceHandleCount leaves the managers out.
int OpenHandleCount() { return static_cast<int>(handles.size()); }

int OpenServiceHandleCount() {
  int n = 0;
  for (const auto& h : handles)
    if (!h.second.manager) ++n;
  return n;
}

int LiveAllocations() { return static_cast<int>(allocations.size()); }

}  // namespace fake

using namespace fake;

SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access) {
  DWORD code;
  // The access mask is only recorded; no later call checks what a handle was opened for.
  if (Failing("OpenSCManagerA", "OpenSCManagerA " + Text(machine) + " " + Text(database) + " " + Hex(access), &code))
    return FailHandle(code);
  return NewHandle(true, std::string());
}

SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                                DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                LPDWORD tagId, LPCSTR dependencies, LPCSTR startName, LPCSTR password) {
  DWORD code;
  // The access, load-order group, tag, dependencies, account and password go into this record and
  // nowhere else; the tag is not written back.
  if (Failing("CreateServiceA",
              "CreateServiceA " + Text(name) + " " + Text(displayName) + " " + Hex(access) + " " +
                  std::to_string(serviceType) + " " + std::to_string(startType) + " " + std::to_string(errorControl) +
                  " " + Text(binaryPath) + " " + Text(loadOrderGroup) + " " + (tagId ? "tag" : "null") + " " +
                  Text(dependencies) + " " + Text(startName) + " " + Text(password),
              &code))
    return FailHandle(code);
  // The order of the checks decides the code when several things are wrong: handle, then name,
  // then start type and path, then an existing entry. A null name with a null path answers
  // ERROR_INVALID_NAME.
  if (!IsManager(manager)) return FailHandle(ERROR_INVALID_HANDLE);
  // The database keeps the texts as the code page reads them.
  std::string wholeName = name ? Truth(name) : "";
  // A null name was turned into an empty one above, so both end here. A name of 256 units passes,
  // one of 257 does not.
  if (BadName(wholeName)) return FailHandle(ERROR_INVALID_NAME);
  if (startType > SERVICE_DISABLED || !binaryPath || !*binaryPath) return FailHandle(ERROR_INVALID_PARAMETER);
  if (Service* existing = FindService(wholeName))
    return FailHandle(existing->markedForDelete ? ERROR_SERVICE_MARKED_FOR_DELETE : ERROR_SERVICE_EXISTS);

  // The entry starts with no open handle; NewHandle at the end raises the count to 1.
  Service& s = AddService(wholeName, Truth(binaryPath), startType);
  s.displayName = displayName ? Truth(displayName) : wholeName;
  s.type = serviceType;
  s.errorControl = errorControl;
  return NewHandle(false, s.name);
}

SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access) {
  DWORD code;
  if (Failing("OpenServiceA", "OpenServiceA " + Text(name) + " " + Hex(access), &code)) return FailHandle(code);
  if (!IsManager(manager)) return FailHandle(ERROR_INVALID_HANDLE);
  std::string wholeName = name ? Truth(name) : "";
  if (BadName(wholeName)) return FailHandle(ERROR_INVALID_NAME);
  // The new handle takes the spelling stored in the entry, not the caller's, and that is what
  // NameOf records later.
  Service* s = FindService(wholeName);
  if (!s) return FailHandle(ERROR_SERVICE_DOES_NOT_EXIST);
  // An entry marked for deletion can still be opened until it is gone.
  return NewHandle(false, s->name);
}

BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv) {
  DWORD code;
  if (Failing("StartServiceA",
              "StartServiceA " + NameOf(service) + " " + std::to_string(argc) + " " + (argv ? "argv" : "null"), &code))
    return Fail(code);
  Service* s = ServiceOf(service);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  // The mark is tested before the start type, so a disabled entry that is also marked answers with
  // the deletion code.
  if (s->markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  if (s->startType == SERVICE_DISABLED) return Fail(ERROR_SERVICE_DISABLED);
  if (s->state != SERVICE_STOPPED) return Fail(ERROR_SERVICE_ALREADY_RUNNING);
  // The driver runs at once; no start-pending state is passed through.
  s->state = SERVICE_RUNNING;
  // A new run accepts its first stop again, whatever the previous run refused.
  s->stopRefused = false;
  return TRUE;
}

BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status) {
  DWORD code;
  if (Failing("ControlService", "ControlService " + NameOf(service) + " " + std::to_string(control), &code))
    return Fail(code);
  Service* s = ServiceOf(service);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!status) return Fail(kNullReference);
  if (control != SERVICE_CONTROL_STOP) return Fail(ERROR_INVALID_SERVICE_CONTROL);
  if (s->state == SERVICE_STOPPED) return Fail(ERROR_SERVICE_NOT_ACTIVE);
  if (s->state != SERVICE_RUNNING || s->stopRefused) return Fail(ERROR_SERVICE_CANNOT_ACCEPT_CTRL);
  // Such a driver takes the first stop with TRUE but reports itself still running; a second stop
  // then fails with ERROR_SERVICE_CANNOT_ACCEPT_CTRL.
  if (s->keepsRunningAfterStop)
    s->stopRefused = true;
  else
    s->state = SERVICE_STOPPED;
  // Filled after the change, so an ordinary stop reports SERVICE_STOPPED and no accepted controls.
  // The failures above leave the caller's record untouched.
  FillStatus(*s, status);
  return TRUE;
}

BOOL WINAPI DeleteService(SC_HANDLE service) {
  DWORD code;
  if (Failing("DeleteService", "DeleteService " + NameOf(service), &code)) return Fail(code);
  Service* s = ServiceOf(service);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (s->markedForDelete) return Fail(ERROR_SERVICE_MARKED_FOR_DELETE);
  // Only marks, whether the driver runs or not. The entry cannot go here, as the handle used for
  // this call still counts as open.
  s->markedForDelete = true;
  return TRUE;
}

BOOL WINAPI QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD size, LPDWORD needed) {
  DWORD code;
  if (Failing("QueryServiceConfigW", "QueryServiceConfigW " + NameOf(service) + " " + std::to_string(size), &code))
    return Fail(code);
  Service* s = ServiceOf(service);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!needed) return Fail(kNullReference);

  // The record, then its strings, all in the caller's buffer. A driver has no load-order group,
  // no dependencies (an empty list: two zeros) and no account.
  std::u16string image = Utf16(s->imagePath), display = Utf16(s->displayName);
  // In units, with the final zeros: 1 for the group, 2 for the dependencies, 1 for the account,
  // then the image path and display name with one each. An image of 10 units and a name of 4 need
  // 4 + 11 + 5 = 20 units, 40 bytes after the record. This sum must match the put calls below, or
  // they write past the buffer.
  size_t total = sizeof(QUERY_SERVICE_CONFIGW) + (1 + 2 + 1 + image.size() + 1 + display.size() + 1) * sizeof(WCHAR);
  *needed = static_cast<DWORD>(total);
  // The needed size is already stored, so a first call with a null buffer and size 0 fails but
  // learns how much to allocate.
  if (!config || size < total) return Fail(ERROR_INSUFFICIENT_BUFFER);

  WCHAR* p = reinterpret_cast<WCHAR*>(config + 1);
  // Copies a text with its final zero, moves p past it and returns where it starts. The record's
  // pointers thus lead into the caller's buffer and live only as long as it does.
  auto put = [&p](const std::u16string& text, size_t extraZeros) {
    WCHAR* start = p;
    memcpy(p, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
    p += text.size() + 1;
    for (size_t i = 0; i < extraZeros; ++i) *p++ = 0;
    return start;
  };
  config->dwServiceType = s->type;
  config->dwStartType = s->startType;
  config->dwErrorControl = s->errorControl;
  config->lpBinaryPathName = put(image, 0);
  config->lpLoadOrderGroup = put(u"", 0);
  config->dwTagId = 0;
  // The text's own zero and one extra make the two that end an empty list.
  config->lpDependencies = put(u"", 1);
  config->lpServiceStartName = put(u"", 0);
  config->lpDisplayName = put(display, 0);
  return TRUE;
}

BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status) {
  DWORD code;
  if (Failing("QueryServiceStatus", "QueryServiceStatus " + NameOf(service), &code)) return Fail(code);
  Service* s = ServiceOf(service);
  if (!s) return Fail(ERROR_INVALID_HANDLE);
  if (!status) return Fail(kNullReference);
  FillStatus(*s, status);
  return TRUE;
}

BOOL WINAPI CloseServiceHandle(SC_HANDLE h) {
  DWORD code;
  // A close made to fail returns before the table changes, so the handle still counts as open.
  if (Failing("CloseServiceHandle", "CloseServiceHandle " + NameOf(h), &code)) return Fail(code);
  auto it = handles.find(reinterpret_cast<uintptr_t>(h));
  if (it == handles.end()) return Fail(ERROR_INVALID_HANDLE);
  // A copy, because erasing destroys the element that the iterator refers to.
  Handle closed = it->second;
  handles.erase(it);
  if (!closed.manager) {
    // The count must drop before Sweep, which removes an entry only at zero.
    if (Service* s = FindService(closed.service)) --s->openHandles;
    Sweep(closed.service);
  }
  // Even a successful close changes the last error here, so a result read after it is caught.
  SetLastError(kCloseLastError);
  return TRUE;
}

HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes) {
  DWORD code;
  if (Failing("LocalAlloc", "LocalAlloc " + Hex(flags) + " " + std::to_string(bytes), &code)) {
    SetLastError(code);
    return nullptr;
  }
  // A request for 0 bytes still gets a block of one, so the caller has a pointer of its own to
  // free.
  void* p = malloc(bytes ? bytes : 1);
  // Memory not asked to be zeroed comes filled with noise, so reliance on zeros shows.
  memset(p, (flags & LMEM_ZEROINIT) ? 0 : 0xcd, bytes ? bytes : 1);
  allocations.insert(p);
  return p;
}

HLOCAL WINAPI LocalFree(HLOCAL mem) {
  DWORD code;
  if (Failing("LocalFree", "LocalFree", &code)) {
    SetLastError(code);
    return mem;  // the block stays allocated
  }
  // Freeing null succeeds and sets no last error here.
  if (!mem) return nullptr;
  // Looked up before it is freed, so a block already freed, or one that LocalAlloc did not give,
  // comes back with an error and never reaches free.
  auto it = allocations.find(mem);
  if (it == allocations.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return mem;
  }
  allocations.erase(it);
  free(mem);
  // A successful free changes the last error too, as a successful CloseServiceHandle does.
  SetLastError(kFreeLastError);
  return nullptr;
}

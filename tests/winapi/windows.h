// Stand-in for the Windows API, for building the program natively on Linux.
// It declares only what the program uses, with Windows' widths (DWORD is 32 bits,
// BOOL is int, LONG is 32 bits); fake_*.cpp implement the functions and fake.h
// lets the tests steer them.
#pragma once

#include <cstddef>
#include <cstdint>

#define WINAPI
#define CALLBACK
#define APIENTRY

// An API result of this type means success for anything nonzero, so code tests it against zero
// rather than comparing it with TRUE.
typedef int BOOL;
typedef int INT;
typedef unsigned char BYTE;
typedef uint16_t WORD;
// A fixed-width type is used because unsigned long is 64 bits on 64-bit Linux; wrap-around and
// tests against 0xFFFFFFFF need exactly 32 bits.
typedef uint32_t DWORD;
typedef unsigned int UINT;
typedef int32_t LONG;
typedef char CHAR;
typedef intptr_t INT_PTR;
// The _PTR types follow the pointer width, which lets WPARAM, LPARAM and LRESULT carry a pointer
// or handle without cutting it.
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef size_t SIZE_T;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef void* LPVOID;
typedef void* PVOID;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
// UTF-16 units, as the platform's WCHAR; the program writes no wide literal, so the host's
// wchar_t width does not matter.
typedef char16_t WCHAR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;

// Distinct handle types, as the platform's; the tags lack its double underscores, which only the
// implementation may use.
typedef struct HWND_* HWND;
// The tag structs stay incomplete, so a handle cannot be dereferenced, and passing an HICON where
// an HWND is expected does not compile.
typedef struct HINSTANCE_* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef struct HICON_* HICON;
typedef struct SC_HANDLE_* SC_HANDLE;
// Any object pointer converts to void* silently, so an HWINSTA passes as a HANDLE without a cast.
// The price is that the compiler also accepts an SC_HANDLE given to CloseHandle, although service
// handles belong to CloseServiceHandle.
typedef void* HANDLE;
typedef void* HLOCAL;
typedef struct HWINSTA_* HWINSTA;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#define MAX_PATH 260

// Going through ULONG_PTR accepts pointers as well as integers. For 0x00010002, LOWORD gives 2 and
// HIWORD gives 1; bits above the low 32 are dropped by both.
#define LOWORD(l) ((WORD)(((ULONG_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((ULONG_PTR)(l)) >> 16) & 0xffff))
// The result is a number dressed as a pointer and must not be dereferenced: 101 becomes address
// 0x65. The WORD cast keeps 16 bits, so 65537 would turn into 1.
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))

// Window messages and commands
#define WM_CLOSE 0x0010
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define IDOK 1
#define IDCANCEL 2
#define BST_UNCHECKED 0
#define BST_CHECKED 1
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define GCL_HICON (-14)
// Same index as GCL_HICON, but the setters differ: SetClassLongA takes a 32-bit LONG, which cannot
// hold a 64-bit icon handle, while SetClassLongPtrA takes a LONG_PTR.
#define GCLP_HICON (-14)

// Message boxes
#define MB_OK 0x00000000L
#define MB_ICONERROR 0x00000010L
#define MB_ICONINFORMATION 0x00000040L

// Window stations
#define UOI_FLAGS 1
// A bit of dwFlags, to be tested with &, in the USEROBJECTFLAGS that GetUserObjectInformationA
// fills for UOI_FLAGS.
#define WSF_VISIBLE 0x0001
typedef struct tagUSEROBJECTFLAGS {
  BOOL fInherit;
  BOOL fReserved;
  DWORD dwFlags;
} USEROBJECTFLAGS, *PUSEROBJECTFLAGS;

// Local memory
#define LMEM_ZEROINIT 0x0040

// Synchronization objects
#define SYNCHRONIZE 0x00100000L
#define MUTEX_MODIFY_STATE 0x0001
// Already contains SYNCHRONIZE, needed to wait, READ_CONTROL and MUTEX_MODIFY_STATE. A caller
// asking for less must name the rights it uses.
#define MUTEX_ALL_ACCESS 0x001F0001
#define READ_CONTROL 0x00020000L
#define WAIT_OBJECT_0 0x00000000L
// The wait did succeed: the caller now owns the mutex and must release it. The former owner ended
// without releasing, so the guarded data may be half changed.
#define WAIT_ABANDONED 0x00000080L
#define WAIT_TIMEOUT 258L
// Shares its value with INFINITE, but this one is a result of WaitForSingleObject and the other a
// timeout passed to it.
#define WAIT_FAILED 0xFFFFFFFF
#define INFINITE 0xFFFFFFFF
typedef struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Files
#define GENERIC_READ 0x80000000L
#define FILE_SHARE_READ 0x00000001
#define OPEN_EXISTING 3
// CreateFileA reports failure with this all-ones value, not null, so a null test would miss it.
// CreateMutexExW is the opposite and returns null.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
typedef struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME;
// Volume serial number and both index halves together identify a file, which shows whether two
// handles reach the same file by different paths. Sizes are split too: nFileSizeHigh 1 with
// nFileSizeLow 0 is 4 GiB, and the high half must be widened to 64 bits before it is shifted by
// 32.
typedef struct BY_HANDLE_FILE_INFORMATION {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD dwVolumeSerialNumber;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD nNumberOfLinks;
  DWORD nFileIndexHigh;
  DWORD nFileIndexLow;
} BY_HANDLE_FILE_INFORMATION, *LPBY_HANDLE_FILE_INFORMATION;
typedef struct OVERLAPPED* LPOVERLAPPED;  // never given: the program reads synchronously

// Code pages
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001
// Makes a malformed sequence fail the conversion with ERROR_NO_UNICODE_TRANSLATION instead of
// being replaced silently.
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080
// Stops a character without an exact match from becoming a lookalike; it takes the default
// character instead, which usedDefault then reports. For CP_UTF8 both default-character arguments
// must be null.
#define WC_NO_BEST_FIT_CHARS 0x00000400
#define MAX_LEADBYTES 12
#define MAX_DEFAULTCHAR 2
typedef struct CPINFO {
  UINT MaxCharSize;
  BYTE DefaultChar[MAX_DEFAULTCHAR];
  // Pairs of inclusive first and last lead bytes, ended by two zero bytes; a single-byte code page
  // has only zeros here.
  BYTE LeadByte[MAX_LEADBYTES];
} CPINFO, *LPCPINFO;

// Error codes
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_FUNCTION 1L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_DUP_NAME 52L
#define ERROR_INVALID_PARAMETER 87L
// The expected outcome of a sizing call that passes too small a buffer, not a real failure.
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_INVALID_NAME 123L
// CreateMutexExW can set this while returning a valid handle, when the named mutex existed before.
// It must be read before another call changes the last error.
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_NOT_OWNER 288L
#define ERROR_DEPENDENT_SERVICES_RUNNING 1051L
#define ERROR_INVALID_SERVICE_CONTROL 1052L
#define ERROR_SERVICE_REQUEST_TIMEOUT 1053L
#define ERROR_SERVICE_NO_THREAD 1054L
#define ERROR_SERVICE_DATABASE_LOCKED 1055L
#define ERROR_SERVICE_ALREADY_RUNNING 1056L
#define ERROR_INVALID_SERVICE_ACCOUNT 1057L
#define ERROR_SERVICE_DISABLED 1058L
#define ERROR_CIRCULAR_DEPENDENCY 1059L
#define ERROR_SERVICE_DOES_NOT_EXIST 1060L
#define ERROR_SERVICE_CANNOT_ACCEPT_CTRL 1061L
#define ERROR_SERVICE_NOT_ACTIVE 1062L
#define ERROR_DATABASE_DOES_NOT_EXIST 1065L
#define ERROR_SERVICE_DEPENDENCY_FAIL 1068L
#define ERROR_SERVICE_LOGON_FAILED 1069L
#define ERROR_SERVICE_MARKED_FOR_DELETE 1072L
#define ERROR_SERVICE_EXISTS 1073L
#define ERROR_SERVICE_DEPENDENCY_DELETED 1075L
// Reports success with a restart pending, so a plain test for ERROR_SUCCESS would take it for a
// failure.
#define ERROR_SUCCESS_REBOOT_REQUIRED 3010L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L

// Service Control Manager
#define SC_MANAGER_ALL_ACCESS 0xF003F
#define SERVICE_ALL_ACCESS 0xF01FF
#define SERVICE_KERNEL_DRIVER 0x00000001
#define SERVICE_FILE_SYSTEM_DRIVER 0x00000002
// Service types are bits and may be combined, whereas the start types and states below are plain
// values to compare with ==.
#define SERVICE_WIN32_OWN_PROCESS 0x00000010
#define SERVICE_WIN32_SHARE_PROCESS 0x00000020
// Being zero, this is also what an unfilled, zeroed configuration would show as its start type.
#define SERVICE_BOOT_START 0x00000000
#define SERVICE_SYSTEM_START 0x00000001
#define SERVICE_AUTO_START 0x00000002
#define SERVICE_DEMAND_START 0x00000003
#define SERVICE_DISABLED 0x00000004
#define SERVICE_ERROR_NORMAL 0x00000001
#define SERVICE_CONTROL_STOP 0x00000001
#define SERVICE_STOPPED 0x00000001
#define SERVICE_START_PENDING 0x00000002
#define SERVICE_STOP_PENDING 0x00000003
#define SERVICE_RUNNING 0x00000004

typedef struct SERVICE_STATUS {
  DWORD dwServiceType;
  DWORD dwCurrentState;
  DWORD dwControlsAccepted;
  DWORD dwWin32ExitCode;
  DWORD dwServiceSpecificExitCode;
  DWORD dwCheckPoint;
  DWORD dwWaitHint;
} SERVICE_STATUS, *LPSERVICE_STATUS;

typedef struct QUERY_SERVICE_CONFIGA {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPSTR lpBinaryPathName;
  LPSTR lpLoadOrderGroup;
  DWORD dwTagId;
  LPSTR lpDependencies;
  LPSTR lpServiceStartName;
  LPSTR lpDisplayName;
} QUERY_SERVICE_CONFIGA, *LPQUERY_SERVICE_CONFIGA;

// The string members point into the same buffer, behind the structure. The buffer must therefore
// be larger than sizeof, and the strings live only until it is freed.
typedef struct QUERY_SERVICE_CONFIGW {
  DWORD dwServiceType;
  DWORD dwStartType;
  DWORD dwErrorControl;
  LPWSTR lpBinaryPathName;
  LPWSTR lpLoadOrderGroup;
  DWORD dwTagId;
  // A list of names, each ended by a null, with one more null after the last.
  LPWSTR lpDependencies;
  LPWSTR lpServiceStartName;
  LPWSTR lpDisplayName;
} QUERY_SERVICE_CONFIGW, *LPQUERY_SERVICE_CONFIGW;

// Process start-up
// The image's first bytes, where the linker's __ImageBase lies: the program takes its address.
typedef struct IMAGE_DOS_HEADER {
  WORD e_magic;
} IMAGE_DOS_HEADER;
#define SW_SHOWDEFAULT 10

typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// A placeholder signature: the pointer must be cast to the function's real type before the call.
typedef INT_PTR(WINAPI* FARPROC)(void);

// kernel32
DWORD WINAPI GetLastError(void);
void WINAPI SetLastError(DWORD code);
// A result equal to size means the path was cut; size counts WCHARs, not bytes.
DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
DWORD WINAPI GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR buffer, DWORD size, LPCSTR file);
BOOL WINAPI WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file);
// On success returns the length without the terminator; if the buffer is too small, the size
// needed with it. A result of at least size therefore means nothing usable was written.
DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
UINT WINAPI GetSystemWindowsDirectoryW(LPWSTR buffer, UINT size);
UINT WINAPI GetACP(void);
// With room 0 it only returns the units needed. A length of -1 takes text up to and including its
// terminator, so "ab" counts 3.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int room);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int units, LPSTR out, int room,
                               LPCSTR defaultChar, LPBOOL usedDefault);
BOOL WINAPI CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists);
HANDLE WINAPI CreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes, DWORD disposition,
                          DWORD flags, HANDLE templateFile);
// Success with zero bytes read marks the end of the file.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED overlapped);
BOOL WINAPI GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
// Applies to the calling thread only, and the value stored in oldValue has to be handed to
// Wow64RevertWow64FsRedirection on that same thread.
BOOL WINAPI Wow64DisableWow64FsRedirection(PVOID* oldValue);
BOOL WINAPI Wow64RevertWow64FsRedirection(PVOID oldValue);
HLOCAL WINAPI LocalAlloc(UINT flags, SIZE_T bytes);
HLOCAL WINAPI LocalFree(HLOCAL mem);
BOOL WINAPI GetCPInfo(UINT codePage, LPCPINFO info);
HMODULE WINAPI LoadLibraryA(LPCSTR fileName);
HANDLE WINAPI CreateMutexExW(LPSECURITY_ATTRIBUTES attributes, LPCWSTR name, DWORD flags, DWORD access);
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Only the owning thread may release; another one gets ERROR_NOT_OWNER. Each successful wait needs
// its own release.
BOOL WINAPI ReleaseMutex(HANDLE mutex);
BOOL WINAPI CloseHandle(HANDLE handle);
FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name);
BOOL WINAPI FreeLibrary(HMODULE module);
LPSTR WINAPI GetCommandLineA(void);
LPWSTR WINAPI GetCommandLineW(void);
// Ends the process on the platform; the stand-in records the code and returns.
void WINAPI ExitProcess(UINT code);
// The program's own, declared by the platform's header for the entry that calls it.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandTail, int show);
DWORD WINAPI GetCurrentProcessId(void);
BOOL WINAPI ProcessIdToSessionId(DWORD processId, DWORD* sessionId);
void WINAPI OutputDebugStringA(LPCSTR text);

// user32
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
// The result given here becomes the return value of DialogBoxParamA.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int size);
BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
DWORD WINAPI CharUpperBuffW(LPWSTR text, DWORD length);
HWND WINAPI GetDlgItem(HWND dialog, int id);
BOOL WINAPI EnableWindow(HWND window, BOOL enable);
BOOL WINAPI IsWindowVisible(HWND window);
BOOL WINAPI ShowWindow(HWND window, int show);
BOOL WINAPI CheckRadioButton(HWND dialog, int first, int last, int check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
DWORD WINAPI SetClassLongA(HWND window, int index, LONG value);
ULONG_PTR WINAPI SetClassLongPtrA(HWND window, int index, LONG_PTR value);
// Variadic, hence no WINAPI. It takes no buffer size and writes at most 1024 bytes, so the buffer
// must allow for that.
int wsprintfA(LPSTR buffer, LPCSTR format, ...);
HWINSTA WINAPI GetProcessWindowStation(void);
BOOL WINAPI GetUserObjectInformationA(HANDLE object, int index, PVOID info, DWORD length, LPDWORD needed);

// advapi32
SC_HANDLE WINAPI OpenSCManagerA(LPCSTR machine, LPCSTR database, DWORD access);
SC_HANDLE WINAPI CreateServiceA(SC_HANDLE manager, LPCSTR name, LPCSTR displayName, DWORD access, DWORD serviceType,
                                DWORD startType, DWORD errorControl, LPCSTR binaryPath, LPCSTR loadOrderGroup,
                                LPDWORD tagId, LPCSTR dependencies, LPCSTR startName, LPCSTR password);
SC_HANDLE WINAPI OpenServiceA(SC_HANDLE manager, LPCSTR name, DWORD access);
// Returns once the start is under way, often still in SERVICE_START_PENDING; QueryServiceStatus
// tells when it reaches SERVICE_RUNNING.
BOOL WINAPI StartServiceA(SC_HANDLE service, DWORD argc, LPCSTR* argv);
BOOL WINAPI ControlService(SC_HANDLE service, DWORD control, LPSERVICE_STATUS status);
// Only marks the service: it disappears after it has stopped and its open handles are closed.
// Until then, creating it again fails with ERROR_SERVICE_MARKED_FOR_DELETE.
BOOL WINAPI DeleteService(SC_HANDLE service);
BOOL WINAPI QueryServiceConfigW(SC_HANDLE service, LPQUERY_SERVICE_CONFIGW config, DWORD size, LPDWORD needed);
BOOL WINAPI QueryServiceStatus(SC_HANDLE service, LPSERVICE_STATUS status);
BOOL WINAPI CloseServiceHandle(SC_HANDLE handle);

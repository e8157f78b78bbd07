// The process entry. The program links no C runtime, so this does the little of its start-up
// that WinMain relies on, and ends the process with WinMain's value.
#include <windows.h>

#include "app/entry.h"

// The linker's symbol at the start of the executable's image, whose address is the instance
// handle; reading it costs no call.
extern "C" IMAGE_DOS_HEADER __ImageBase;

extern "C" void WinMainCRTStartup() {
  // The tail points into the process's own command line, which the program may read but not
  // write; WinMain takes it as LPSTR only by the platform's signature.
  LPSTR tail = const_cast<LPSTR>(CommandTail(GetCommandLineA()));
  // WinMain ignores the show state, so the start-up information that carries it is not read.
  ExitProcess(static_cast<UINT>(WinMain(reinterpret_cast<HINSTANCE>(&__ImageBase), NULL, tail, SW_SHOWDEFAULT)));
}

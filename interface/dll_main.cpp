// dll_main.cpp -- the handler of the system's load notifications.
//
// The run time's own start-up runs before it at process attach, and its
// shutdown after it at process detach. The library has nothing to set up or
// tear down, so every notification is accepted.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
  return TRUE;
}

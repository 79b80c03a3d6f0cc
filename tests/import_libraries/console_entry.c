/* console_entry.c -- the entry point of a console program linked without a C
 * run time's start-up code (lld-link /nodefaultlib): msvcrt.dll has set
 * itself up when it was loaded, so main can run at once, and exit flushes
 * what it printed. Declared here rather than taken from <stdlib.h>, whose
 * mingw-w64 version does not compile as MSVC code. */
int main(void);
__declspec(noreturn) void __cdecl exit(int status);

void mainCRTStartup(void) {
  exit(main());
}

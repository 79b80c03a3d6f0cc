// sanitizer_options.cpp -- the sanitized tool's exit statuses stay its own.
//
// Built into dtshost in the sanitized build only. LeakSanitizer's default,
// exit code 1 after a leak report, would replace the tool's own status (8 or
// 9, say) whenever memory is still held at exit, the library's own included.
// With exitcode 0 a leak report is printed and changes no status;
// abort_on_error makes every other error that AddressSanitizer or UBSan finds
// end the tool with SIGABRT, as before never with a status that the tool
// gives. Turning leak detection off instead would hide a real leak of the
// tool; a leak is still on standard error, which the tests read.
// ASAN_OPTIONS overrides these, as ever. The run time looks the function up
// by this reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" const char* __asan_default_options() {
  return "exitcode=0:abort_on_error=1";
}

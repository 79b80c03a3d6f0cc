// system_text.h -- the tool's text as the system takes it: UTF-8 inside,
// UTF-16 at the Windows API and on a console, the code page for the library.
//
// dtshost holds every path, option and message as UTF-8. On Windows the
// command line and the file APIs are UTF-16 (so that a folder named in any
// language works), a console is written in UTF-16, and a DateTimeString
// reaches the library as 8-bit text in the system's code page, as a host
// passes it. Elsewhere every function here passes the bytes through.
#pragma once

#include <string>
#include <string_view>

namespace host {

#if defined(_WIN32)
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view text);
// The system's message for `error` without the line break at its end, each
// insert filled with `insert` (or left as it stands for nullptr); empty when
// the system has none.
std::string SystemWords(unsigned long error, const wchar_t* insert);
#endif

// A DateTimeString argument, given as UTF-8, in the system's code page (the
// ANSI code page on Windows; unchanged elsewhere).
std::string SystemCodePageText(std::string_view utf8);

// The system's own words for the error of the last failed call: GetLastError
// on Windows, errno elsewhere; `error` is that number.
std::string SystemReason(unsigned long error);

// Writes UTF-8 text whose lines end in '\n' to standard error, as one
// write: UTF-16 on a Windows console, the bytes with CR LF line ends on a
// Windows file or pipe, the bytes elsewhere. Nothing is allocated, so that
// it serves for the message of a failed allocation.
void WriteStandardError(std::string_view text);

// Whether this process's standard error is a terminal (a console on
// Windows), where a line may be written over in place.
bool StandardErrorIsATerminal();

// From now on WriteStandardError hands its text to send(text) instead: a
// worker's messages, which travel on a channel of their own.
using StandardErrorSender = void (*)(std::string_view text);
void SendStandardErrorWith(StandardErrorSender send);

}  // namespace host

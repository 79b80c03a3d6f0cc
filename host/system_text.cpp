// system_text.cpp -- conversions between UTF-8, UTF-16 and the code page.
#include "system_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>

#include <cstring>
#endif

namespace host {

namespace {
// Set once, by a worker at its start.
// NOLINTNEXTLINE(cppcoreguidelines-avoid-non-const-global-variables)
StandardErrorSender standard_error_sender = nullptr;
}  // namespace

void SendStandardErrorWith(StandardErrorSender send) {
  standard_error_sender = send;
}

#if defined(_WIN32)

namespace {

// `wide` in the 8-bit code page `code_page`.
std::string NarrowFromWide(std::wstring_view wide, UINT code_page) {
  // The conversion call treats a length of 0 as an error, so empty text is answered here.
  if (wide.empty()) return {};
  // The first call, given no buffer, only measures. Because the length is passed explicitly, no
  // closing NUL is counted and `size` is exactly the length of the result.
  const int size = WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), static_cast<int>(wide.size()), text.data(), size,
                      nullptr, nullptr);
  return text;
}

}  // namespace

std::string Utf8FromWide(std::wstring_view wide) {
  return NarrowFromWide(wide, CP_UTF8);
}

std::wstring WideFromUtf8(std::string_view text) {
  if (text.empty()) return {};
  // With flags 0, malformed UTF-8 does not make the call fail; replacement characters stand in for
  // the bad bytes.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

std::string SystemCodePageText(std::string_view utf8) {
  // There is no direct conversion between two 8-bit encodings, so the text goes through UTF-16. A
  // character that the code page lacks becomes a substitute, so this step can lose text.
  return NarrowFromWide(WideFromUtf8(utf8), CP_ACP);
}

std::string SystemWords(unsigned long error, const wchar_t* insert) {
  // FormatMessage takes an array of as many inserts as a message may name.
  DWORD_PTR inserts[9];
  // Every slot gets the same pointer, so whichever of %1 to %9 a message names, it finds a valid
  // string.
  for (DWORD_PTR& each : inserts) each = reinterpret_cast<DWORD_PTR>(insert);
  wchar_t* text = nullptr;
  // With ALLOCATE_BUFFER the system stores the address of its own buffer in `text`, hence the cast
  // of a pointer to a pointer. That buffer must go back through LocalFree, after the words are
  // copied out.
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_ALLOCATE_BUFFER |
          (insert == nullptr ? FORMAT_MESSAGE_IGNORE_INSERTS : FORMAT_MESSAGE_ARGUMENT_ARRAY),
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0,
      insert == nullptr ? nullptr : reinterpret_cast<va_list*>(inserts));
  if (text == nullptr) return {};
  while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r')) --length;
  std::string words = Utf8FromWide(std::wstring_view(text, length));
  LocalFree(text);
  return words;
}

std::string SystemReason(unsigned long error) {
  std::string reason = SystemWords(error, nullptr);
  // A reason stands inside the tool's sentence: no closing space, period or line break.
  while (!reason.empty() && (reason.back() == ' ' || reason.back() == '.' ||
                             reason.back() == '\n' || reason.back() == '\r')) {
    reason.pop_back();
  }
  // A number without a message still gives a usable reason, such as "error 12345".
  return reason.empty() ? "error " + std::to_string(error) : reason;
}

void WriteStandardError(std::string_view text) {
  if (standard_error_sender != nullptr) {
    standard_error_sender(text);
    return;
  }
  auto* const handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    wchar_t wide[2048];
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         wide, static_cast<int>(std::size(wide)));
    WriteConsoleW(handle, wide, static_cast<DWORD>(size), &written, nullptr);
    return;
  }
  char bytes[4096];
  std::size_t used = 0;
  for (const char c : text) {
    if (used + 2 > sizeof bytes) break;
    if (c == '\n') bytes[used++] = '\r';
    bytes[used++] = c;
  }
  WriteFile(handle, bytes, static_cast<DWORD>(used), &written, nullptr);
}

bool StandardErrorIsATerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

#else

std::string SystemCodePageText(std::string_view utf8) {
  return std::string(utf8);
}

std::string SystemReason(unsigned long error) {
  return std::strerror(static_cast<int>(error));
}

void WriteStandardError(std::string_view text) {
  if (standard_error_sender != nullptr) {
    standard_error_sender(text);
    return;
  }
  while (!text.empty()) {
    const ssize_t written = ::write(2, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool StandardErrorIsATerminal() {
  return isatty(2) == 1;
}

#endif

}  // namespace host

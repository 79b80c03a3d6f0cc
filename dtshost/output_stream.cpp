// output_stream.cpp -- large checked writes to a file descriptor.
#include "output_stream.h"

#include <algorithm>
#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace dtshost {

namespace {

// Large enough that writing to a file costs a few system calls per megabyte.
constexpr std::size_t kBlockSize = 256 * 1024;

// One write of at most `size` bytes: the number written, or -1 with the
// system's error number in `error` (GetLastError on Windows, errno elsewhere).
#if defined(_WIN32)
long WriteSome(HANDLE handle, const char* data, std::size_t size, unsigned long* error) {
  // WriteFile, not the C library's _write, which has no words of its own
  // for a closed pipe; the system's error code keeps the system's reason.
  DWORD written = 0;
  if (WriteFile(handle, data, static_cast<DWORD>(size), &written, nullptr)) {
    return static_cast<long>(written);
  }
  *error = GetLastError();
  return -1;
}
#else
long WriteSome(int fd, const char* data, std::size_t size, unsigned long* error) {
  const long written = ::write(fd, data, size);
  if (written < 0) *error = static_cast<unsigned long>(errno);
  return written;
}
#endif

#if defined(_WIN32)
// A console takes UTF-16 through WriteConsoleW: the UTF-8 text up to its
// last whole character, at most kConsoleStep bytes of it, goes; the rest
// waits for the next write. Returns the bytes taken, or -1 with `error`
// set. Nothing is allocated, for a write after a fault.
long WriteToConsole(HANDLE console, const char* data, std::size_t size, unsigned long* error) {
  constexpr std::size_t kConsoleStep = 4096;
  std::size_t whole = std::min(size, kConsoleStep);
  // Back over an unfinished UTF-8 sequence at the end (at most 3 bytes).
  for (std::size_t back = 1; back <= 3 && back <= whole; ++back) {
    const auto byte = static_cast<unsigned char>(data[whole - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    const std::size_t needs = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    if (needs > back) whole -= back;
    break;
  }
  if (whole == 0) whole = std::min(size, kConsoleStep);  // not UTF-8: let the system replace it
  wchar_t wide[kConsoleStep];
  const int count =
      MultiByteToWideChar(CP_UTF8, 0, data, static_cast<int>(whole), wide, kConsoleStep);
  DWORD written = 0;
  if (!WriteConsoleW(console, wide, static_cast<DWORD>(count), &written, nullptr)) {
    *error = GetLastError();
    return -1;
  }
  return static_cast<long>(whole);
}
#endif

}  // namespace

OutputStream::OutputStream(int fd, FailureHandler on_failure)
    : on_failure_(on_failure), buffer_(kBlockSize) {
  // Each system's members, set in its branch.
  // NOLINTBEGIN(cppcoreguidelines-prefer-member-initializer)
#if defined(_WIN32)
  handle_ = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  DWORD mode = 0;
  console_ = GetConsoleMode(handle_, &mode) != 0;
#else
  fd_ = fd;
#endif
  // NOLINTEND(cppcoreguidelines-prefer-member-initializer)
}

OutputStream::OutputStream(BlockSender send, FailureHandler on_failure)
    : on_failure_(on_failure), send_(send), buffer_(kBlockSize) {
  // This system's member, set in its branch.
  // NOLINTBEGIN(cppcoreguidelines-prefer-member-initializer)
#if !defined(_WIN32)
  fd_ = -1;
#endif
  // NOLINTEND(cppcoreguidelines-prefer-member-initializer)
}

void OutputStream::WriteLines(std::string_view text) {
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos;) {
    Write(text.substr(0, end));
    EndLine();
    text.remove_prefix(end + 1);
  }
  Write(text);
}

void OutputStream::Flush() {
  if (send_ != nullptr) {
    if (used_ > 0) send_(buffer_.data(), used_);
    used_ = 0;
    return;
  }
  std::size_t done = 0;
  while (done < used_) {
    unsigned long error = 0;
#if defined(_WIN32)
    const long written = console_
                             ? WriteToConsole(handle_, buffer_.data() + done, used_ - done, &error)
                             : WriteSome(handle_, buffer_.data() + done, used_ - done, &error);
#else
    const long written = WriteSome(fd_, buffer_.data() + done, used_ - done, &error);
    if (written < 0 && error == EINTR) continue;
#endif
    if (written <= 0) {
      used_ = 0;
      if (!quiet_) on_failure_(written < 0 ? error : 0);
      return;
    }
    done += static_cast<std::size_t>(written);
  }
  used_ = 0;
}

void OutputStream::MakeRoom(std::size_t size) {
  Flush();
  if (size > buffer_.size()) buffer_.resize(size);
}

}  // namespace dtshost

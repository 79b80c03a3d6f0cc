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

namespace host {

namespace {

// Large enough that writing to a file costs a few system calls per megabyte.
constexpr std::size_t kBlockSize = 256 * 1024;

// One write of at most `size` bytes: the number written, or -1 with errno set.
long WriteSome(int fd, const char* data, std::size_t size) {
#if defined(_WIN32)
  // WriteFile, not the C library's _write, which tells a closed pipe from
  // other failures by no errno of its own.
  DWORD written = 0;
  if (WriteFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), data, static_cast<DWORD>(size),
                &written, nullptr)) {
    return static_cast<long>(written);
  }
  const DWORD code = GetLastError();
  const bool closed_pipe =
      code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE || code == ERROR_PIPE_NOT_CONNECTED;
  const bool full = code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL;
  errno = closed_pipe ? EPIPE : full ? ENOSPC : EIO;
  return -1;
#else
  return ::write(fd, data, size);
#endif
}

}  // namespace

OutputStream::OutputStream(int fd, FailureHandler on_failure)
    : fd_(fd), on_failure_(on_failure), buffer_(kBlockSize) {}

void OutputStream::Pad(std::size_t count) {
  if (count <= buffer_.size() - used_) {
    std::memset(buffer_.data() + used_, ' ', count);
    used_ += count;
    return;
  }
  while (count > 0) {
    if (used_ == buffer_.size()) Flush();
    const std::size_t step = std::min(count, buffer_.size() - used_);
    std::fill_n(buffer_.data() + used_, step, ' ');
    used_ += step;
    count -= step;
  }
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
  std::size_t done = 0;
  while (done < used_) {
    const long written = WriteSome(fd_, buffer_.data() + done, used_ - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      used_ = 0;
      on_failure_(written < 0 ? errno : EIO);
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

}  // namespace host

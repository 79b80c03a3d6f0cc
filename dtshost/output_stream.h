// output_stream.h -- standard output in large blocks, with every write checked.
//
// The C library's stream is unbuffered in places (under wine, to /dev/null),
// and it reports a failed write only to a caller that asks at the end. This
// stream collects the text in a buffer of its own, hands it to the system in
// large writes, and on the first failure calls the handler it was given,
// which reports the failure and ends the program. On a Windows console the
// UTF-8 text is shown in UTF-16, so that any language shows as it should.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

namespace dtshost {

class OutputStream {
 public:
  // Called with the system's error number when a write fails: GetLastError
  // on Windows, errno elsewhere; 0 when the system wrote nothing and said
  // nothing.
  using FailureHandler = void (*)(unsigned long error);

  // Writes to the file descriptor `fd` as it is given; the lines end with
  // kLineEnd, CR LF on Windows.
  OutputStream(int fd, FailureHandler on_failure);
  // Hands each block to send(bytes, size) instead: a worker's frames.
  using BlockSender = void (*)(const char* bytes, std::size_t size);
  OutputStream(BlockSender send, FailureHandler on_failure);
  ~OutputStream() = default;
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Write(std::string_view text) {
    if (text.size() > buffer_.size() - used_) MakeRoom(text.size());
    std::memcpy(buffer_.data() + used_, text.data(), text.size());
    used_ += text.size();
  }
  void EndLine() { Write(kLineEnd); }
  // Text whose lines end in '\n', written with this system's line ends.
  void WriteLines(std::string_view text);

  // Room for `size` more characters, which the caller writes at the address
  // returned and then commits with Commit(size written).
  char* Reserve(std::size_t size) {
    if (size > buffer_.size() - used_) MakeRoom(size);
    return buffer_.data() + used_;
  }
  void Commit(std::size_t size) { used_ += size; }

  // Hands everything written so far to the system.
  void Flush();

  // For a fault in the library, which ends the tool: from now on a write
  // that fails is not reported (what is left is dropped), so that the
  // stream makes only the calls that are safe in a fault handler: write
  // on Linux, WriteFile or WriteConsoleW on Windows, nothing allocated.
  void QuietAfterFault() { quiet_ = true; }

#if defined(_WIN32)
  static constexpr std::string_view kLineEnd = "\r\n";
#else
  static constexpr std::string_view kLineEnd = "\n";
#endif

 private:
  void MakeRoom(std::size_t size);

  FailureHandler on_failure_;
  BlockSender send_ = nullptr;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  bool quiet_ = false;
#if defined(_WIN32)
  void* handle_ = nullptr;  // the descriptor's system handle, taken once, for a fault handler too
  bool console_ = false;    // a Windows console, written in UTF-16
#else
  int fd_;
#endif
};

}  // namespace dtshost

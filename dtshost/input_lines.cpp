// input_lines.cpp -- read lines of any length in blocks, and check them before a call.
#include "input_lines.h"

#include <emmintrin.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dtshost {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// Room after a block's bytes, so that FeedOrNul reads whole 16-byte
// chunks up to the block's end.
constexpr std::size_t kScanRoom = 16;
constexpr std::size_t kKept = kLongestText + 1;

// One read of at most `size` bytes: the number read, 0 at the end of the
// input, or -1 with the system's error number in `error`.
long ReadSome(int fd, char* data, std::size_t size, unsigned long* error) {
#if defined(_WIN32)
  DWORD got = 0;
  if (ReadFile(reinterpret_cast<HANDLE>(_get_osfhandle(fd)), data, static_cast<DWORD>(size), &got,
               nullptr)) {
    return static_cast<long>(got);
  }
  *error = GetLastError();
  // A pipe whose writer has gone has simply ended.
  return *error == ERROR_BROKEN_PIPE ? 0 : -1;
#else
  for (;;) {
    const long got = ::read(fd, data, size);
    if (got >= 0) return got;
    if (errno != EINTR) {
      *error = static_cast<unsigned long>(errno);
      return -1;
    }
  }
#endif
}

// Whether reads from `fd` never wait: a file on disk.
bool NeverWaits(int fd) {
#if defined(_WIN32)
  return GetFileType(reinterpret_cast<HANDLE>(_get_osfhandle(fd))) == FILE_TYPE_DISK;
#else
  struct stat status;
  return fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
#endif
}

// Whether a read from a pipe or a terminal would wait for input now: no
// byte is waiting.
bool ReadWouldBlock(int fd) {
#if defined(_WIN32)
  auto* const handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (GetFileType(handle) != FILE_TYPE_PIPE) return true;
  // A pipe that cannot say what waits in it may wait.
  DWORD available = 0;
  return !PeekNamedPipe(handle, nullptr, 0, nullptr, &available, nullptr) || available == 0;
#else
  pollfd waiting = {fd, POLLIN, 0};
  return poll(&waiting, 1, 0) == 0;
#endif
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The first line feed or NUL in [start, end), or `end`: one pass over the
// line, 16 bytes at a time, where a memchr for each would take two. It
// reads whole chunks, up to 15 bytes past `end`, which lies within a
// block: the buffer has kScanRoom bytes after it. Bytes past `end` are not
// taken.
const char* FeedOrNul(const char* start, const char* end) {
  static_assert(kScanRoom >= 16);
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i nul = _mm_setzero_si128();
  for (const char* at = start; at < end; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const int found =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, feed), _mm_cmpeq_epi8(bytes, nul)));
    if (found != 0) return std::min(at + __builtin_ctz(static_cast<unsigned>(found)), end);
  }
  return end;
}

}  // namespace

InputText WholeText(std::string_view text) {
  return {text, text.size(), text.find('\0') != std::string_view::npos};
}

std::string UnreadableBecause(const InputText& text, const char* string_function) {
  if (Readable(text)) return {};
  if (text.holds_nul) return "it holds a NUL byte, which would end the DateTimeString early";
  const std::string length = "it is " + std::to_string(text.length) + " characters long; ";
  const std::string most = std::to_string(kLongestText) + " characters";
  if (string_function == nullptr)
    return length + "dtshost takes a DateTimeString of at most " + most;
  return length + string_function +
         " delivers the time part whole only for a DateTimeString of at most " + most;
}

LineReader::LineReader(int fd, BeforeWait before_wait, void* context)
    : fd_(fd),
      before_wait_(before_wait),
      context_(context),
      buffer_(kBlockSize + kScanRoom),
      never_waits_(NeverWaits(fd)) {
#if defined(_WIN32)
  // Lines are split here, not by the C library: a byte 26 would end a
  // text-mode input early.
  _setmode(fd, _O_BINARY);
#endif
  long_line_.reserve(kKept);
}

bool LineReader::Fill() {
  if (at_end_) return false;
  if (!never_waits_ && ReadWouldBlock(fd_)) before_wait_(context_);
  const long got = ReadSome(fd_, buffer_.data(), kBlockSize, &error_);
  if (got <= 0) {
    at_end_ = true;
    if (got == 0) error_ = 0;
    return false;
  }
  begin_ = 0;
  end_ = static_cast<std::size_t>(got);
  if (first_block_) {
    first_block_ = false;
    // A pipe may deliver the mark in pieces: read on while the input is
    // still a beginning of it. The end of the input or an error there
    // leaves it to the next read to find again.
    while (end_ < kByteOrderMark.size() &&
           kByteOrderMark.starts_with(std::string_view(buffer_.data(), end_))) {
      if (!never_waits_ && ReadWouldBlock(fd_)) before_wait_(context_);
      const long more = ReadSome(fd_, buffer_.data() + end_, kBlockSize - end_, &error_);
      if (more <= 0) break;
      end_ += static_cast<std::size_t>(more);
    }
    // A byte-order mark opens a file that an editor saved as UTF-8; it is
    // no part of the first DateTimeString.
    if (std::string_view(buffer_.data(), end_).substr(0, 3) == kByteOrderMark) {
      begin_ = kByteOrderMark.size();
      skipped_mark_ = true;
    }
  }
  return true;
}

void LineReader::Keep(const char* data, std::size_t size) {
  long_line_.append(data, std::min(size, kKept - std::min(kKept, long_line_.size())));
}

bool LineReader::Next(InputText* line) {
  // The common line: whole in the block read, ended by a line feed, with
  // no NUL.
  const char* const start = buffer_.data() + begin_;
  const char* const end = buffer_.data() + end_;
  const char* const stop = FeedOrNul(start, end);
  if (stop == end || *stop != '\n') return NextAnyLine(line);
  auto size = static_cast<std::size_t>(stop - start);
  begin_ += size + 1;
  // A carriage return before the line feed belongs to the line end.
  if (size > 0 && stop[-1] == '\r') --size;
  line->kept = std::string_view(start, std::min(size, kKept));
  line->length = size;
  line->holds_nul = false;
  return true;
}

bool LineReader::NextAnyLine(InputText* line) {
  *line = InputText{};
  long_line_.clear();
  bool spans = false;  // the line began in an earlier block
  char last = '\0';
  for (;;) {
    if (begin_ == end_ && !Fill()) {
      if (error_ != 0 || !spans) return false;
      line->kept = long_line_;  // the last line, without a line feed
      break;
    }
    const char* start = buffer_.data() + begin_;
    const char* const end = buffer_.data() + end_;
    const char* stop = FeedOrNul(start, end);
    if (stop != end && *stop == '\0') {
      line->holds_nul = true;
      stop = std::find(stop, end, '\n');
    }
    const char* feed = stop != end ? stop : nullptr;
    const auto size = static_cast<std::size_t>(stop - start);
    line->length += size;
    if (size > 0) last = start[size - 1];
    if (feed == nullptr) {
      Keep(start, size);
      begin_ = end_;
      spans = true;
      continue;
    }
    begin_ += size + 1;
    if (spans) {
      Keep(start, size);
      line->kept = long_line_;
    } else {
      line->kept = std::string_view(start, std::min(size, kKept));
    }
    break;
  }
  // A carriage return before the line feed belongs to the line end.
  if (last == '\r') {
    --line->length;
    if (line->kept.size() > line->length) line->kept.remove_suffix(1);
  }
  return true;
}

}  // namespace dtshost

// input_lines.h -- DateTimeStrings one per line, read in constant memory.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "dtsconv.h"

namespace dtshost {

// The longest text whose time part, from character 11 on, fits the String
// buffer whole: a longer one would come back cut from DTSToTimeString.
inline constexpr std::size_t kLongestText =
    DTSCONV_TIME_PART_START + DTSCONV_STRING_BUFFER_SIZE - 1;

// A line, or an argument, as the tool takes it: at most kLongestText + 1 of
// its characters are kept, which is enough to evaluate it or to say why not.
struct InputText {
  std::string_view kept;   // the text, or its beginning when it is longer
  std::size_t length = 0;  // the whole length
  bool holds_nul = false;
};

InputText WholeText(std::string_view text);

// Whether `text` can be passed to the library as a DateTimeString; when
// not, UnreadableBecause says why.
inline bool Readable(const InputText& text) {
  return !text.holds_nul && text.length <= kLongestText;
}

// The function whose String buffer sets kLongestText.
inline constexpr const char* kTimeStringFunction = "DTSToTimeString";

// Why `text` cannot be passed to the library as a DateTimeString (it holds
// a NUL byte, or it is longer than kLongestText), or the empty text when it
// can be. `string_function` names the String function evaluated, whose
// buffer a longer text would not fit; nullptr when none is, and the limit
// is then the tool's own.
std::string UnreadableBecause(const InputText& text,
                              const char* string_function = kTimeStringFunction);

// Reads lines from a file descriptor in large blocks; a UTF-8 byte-order
// mark at the very start is skipped. A line ends at a line
// feed, or at the end of the input; a carriage return before the line feed
// is dropped, NUL bytes are kept.
class LineReader {
 public:
  // Called before a read that would wait for more input, so that what was
  // printed so far can be seen while the input pauses; never for a file.
  using BeforeWait = void (*)(void* context);

  LineReader(int fd, BeforeWait before_wait, void* context);

  // The next line, valid until the next call. False at the end of the
  // input, or when it cannot be read (then error() is the system's error
  // number: GetLastError on Windows, errno elsewhere).
  bool Next(InputText* line);
  unsigned long error() const { return error_; }
  // Whether the input opened with a UTF-8 byte-order mark, which was skipped.
  bool skipped_byte_order_mark() const { return skipped_mark_; }

 private:
  // Next for any line: one that holds a NUL, or that reaches past the
  // block read so far.
  bool NextAnyLine(InputText* line);
  bool Fill();
  void Keep(const char* data, std::size_t size);

  int fd_;
  BeforeWait before_wait_;
  void* context_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0, end_ = 0;
  bool at_end_ = false;
  bool never_waits_ = false;  // a file on disk: no read of it waits
  bool first_block_ = true;
  bool skipped_mark_ = false;
  unsigned long error_ = 0;
  std::string long_line_;  // the kept part of a line that spans two blocks
};

}  // namespace dtshost

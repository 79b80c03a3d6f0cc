// worker_channel.h -- the frames that a worker sends the tool on a channel of its own.
//
// A worker's reports never travel on its standard output or standard
// error, which the library shares: they go on a pipe that the worker
// inherits and keeps from the library's children. Each report is a frame:
// its kind (one byte), the length of its payload (four bytes, least
// significant first) and the payload. One reader, FrameReader, takes them
// apart in the tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dtshost {

enum FrameKind : char {
  kFrameLoaded = '@',   // the library loaded: its full path
  kFrameRunning = '>',  // the export that runs from now on
  kFrameResult = '=',   // a check's result: "pass" or "FAIL WHY"
  kFrameRaised = '!',   // what ended the worker: "a C++ exception", an exception's code
  kFrameOutput = 'O',   // bytes for the tool's standard output
  kFrameMessage = 'E',  // one of the tool's own messages, a line without its line break
  kFrameFault = 'F',    // the fault reporter's message: the library faulted or broke a rule
  kFrameClosing = '#',  // the worker's last word: its exit status, after the library is unloaded
  kFrameColumns = 'C',  // evaluation's table: its format, then each column's alignment and title
  kFrameRows = 'B',  // take the rows in the ring: "n" now, "r" and answer, "f" and flush and answer
  kFrameProgress = '%',  // how far --compare's walk has got: "COMPARED TOTAL"
};

inline constexpr std::size_t kFrameHeaderSize = 5;

// Writes a frame's header for a payload of `size` bytes into `header`.
inline void PutFrameHeader(char kind, std::size_t size, char* header) {
  header[0] = kind;
  for (int i = 0; i < 4; ++i) header[1 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
}

// Takes frames apart as the bytes come, whatever their cuts.
struct FrameReader {
  std::string pending;

  // Hands each whole frame that `bytes` completes to on_frame(context, kind, payload).
  template <typename OnFrame>
  void Feed(std::string_view bytes, OnFrame on_frame) {
    pending.append(bytes);
    std::size_t at = 0;
    while (pending.size() - at >= kFrameHeaderSize) {
      std::size_t size = 0;
      for (int i = 0; i < 4; ++i) {
        size |= static_cast<std::size_t>(static_cast<unsigned char>(pending[at + 1 + i]))
                << (8 * i);
      }
      if (pending.size() - at - kFrameHeaderSize < size) break;
      on_frame(pending[at], std::string_view(pending).substr(at + kFrameHeaderSize, size));
      at += kFrameHeaderSize + size;
    }
    pending.erase(0, at);
  }
};

// In the worker: sends one frame on the channel, in one piece where the
// system allows. Only system calls, nothing allocated: a fault handler
// may send one.
void SendFrame(char kind, const char* payload, std::size_t size);
inline void SendFrame(char kind, std::string_view payload) {
  SendFrame(kind, payload.data(), payload.size());
}

// In the worker: `text`'s lines, each a kFrameMessage frame, for
// WriteStandardError (SendStandardErrorWith).
void SendMessageLines(std::string_view text);

}  // namespace dtshost

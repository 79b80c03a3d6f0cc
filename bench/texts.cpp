// texts.cpp -- the benchmark's texts, from a fixed-seed generator.
#include "texts.h"

#include <cstdint>
#include <cstdio>

namespace bench {

std::vector<std::string> VariedTexts() {
  std::uint32_t state = 20000101;  // a fixed seed: the same texts on every run
  auto next = [&state](std::uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  std::vector<std::string> texts;
  texts.reserve(kTextCount);
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const unsigned year = 1000 + next(2000);
    const unsigned month = 1 + next(12);
    const unsigned day = 1 + next(28);  // a date the calendar has, in every month
    const unsigned hours = next(24), minutes = next(60), seconds = next(60), hundredths = next(100);
    char text[32];
    std::snprintf(text, sizeof text, "%04u/%02u/%02u %02u:%02u:%02u.%02u", year, month, day, hours,
                  minutes, seconds, hundredths);
    texts.emplace_back(text);
  }
  return texts;
}

std::vector<host::CallRecords> LaidOutCalls(const std::vector<std::string>& texts,
                                            host::ResultKind kind) {
  std::vector<host::CallRecords> calls(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) host::LayOut(calls[i], texts[i].c_str(), kind);
  return calls;
}

}  // namespace bench

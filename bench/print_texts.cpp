// print_texts.cpp -- the benchmark's varied texts as a column for dtshost.
//
// print_texts LINES: writes LINES DateTimeStrings, one per line, cycling
// through the benchmark's texts, so that dtshost is timed on the same inputs
// as the entry points.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "texts.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: print_texts LINES\n");
    return 2;
  }
  const unsigned long lines = std::strtoul(argv[1], nullptr, 10);
  const std::vector<std::string> texts = bench::VariedTexts();
  std::string block;
  for (const std::string& text : texts) block += text + '\n';
  for (unsigned long i = 0; i < lines / texts.size(); ++i) {
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
  }
  for (unsigned long i = 0; i < lines % texts.size(); ++i) std::printf("%s\n", texts[i].c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

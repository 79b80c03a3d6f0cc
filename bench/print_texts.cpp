// print_texts.cpp -- the benchmark's varied texts as a column for dtshost.
//
// print_texts LINES [mixed]: writes LINES DateTimeStrings, one per line,
// cycling through the benchmark's texts, so that dtshost is timed on the
// same inputs as the entry points. With "mixed", one line in four is made
// invalid in one of four ways, as a real column holds some: a month 13, a
// text cut after its minutes, '-' for the date's separators, and a space
// before the text (a cell that CSV quotes).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "texts.h"

namespace {

// The text of line `line`, made invalid when `mixed` and the line is one in four.
std::string LineText(const std::string& text, unsigned long line, bool mixed) {
  if (!mixed || line % 4 != 3) return text;
  switch (line / 4 % 4) {
    case 0:
      return text.substr(0, 5) + "13" + text.substr(7);
    case 1:
      return text.substr(0, 16);
    case 2:
      return text.substr(0, 4) + '-' + text.substr(5, 2) + '-' + text.substr(8);
    default:
      return ' ' + text;
  }
}

static_assert(bench::kTextCount % 16 == 0, "each block of texts mixes the same way");

}  // namespace

int main(int argc, char** argv) {
  const bool mixed = argc == 3 && std::strcmp(argv[2], "mixed") == 0;
  if (argc != 2 && !mixed) {
    std::fprintf(stderr, "usage: print_texts LINES [mixed]\n");
    return 2;
  }
  const unsigned long lines = std::strtoul(argv[1], nullptr, 10);
  const std::vector<std::string> texts = bench::VariedTexts();
  // One block of the texts, written again and again.
  std::string block;
  for (std::size_t i = 0; i < texts.size(); ++i) block += LineText(texts[i], i, mixed) + '\n';
  for (unsigned long i = 0; i < lines / texts.size(); ++i) {
    if (std::fwrite(block.data(), 1, block.size(), stdout) != block.size()) return 1;
  }
  for (unsigned long i = 0; i < lines % texts.size(); ++i) {
    std::printf("%s\n", LineText(texts[i], i, mixed).c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

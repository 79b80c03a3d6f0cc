// scanner_test.cpp -- the scanner and the decimal conversion beside glibc's own.
//
// In the C locale glibc's sscanf and strtol use exactly the fixed classes:
// white space is bytes 9 to 13 and 32, bytes 128 to 255 are in no class. So
// on generated texts our scanner must fill the same fields with the same
// characters, and stop where sscanf stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decimal.h"
#include "scan_pattern.h"

namespace {

using namespace dtsconv;

// Bytes that matter to the rules: digits, signs, separators, every white
// space byte, a letter, and bytes above 127 (0xA0 is white space in some
// code pages, but not here).
const char kAlphabet[] = "0159+-:./ \t\n\v\f\ra\x80\xA0\xFF";
constexpr std::size_t kAlphabetSize = sizeof kAlphabet - 1;

std::uint32_t NextRandom(std::uint32_t& state) {  // xorshift32: same texts on every run
  state ^= state << 13;
  state ^= state >> 17;
  state ^= state << 5;
  return state;
}

// Every text up to three characters over the alphabet, then random texts
// up to 24 characters.
std::vector<std::string> GeneratedTexts() {
  std::vector<std::string> texts = {""};
  for (std::size_t from = 0, length = 1; length <= 3; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i)
      for (std::size_t c = 0; c < kAlphabetSize; ++c) texts.push_back(texts[i] + kAlphabet[c]);
    from = to;
  }
  std::uint32_t state = 2463534242u;
  for (int n = 0; n < 200000; ++n) {
    std::string text(NextRandom(state) % 25, ' ');
    for (char& c : text) c = kAlphabet[NextRandom(state) % kAlphabetSize];
    texts.push_back(text);
  }
  // Well-formed texts with one byte changed.
  for (const char* base : {"2000/01/01", "12:34:56.78"}) {
    for (std::size_t at = 0; base[at] != '\0'; ++at) {
      for (std::size_t c = 0; c < kAlphabetSize; ++c) {
        std::string text = base;
        text[at] = kAlphabet[c];
        texts.push_back(text);
      }
    }
  }
  return texts;
}

constexpr char kUnfilled[] = "\x01unfilled";

template <ScanPatternText Pattern>
void CompareWithSscanf(const char* pattern) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const std::size_t count = std::count(pattern, pattern + std::strlen(pattern), '%');
  for (const std::string& text : GeneratedTexts()) {
    char theirs[4][16];
    for (auto& field : theirs) std::strcpy(field, kUnfilled);
    std::sscanf(text.c_str(), pattern, theirs[0], theirs[1], theirs[2], theirs[3]);
    ScanField ours[4];
    ScanPattern<Pattern>(text.c_str(), ours);
    for (std::size_t f = 0; f < count; ++f) {
      const bool unfilled = std::strcmp(theirs[f], kUnfilled) == 0;
      ASSERT_STREQ(ours[f].text, unfilled ? "" : theirs[f])
          << "field " << f << " of \"" << text << "\" under " << pattern;
    }
  }
}

TEST(Scanner, TimePatternMatchesSscanf) {
  CompareWithSscanf<"%2s:%2s:%2s.%2s">("%2s:%2s:%2s.%2s");
}

TEST(Scanner, DatePatternMatchesSscanf) {
  CompareWithSscanf<"%4s/%2s/%2s">("%4s/%2s/%2s");
}

// A stopped scan leaves the later fields exactly as they were.
TEST(Scanner, StoppedScanLeavesLaterFieldsAlone) {
  ScanField fields[4];
  for (ScanField& field : fields) std::strcpy(field.text, "old");
  ScanPattern<"%2s:%2s:%2s.%2s">("1:23", fields);
  EXPECT_STREQ(fields[0].text, "1:");
  EXPECT_STREQ(fields[1].text, "old");
  EXPECT_STREQ(fields[3].text, "old");
}

// Every field of up to four characters over digits, signs, white space,
// separators, a letter and high bytes.
TEST(DecimalConversion, MatchesStrtolOnShortFields) {
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  const char alphabet[] = "0123456789+- \t\r\x0B:a\xA0\xFF";
  const std::size_t size = sizeof alphabet - 1;
  std::size_t checked = 0;
  char field[5];
  for (std::size_t length = 0; length <= 4; ++length) {
    std::size_t total = 1;
    for (std::size_t i = 0; i < length; ++i) total *= size;
    for (std::size_t n = 0; n < total; ++n) {
      std::size_t digits = n;
      for (std::size_t i = 0; i < length; ++i, digits /= size) field[i] = alphabet[digits % size];
      field[length] = '\0';
      ASSERT_EQ(DecimalToInt(field), static_cast<std::int32_t>(std::strtol(field, nullptr, 10)))
          << "\"" << field << "\"";
      ++checked;
    }
  }
  EXPECT_GT(checked, 100000u);
}

}  // namespace

// input_lines.cpp -- read lines of any length and check them before a call.
#include "host/input_lines.h"

namespace host {

// Reads lines byte by byte and names the reason, if there is one, why a text cannot be evaluated.
bool ReadLine(std::FILE* in, std::string* line) {
  line->clear();
  int c;
  while ((c = std::getc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  // A last line without a line feed still counts: "a\nb" gives "a", then "b", then false.
  if (c == EOF && line->empty()) return false;
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

std::string UnreadableBecause(const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    return "it holds a NUL byte, which would end the DateTimeString early";
  }
  if (text.size() > kLongestText) {
    return "it is " + std::to_string(text.size()) + " characters long; DTSToTimeString can " +
           "deliver the time part of at most " + std::to_string(kLongestText) + " whole";
  }
  return {};
}

}  // namespace host

// escaped_text.h -- a text with every byte outside printable ASCII as \xNN, for a message.
#pragma once

#include <string>
#include <string_view>

namespace host {

// `text` with each byte below 32 or above 126 written as \x and two
// upper-case hexadecimal digits, so that a line shows every byte of the
// text and upsets no terminal: "1900\t\xFF" gives 1900\x09\xFF.
std::string Escaped(std::string_view text);

}  // namespace host

// character_classes.h -- the fixed character classes of the scanner.
//
// These never follow a locale or code page: in a host's process the C
// library's classes follow the host's locale (byte 0xA0 is white space in
// common Windows code pages), and a DateTimeString must split the same way
// everywhere. Bytes 128 to 255 belong to no class.
#pragma once

namespace dtsconv {

constexpr bool IsWhiteSpace(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  return byte == ' ' || (byte >= '\t' && byte <= '\r');  // 32, or 9 to 13
}

constexpr bool IsDecimalDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace dtsconv

// entry_records_fuzzer.cpp -- the entry points through records whose other
// bytes come from the input, so that no byte the library must not read or
// write can change its result or be changed by it.
//
// Input: one byte of flags (bit 0: the block has no first parameter; bit 1:
// the parameter's text address is 0), the 30 bytes of the CallBlock, the 16
// of the ParamEntry, then the text, optionally followed by its NUL and one
// byte that says where the text stands before the end of a page
// (PlacedText). A short input leaves the missing record bytes 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "entry_checks.h"
#include "fuzz_text.h"

namespace {

constexpr std::size_t kHeaderBytes = 1 + kCallBlockBytes + kParamEntryBytes;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  DayTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t header[kHeaderBytes] = {};
  std::memcpy(header, data, std::min(size, kHeaderBytes));
  FuzzParameter parameter = FuzzParameter::Text;
  if ((header[0] & 2) != 0) parameter = FuzzParameter::NoText;
  if ((header[0] & 1) != 0) parameter = FuzzParameter::Missing;
  const std::uint8_t* block_bytes = header + 1;
  const std::uint8_t* entry_bytes = block_bytes + kCallBlockBytes;
  const std::size_t text_offset = std::min(size, kHeaderBytes);
  const PlacedText text(data + text_offset, size - text_offset);
  CheckAllEntryPoints(text.text(), block_bytes, entry_bytes, parameter);
  std::uint32_t second;
  std::memcpy(&second, block_bytes + kErrorBlockBytes, sizeof second);
  CheckErrorRecovery(block_bytes, second);
  return 0;
}

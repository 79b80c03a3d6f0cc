// catalogue_test.cpp -- the catalogue's bytes, the lifecycle exports and the error texts.
#include <cstring>
#include <string>
#include <vector>

#include "catalogue_reader.h"
#include "entry_points.h"
#include "expected_catalogue.h"
#include "library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#include <fstream>
#endif

namespace {

using Getter = decltype(&UFGetFunctionDefStrings);

// Reads the four bytes at `offset` as an address, since the tables hold their pointers as 32-bit
// words. The widening adds zero bits, so a zero word becomes nullptr, which the loops below take
// as the end of a table.
const void* Pointer(const void* record, std::size_t offset) {
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(host::ReadU32(record, offset)));
}

// Follows a getter's six-byte descriptor: a 16-bit size, then at offset 2 the 32-bit address of
// the table. That address is not on a four-byte boundary, hence the read by offset and not through
// a struct.
const void* TableOf(const char* getter) {
  const auto* descriptor = reinterpret_cast<const unsigned char*>(Export<Getter>(getter)());
  EXPECT_NE(descriptor, nullptr) << getter;
  EXPECT_EQ(descriptor[0], 6) << getter;  // its own size, 6, little-endian
  EXPECT_EQ(descriptor[1], 0) << getter;
  return Pointer(descriptor, 2);
}

// Walks an array of 4-byte text addresses up to the zero word that closes it; the third text's
// address, for instance, is at offset 8. An empty list gives an empty vector.
std::vector<std::string> TextList(const char* getter) {
  const void* list = TableOf(getter);
  std::vector<std::string> texts;
  for (std::size_t i = 0; Pointer(list, 4 * i) != nullptr; ++i)
    texts.emplace_back(static_cast<const char*>(Pointer(list, 4 * i)));
  return texts;
}

// Whether the memory at `address` is mapped for reading but not writing.
bool IsReadOnly(const void* address) {
#if defined(_WIN32)
  MEMORY_BASIC_INFORMATION info;
  // VirtualQuery returns the number of bytes it filled in, so any other count means that `info`
  // can't be relied on.
  if (VirtualQuery(address, &info, sizeof info) != sizeof info) return false;
  // An exact match: readable pages that are also executable or copy-on-write have other protection
  // values and give false.
  return info.Protect == PAGE_READONLY;
#else
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long from = 0, to = 0;
    // Room for the four permission characters, such as "r--p", and the closing zero; %4s keeps
    // sscanf within it.
    char permissions[5] = {};
    if (std::sscanf(line.c_str(), "%lx-%lx %4s", &from, &to, permissions) != 3) continue;
    // The end address of a mapping is exclusive. "r--p" passes and "rw-p" does not; the execute
    // flag is not looked at.
    if (at >= from && at < to) return permissions[0] == 'r' && permissions[1] == '-';
  }
  return false;
#endif
}

// Nothing the catalogue gives can be changed, by the library or the host.
TEST(Catalogue, TablesAndTextsAreReadOnly) {
  for (const char* getter :
       {"UFGetFunctionDefStrings", "UFGetFunctionTemplates", "UFGetFunctionExamples"}) {
    const void* descriptor = Export<Getter>(getter)();
    const void* table = Pointer(descriptor, 2);
    EXPECT_TRUE(IsReadOnly(descriptor)) << getter;
    EXPECT_TRUE(IsReadOnly(table)) << getter;
    // The first word of each table is a text address, in the definitions too, where an entry
    // begins with its signature.
    EXPECT_TRUE(IsReadOnly(Pointer(table, 0))) << getter << " first text";
  }
  // The error number is the 16-bit value at offset 2, here 6, little-endian.
  unsigned char error_block[4] = {0, 0, 6, 0};
  EXPECT_TRUE(IsReadOnly(
      LIBRARY_EXPORT(UFErrorRecovery)(reinterpret_cast<const ErrorBlock*>(error_block), 0)));
  EXPECT_FALSE(IsReadOnly(error_block)) << "the probe must tell writable memory apart";
}

// An entry is three 32-bit words: signature address, entry point address and a reserved zero.
// Entry 1 thus starts at offset 12, with its entry point at 16.
TEST(Catalogue, DefinitionsNameTheThreeFunctionsAndTheirEntryPoints) {
  const void* table = TableOf("UFGetFunctionDefStrings");
  const auto& expected = host::kExpectedCatalogue;
  std::size_t count = 0;
  for (; Pointer(table, 12 * count) != nullptr; ++count) {
    // Must stop the test, not just record a failure: without the closing entry the loop would go
    // on to index `expected` past the three definitions.
    ASSERT_LT(count, 3u) << "more than three definitions";
    EXPECT_STREQ(static_cast<const char*>(Pointer(table, 12 * count)), expected[count].signature);
    EXPECT_EQ(Pointer(table, 12 * count + 4), Library().Find(expected[count].entry_point));
    EXPECT_EQ(host::ReadU32(table, 12 * count + 8), 0u) << "reserved word";
  }
  EXPECT_EQ(count, 3u);
  // The loop ended on a zero first word; these check the other two, at offsets 40 and 44 when
  // there are three definitions.
  EXPECT_EQ(host::ReadU32(table, 12 * count + 4), 0u);  // the closing entry is all 0
  EXPECT_EQ(host::ReadU32(table, 12 * count + 8), 0u);
}

TEST(Catalogue, TemplatesAndExamples) {
  std::vector<std::string> templates, examples;
  for (const host::ExpectedFunction& function : host::kExpectedCatalogue) {
    templates.emplace_back(function.template_text);
    examples.emplace_back(function.example);
  }
  // Comparing whole vectors also checks the number of texts and their order.
  EXPECT_EQ(TextList("UFGetFunctionTemplates"), templates);
  EXPECT_EQ(TextList("UFGetFunctionExamples"), examples);
}

// The host stand-in reads the same catalogue and evaluates through it.
TEST(Catalogue, HostEvaluatesThroughTheDefinitions) {
  std::vector<host::CatalogueFunction> functions;
  std::string error;
  ASSERT_TRUE(host::ReadCatalogue(Library(), &functions, &error)) << error;
  ASSERT_EQ(functions.size(), 3u);
  // In catalogue order: day number, time string, hundredths of a second. The last is 12 * 360000 +
  // 34 * 6000 + 56 * 100 + 78 = 4529678.
  const char* results[] = {"2451544", "12:34:56.78", "4529678"};
  for (std::size_t i = 0; i < functions.size(); ++i) {
    const host::CallResult result =
        host::Call(functions[i].entry, functions[i].kind, "2000/01/01 12:34:56.78");
    EXPECT_EQ(result.status, DTSCONV_NO_ERROR);
    EXPECT_EQ(host::Show(result, functions[i].kind), results[i]) << functions[i].name;
  }
}

std::vector<std::string> EveryResult() {
  std::vector<std::string> shown;
  for (const char* text : {"2000/01/01 12:34:56.78", "1582/10/04 23:59:59.99", "2000/02/30 1:2"}) {
    for (const host::EntryPoint& entry : host::kEntryPoints) {
      shown.push_back(
          host::Show(host::Call(EntryPointNamed(entry.name), entry.kind, text), entry.kind));
    }
  }
  return shown;
}

// Each call answers alike whenever it comes: before start-up, inside and
// outside a job, after shut-down.
TEST(Lifecycle, NoCallDependsOnAnother) {
  // Compares the descriptors' addresses, so a getter that built a new one for each call would
  // fail.
  const auto descriptors = [] {
    return std::vector<const void*>{Export<Getter>("UFGetFunctionDefStrings")(),
                                    Export<Getter>("UFGetFunctionTemplates")(),
                                    Export<Getter>("UFGetFunctionExamples")()};
  };
  const std::vector<const void*> before = descriptors();
  const std::vector<std::string> results_before = EveryResult();
  EXPECT_EQ(LIBRARY_EXPORT(UFGetVersion)(), DTSCONV_INTERFACE_VERSION);

  EXPECT_EQ(LIBRARY_EXPORT(UFInitialize)(), 0);
  LIBRARY_EXPORT(UFStartJob)(1);
  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(EveryResult(), results_before);
  LIBRARY_EXPORT(UFEndJob)(1);
  EXPECT_EQ(LIBRARY_EXPORT(UFTerminate)(), 0);

  EXPECT_EQ(descriptors(), before);
  EXPECT_EQ(EveryResult(), results_before);
  EXPECT_EQ(LIBRARY_EXPORT(UFGetVersion)(), DTSCONV_INTERFACE_VERSION);
  // The second start-up has no shut-down before it, and one shut-down follows both: the calls need
  // not be paired.
  EXPECT_EQ(LIBRARY_EXPORT(UFInitialize)(), 0);  // and again, in any order
  EXPECT_EQ(LIBRARY_EXPORT(UFInitialize)(), 0);
  EXPECT_EQ(LIBRARY_EXPORT(UFTerminate)(), 0);
}

// Fills the bytes around the number with `other_bytes`, so that a text chosen from anything but
// the number at offset 2 would change with the fill.
std::string Message(std::uint16_t number, unsigned char other_bytes, std::uint32_t second) {
  unsigned char block[16];
  std::memset(block, other_bytes, sizeof block);
  std::memcpy(block + 2, &number, sizeof number);
  return LIBRARY_EXPORT(UFErrorRecovery)(reinterpret_cast<const ErrorBlock*>(block), second);
}

TEST(ErrorRecovery, GivesATextForEveryNumber) {
  for (unsigned char fill : {0x00, 0xFF, 0x5A}) {
    for (std::uint32_t second : {0u, 1u, 0xFFFFFFFFu}) {
      EXPECT_EQ(Message(0, fill, second), host::kNoErrorText);
      EXPECT_EQ(Message(6, fill, second), host::kParameterMissingText);
      for (std::uint16_t number : {1, 2, 5, 7, 8, 255, 256, 0x0600, 65535})
        EXPECT_EQ(Message(number, fill, second), host::kUnknownErrorText) << number;
    }
  }
  EXPECT_STREQ(LIBRARY_EXPORT(UFErrorRecovery)(nullptr, 0), host::kUnknownErrorText);
  // The text the host shows for the status an entry point really returns.
  host::CallRecords no_parameter;
  const std::int32_t status = EntryPointNamed("DTSToD")(host::AsCallBlock(no_parameter.block));
  EXPECT_EQ(status, DTSCONV_PARAMETER_MISSING);
  EXPECT_EQ(host::ErrorText(Library(), status), host::kParameterMissingText);
}

}  // namespace

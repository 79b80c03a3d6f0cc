// catalogue_reader.cpp -- walk the definitions table and the two text lists.
#include "catalogue_reader.h"

#include <cstring>
#include <tuple>

#include "fault_guard.h"

namespace host {

namespace {

// Turns the tables that a loaded library returns from its catalogue exports into CatalogueFunction
// records, and fetches its text for an error status. ReadCatalogue calls all three getters first,
// then copies the template and example lists, and last walks the definitions, joining the three by
// position. Addresses and texts come from the library, so lengths and entry counts are bounded,
// and the export concerned stays named through RunningExport while its data is read. Each return
// from ReadCatalogue clears that name.
const void* AddressAt(const void* record, std::size_t offset) {
  // Records hold addresses as 32-bit values. A stored 0 comes out as nullptr, which the callers
  // test as the end of a list or table.
  return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(ReadU32(record, offset)));
}

// What the tool reads of a catalogue at most, so that a catalogue of any
// size or shape gives a failure and never a huge allocation.
constexpr std::size_t kMostFunctions = 64;
constexpr std::size_t kLongestCatalogueText = 1024;

// `text`, when it ends within kLongestCatalogueText bytes.
bool ReadText(const char* text, std::string* copy) {
  // Looking one byte past the limit tells a text of exactly 1024 bytes, which is accepted, from a
  // longer one, which gives 1025. Without the + 1 a longer text would be cut short silently.
  const std::size_t length = strnlen(text, kLongestCatalogueText + 1);
  if (length > kLongestCatalogueText) return false;
  copy->assign(text, length);
  return true;
}

// The texts of a list of 32-bit addresses closed by a 0 address; false
// with `error` set when it is too long or holds a text too long.
bool ReadTextList(const void* list, const char* getter, std::vector<std::string>* texts,
                  std::string* error) {
  for (std::size_t i = 0;; ++i) {
    const auto* text = static_cast<const char*>(AddressAt(list, i * sizeof(std::uint32_t)));
    if (text == nullptr) return true;
    // Tested after the closing 0, so 64 entries followed by a 0 pass and only a 65th text fails.
    if (i == kMostFunctions) {
      *error = std::string("the list that ") + getter + " gives is not closed within " +
               std::to_string(kMostFunctions) + " entries";
      return false;
    }
    texts->emplace_back();
    if (!ReadText(text, &texts->back())) {
      *error = std::string("entry ") + std::to_string(i + 1) + " of " + getter +
               " is longer than " + std::to_string(kLongestCatalogueText) + " bytes";
      return false;
    }
  }
}

// The export stays named while the tool reads its table, so that a fault
// in a bad address that it gave names it.
const void* TableFrom(const LoadedLibrary& library, const char* getter_name) {
  const void* getter = library.Find(getter_name);
  RunningExport(getter_name);
  if (getter == nullptr) return nullptr;
  return DescribedTable(reinterpret_cast<const void*>(CallExport(getter, nullptr, 0)));
}

}  // namespace

const void* DescribedTable(const void* descriptor) {
  if (descriptor == nullptr) return nullptr;
  std::uint16_t size;
  // Copied out bytewise, since nothing here ensures that the descriptor is aligned for a 16-bit
  // read.
  std::memcpy(&size, static_cast<const unsigned char*>(descriptor) + DTSCONV_DESCRIPTOR_SIZE,
              sizeof size);
  if (size != DTSCONV_DESCRIPTOR_BYTES) return nullptr;
  return AddressAt(descriptor, DTSCONV_DESCRIPTOR_TABLE);
}

bool ReadCatalogue(const LoadedLibrary& library, std::vector<CatalogueFunction>* functions,
                   std::string* error) {
  const void* definitions = TableFrom(library, "UFGetFunctionDefStrings");
  const void* templates = TableFrom(library, "UFGetFunctionTemplates");
  const void* examples = TableFrom(library, "UFGetFunctionExamples");
  if (definitions == nullptr || templates == nullptr || examples == nullptr) {
    RunningExport(nullptr);
    *error = "its catalogue is missing or malformed";
    return false;
  }
  std::vector<std::string> template_texts;
  std::vector<std::string> example_texts;
  for (const auto& [getter, list, texts] :
       {std::tuple("UFGetFunctionTemplates", templates, &template_texts),
        std::tuple("UFGetFunctionExamples", examples, &example_texts)}) {
    // TableFrom left the last getter named, so each list names its own again; otherwise a fault in
    // the templates would be blamed on the examples.
    RunningExport(getter);
    if (!ReadTextList(list, getter, texts, error)) {
      RunningExport(nullptr);
      return false;
    }
  }
  RunningExport("UFGetFunctionDefStrings");
  // From here on a failure leaves the definitions read so far in `functions`, so its content
  // counts only when the result is true.
  functions->clear();
  for (std::size_t i = 0;; ++i) {
    const void* definition =
        static_cast<const unsigned char*>(definitions) + i * DTSCONV_DEFINITION_BYTES;
    const auto* signature =
        static_cast<const char*>(AddressAt(definition, DTSCONV_DEFINITION_SIGNATURE));
    if (signature == nullptr) break;
    CatalogueFunction function;
    if (i == kMostFunctions || !ReadText(signature, &function.signature)) {
      *error = i == kMostFunctions
                   ? "its definitions are not closed within " + std::to_string(kMostFunctions) +
                         " entries"
                   : "the signature of definition " + std::to_string(i + 1) + " is longer than " +
                         std::to_string(kLongestCatalogueText) + " bytes";
      RunningExport(nullptr);
      return false;
    }
    const std::size_t first_space = function.signature.find(' ');
    // With no first space, npos + 1 wraps to 0 and this search is harmless; the next test then
    // rejects the signature.
    const std::size_t second_space = function.signature.find(' ', first_space + 1);
    if (first_space == std::string::npos || !ResultKindOf(function.signature, &function.kind)) {
      *error = "unknown result kind in signature \"" + function.signature + "\"";
      RunningExport(nullptr);
      return false;
    }
    // For "Date DTSToDate (String)" the spaces are at 4 and 14, so this takes 9 characters from 5,
    // "DTSToDate". With no second space the count is huge and substr stops at the end of the text.
    function.name = function.signature.substr(first_space + 1, second_space - first_space - 1);
    function.entry = reinterpret_cast<DtsconvEntryPoint>(
        static_cast<std::uintptr_t>(ReadU32(definition, DTSCONV_DEFINITION_ENTRY_POINT)));
    function.entry_name = library.ExportNameOf(reinterpret_cast<const void*>(function.entry));
    // A list shorter than the definitions leaves the text empty, and surplus entries are ignored;
    // neither is an error.
    if (i < template_texts.size()) function.template_text = template_texts[i];
    if (i < example_texts.size()) function.example = example_texts[i];
    functions->push_back(function);
  }
  RunningExport(nullptr);
  return true;
}

std::string ErrorText(const LoadedLibrary& library, std::int32_t status) {
  const void* recovery = library.Find("UFErrorRecovery");
  if (recovery == nullptr) return {};
  unsigned char error_block[DTSCONV_ERRORBLOCK_MIN_SIZE] = {};
  // The block's error number is 16 bits wide, so only the low half of `status` reaches the
  // library.
  const auto number = static_cast<std::uint16_t>(status);
  std::memcpy(error_block + DTSCONV_ERRORBLOCK_ERROR_NUMBER, &number, sizeof number);
  RunningExport("UFErrorRecovery");
  const std::uint32_t arguments[] = {
      static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(error_block)), 0};
  const auto* text = reinterpret_cast<const char*>(CallExport(recovery, arguments, 2));
  // Copied while UFErrorRecovery is still named, so that a fault on a bad returned address is
  // reported against it.
  std::string message = text == nullptr ? std::string() : text;
  RunningExport(nullptr);
  return message;
}

}  // namespace host

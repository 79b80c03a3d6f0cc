// module_notifications.cpp -- find a loaded DLL's entry point and TLS callbacks in its PE headers.
#include "module_notifications.h"

#if defined(_WIN32)
#include <windows.h>

#include <cstdint>
#include <cstring>

namespace dtshost {

static_assert(kThreadReasons[0].value == DLL_THREAD_ATTACH &&
              kThreadReasons[1].value == DLL_THREAD_DETACH);

namespace {

// The DOS header's pointer to the PE headers is trusted within the first
// page, which the loader maps with the headers.
constexpr std::uint32_t kHeaderPage = 4096;
// A list of TLS callbacks longer than this is not closed.
constexpr std::size_t kMostCallbacks = 64;

}  // namespace

bool ModuleNotifications(const void* image, std::vector<ModuleNotification>* found,
                         std::string* error) {
  found->clear();
  const auto* base = static_cast<const unsigned char*>(image);
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, base, sizeof dos);
  if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
      static_cast<std::uint32_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS32) > kHeaderPage) {
    *error = "no DOS header that leads to PE headers";
    return false;
  }
  IMAGE_NT_HEADERS32 nt;
  std::memcpy(&nt, base + dos.e_lfanew, sizeof nt);
  if (nt.Signature != IMAGE_NT_SIGNATURE ||
      nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
    *error = "no 32-bit PE headers";
    return false;
  }
  const IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
  const std::uint32_t size = optional.SizeOfImage;
  if (optional.AddressOfEntryPoint >= size) {
    *error = "the entry point lies outside the image";
    return false;
  }
  if (optional.AddressOfEntryPoint != 0) {
    found->push_back({"the entry point", base + optional.AddressOfEntryPoint});
  }
  if (optional.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_TLS) return true;
  const IMAGE_DATA_DIRECTORY& tls = optional.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
  if (tls.VirtualAddress == 0) return true;
  if (tls.VirtualAddress > size || size - tls.VirtualAddress < sizeof(IMAGE_TLS_DIRECTORY32)) {
    *error = "the TLS directory lies outside the image";
    return false;
  }
  IMAGE_TLS_DIRECTORY32 directory;
  std::memcpy(&directory, base + tls.VirtualAddress, sizeof directory);
  if (directory.AddressOfCallBacks == 0) return true;
  // An address, not an offset: the loader has relocated it with the image.
  const auto image_start = reinterpret_cast<std::uintptr_t>(base);
  std::uintptr_t at = directory.AddressOfCallBacks;
  for (std::size_t i = 0;; ++i, at += sizeof(std::uint32_t)) {
    if (at < image_start || at - image_start > size - sizeof(std::uint32_t)) {
      *error = "the list of TLS callbacks runs outside the image";
      return false;
    }
    std::uint32_t callback;
    std::memcpy(&callback, reinterpret_cast<const void*>(at), sizeof callback);
    if (callback == 0) return true;
    if (i == kMostCallbacks) {
      *error = "the list of TLS callbacks is not closed within " + std::to_string(kMostCallbacks);
      return false;
    }
    found->push_back({"TLS callback " + std::to_string(i + 1),
                      reinterpret_cast<const void*>(static_cast<std::uintptr_t>(callback))});
  }
}

}  // namespace dtshost
#endif

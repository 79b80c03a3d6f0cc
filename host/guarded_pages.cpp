// guarded_pages.cpp -- VirtualAlloc and VirtualProtect, or mmap and mprotect.
#include "guarded_pages.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace host {

// Maps two adjacent pages, takes all access away from the second, and copies texts up against the
// border between them. The constructor either completes both steps or releases the mapping and
// leaves base_ null, which AtPageEnd and the destructor test. Each text ends at the same byte, so
// a later AtPageEnd call overwrites the text an earlier one returned.
GuardedPages::GuardedPages() {
#if defined(_WIN32)
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  page_ = system.dwPageSize;
  void* base = VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  DWORD old = 0;
  if (base != nullptr &&
      !VirtualProtect(static_cast<char*>(base) + page_, page_, PAGE_NOACCESS, &old)) {
    VirtualFree(base, 0, MEM_RELEASE);
    base = nullptr;
  }
#else
  page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* base = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (base == MAP_FAILED) {
    base = nullptr;
  } else if (mprotect(static_cast<char*>(base) + page_, page_, PROT_NONE) != 0) {
    munmap(base, 2 * page_);
    base = nullptr;
  }
#endif
  base_ = static_cast<char*>(base);
}

GuardedPages::~GuardedPages() {
  if (base_ == nullptr) return;
#if defined(_WIN32)
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, 2 * page_);
#endif
}

const char* GuardedPages::AtPageEnd(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  if (base_ == nullptr || size > page_) return nullptr;
  // With a page of 4096 bytes, "abc" has size 4 and starts at offset 4092, its NUL at 4095.
  char* at = base_ + page_ - size;
  std::memcpy(at, text, size);
  return at;
}

}  // namespace host

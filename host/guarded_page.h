// guarded_page.h -- memory that ends right before a page the process may not touch.
//
// Text or a buffer placed at the end of the usable pages makes any access past
// its last byte fault at once, instead of reading or writing unnoticed.
#pragma once

#include <cstddef>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace host {

class GuardedPage {
 public:
  // `usable_pages` readable and writable pages, then the one that may not be touched.
  // The members are set as the calls of each system return, in its branch.
  // NOLINTBEGIN(cppcoreguidelines-prefer-member-initializer)
  explicit GuardedPage(std::size_t usable_pages = 1) : usable_pages_(usable_pages) {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    page_ = info.dwPageSize;
    base_ = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, MappedBytes(), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    protected_ =
        base_ != nullptr && VirtualProtect(base_ + UsableBytes(), page_, PAGE_NOACCESS, &old);
#else
    page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* map =
        mmap(nullptr, MappedBytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    base_ = map == MAP_FAILED ? nullptr : static_cast<unsigned char*>(map);
    protected_ = base_ != nullptr && mprotect(base_ + UsableBytes(), page_, PROT_NONE) == 0;
#endif
  }
  // NOLINTEND(cppcoreguidelines-prefer-member-initializer)
  ~GuardedPage() {
#if defined(_WIN32)
    if (base_ != nullptr) VirtualFree(base_, 0, MEM_RELEASE);
#else
    if (base_ != nullptr) munmap(base_, MappedBytes());
#endif
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;

  bool ok() const {
    return protected_;
  }

  std::size_t PageSize() const {
    return page_;
  }

  // The readable and writable bytes before the guard.
  std::size_t UsableBytes() const {
    return usable_pages_ * page_;
  }

  // `size` writable bytes whose last byte is the last one before the guard.
  unsigned char* LastBytes(std::size_t size) {
    return base_ + UsableBytes() - size;
  }

  // Makes the usable pages read-only, or readable and writable again:
  // whether that was done.
  bool SetReadOnly(bool read_only) {
    if (base_ == nullptr) return false;
#if defined(_WIN32)
    DWORD old;
    return VirtualProtect(base_, UsableBytes(), read_only ? PAGE_READONLY : PAGE_READWRITE, &old) !=
           0;
#else
    return mprotect(base_, UsableBytes(), read_only ? PROT_READ : PROT_READ | PROT_WRITE) == 0;
#endif
  }

  // A copy of `text`, its NUL the last byte before the guard.
  const char* PlaceText(const char* text) {
    return PlaceText(text, 0, "");
  }

  // A copy of `text` whose NUL lies `gap` bytes before the guard, the gap
  // filled with the bytes of `filler` over and over (none if it is empty),
  // so that a read past the NUL would find more text rather than the guard.
  const char* PlaceText(const char* text, std::size_t gap, const char* filler) {
    const std::size_t size = std::strlen(text) + 1;
    unsigned char* place = LastBytes(size + gap);
    std::memcpy(place, text, size);
    const std::size_t filler_length = std::strlen(filler);
    for (std::size_t i = 0; i < gap && filler_length > 0; ++i)
      place[size + i] = static_cast<unsigned char>(filler[i % filler_length]);
    return reinterpret_cast<const char*>(place);
  }

 private:
  std::size_t MappedBytes() const {
    return UsableBytes() + page_;
  }

  std::size_t usable_pages_;
  unsigned char* base_ = nullptr;
  std::size_t page_ = 0;
  bool protected_ = false;
};

}  // namespace host

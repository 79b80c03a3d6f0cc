// guarded_pages.h -- a readable page with a no-access page after it.
//
// A text placed so that its NUL is the readable page's last byte: a
// function that reads one byte past the NUL faults at once.
#pragma once

#include <cstddef>

namespace host {

class GuardedPages {
 public:
  GuardedPages();
  ~GuardedPages();
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;

  bool ok() const { return base_ != nullptr; }
  // Copies `text` and its NUL to the end of the readable page; its address,
  // or nullptr when it does not fit.
  const char* AtPageEnd(const char* text);

 private:
  char* base_ = nullptr;
  std::size_t page_ = 0;
};

}  // namespace host

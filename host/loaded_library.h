// loaded_library.h -- load the conversion library and find its exports by plain name.
#pragma once

#include <string>

namespace host {

class LoadedLibrary {
 public:
  // Loads the library at `path`; on failure, ok() is false and error() says why.
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The export's address, or nullptr when the library has no such name.
  void* Find(const char* name) const;
  // The export's address by ordinal (Windows only; nullptr elsewhere).
  void* FindOrdinal(unsigned ordinal) const;

 private:
  void* handle_ = nullptr;
  std::string error_;
};

// The library's file name on this platform, and where the host finds it by
// default: beside the running program.
const char* LibraryFileName();
std::string DefaultLibraryPath();

}  // namespace host

// loaded_library.h -- load the conversion library by its full path and find its exports.
#pragma once

#include <string>

namespace host {

class LoadedLibrary {
 public:
  // Loads exactly the file at `path`: a relative path, a bare file name
  // included, is taken from the current folder, never searched for. On
  // failure, ok() is false and error() says why, with the full path.
  explicit LoadedLibrary(const std::string& path);
  ~LoadedLibrary();
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  bool ok() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }
  // The full path that was loaded, or tried.
  const std::string& path() const { return path_; }

  // The export's address, or nullptr when the library has no such name.
  void* Find(const char* name) const;
  // The export's address by ordinal (Windows only; nullptr elsewhere).
  void* FindOrdinal(unsigned ordinal) const;
  // The name under which the library exports `address`, or the empty text.
  std::string ExportNameOf(const void* address) const;
#if defined(_WIN32)
  // Where the loader mapped the image: its headers, then its sections.
  const void* image() const {
    return handle_;
  }
#endif

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

// The library's file name on this platform, and its full path beside the
// running program, where the host finds it by default.
const char* LibraryFileName();
std::string DefaultLibraryPath();

// `path` as LoadedLibrary names it: in full, from the current folder.
std::string FullLibraryPath(const std::string& path);

#if defined(_WIN32)
// The file name of a loaded module, or of the program for nullptr.
std::wstring ModulePath(void* module);
#endif

}  // namespace host

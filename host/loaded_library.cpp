// loaded_library.cpp -- LoadLibrary on Windows, dlopen elsewhere.
#include "host/loaded_library.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#endif

namespace host {

#if defined(_WIN32)

LoadedLibrary::LoadedLibrary(const std::string& path) {
  handle_ = reinterpret_cast<void*>(LoadLibraryA(path.c_str()));
  if (handle_ != nullptr) return;
  const DWORD code = GetLastError();
  error_ = "cannot load " + path + " (error " + std::to_string(code);
  // The system's own words for the code, without their line break.
  char text[256];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                code, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r')) --length;
  if (length > 0) error_ += ": " + std::string(text, length);
  error_ += ")";
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* LoadedLibrary::FindOrdinal(unsigned ordinal) const {
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

const char* LibraryFileName() {
  return "dtsconv.dll";
}

std::string DefaultLibraryPath() {
  // LoadLibrary looks in the program's own folder first.
  return LibraryFileName();
}

#else

LoadedLibrary::LoadedLibrary(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) error_ = "cannot load " + path + ": " + dlerror();
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Find(const char* name) const {
  return dlsym(handle_, name);
}

void* LoadedLibrary::FindOrdinal(unsigned) const {
  return nullptr;
}

const char* LibraryFileName() {
  return "libdtsconv.so";
}

std::string DefaultLibraryPath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string("./") + LibraryFileName();
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + LibraryFileName();
}

#endif

}  // namespace host

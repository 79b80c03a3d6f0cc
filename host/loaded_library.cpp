// loaded_library.cpp -- LoadLibrary on Windows, dlopen elsewhere, by full path.
#include "loaded_library.h"

#include <vector>

#include "system_text.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#endif

namespace host {

#if defined(_WIN32)

namespace {

// Loads one library by its full path, explains a failure and looks up exports, in one half for
// Windows and one for systems with dlopen. The constructor completes the path and loads; if that
// fails, it inspects the file to choose a plain reason and adds the system's own error to it.
// Lookups that use handle_ do not test it, so ok() has to hold before them. The addresses found
// must not be used after the object is gone, as its destructor gives up the handle.
std::wstring FullPath(const std::wstring& path) {
  std::vector<wchar_t> full(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    // On success the length leaves out the NUL and is below the buffer's size; otherwise it is the
    // size needed, and the loop asks again.
    if (length < full.size()) return {full.data(), length};
    full.resize(length + 1);
  }
}

// The system's own words for `code`, each insert filled with `path`, after
// the error's number.
std::string LoadReason(DWORD code, const std::wstring& path) {
  const std::string words = SystemWords(code, path.c_str());
  return "error " + std::to_string(code) + (words.empty() ? "" : ": " + words);
}

}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path) {
  const std::wstring full = FullPath(WideFromUtf8(path));
  path_ = Utf8FromWide(full);
  // LoadLibrary adds ".dll" to a file name without an extension; a final
  // '.' tells it that the name has none. With the full path, the library's
  // own folder is searched for what it imports.
  const std::size_t name = full.find_last_of(L"\\/") + 1;
  const bool has_extension = full.find(L'.', name) != std::wstring::npos;
  const std::wstring exact = has_extension ? full : full + L".";
  handle_ = reinterpret_cast<void*>(
      LoadLibraryExW(exact.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
  if (handle_ != nullptr) {
    const std::wstring loaded = ModulePath(handle_);
    if (!loaded.empty()) path_ = Utf8FromWide(loaded);
    return;
  }
  const DWORD code = GetLastError();
  const DWORD attributes = GetFileAttributesW(full.c_str());
  std::string what;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    what = "there is no such file";
  } else if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    what = "it is a folder, not a library file";
  } else if (code == ERROR_BAD_EXE_FORMAT) {
    what = "it is not a 32-bit DLL";
  } else {
    what = "the system refused it";
  }
  error_ = "cannot load " + path_ + ": " + what + " (" + LoadReason(code, full) + ")";
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedLibrary::Find(const char* name) const {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

void* LoadedLibrary::FindOrdinal(unsigned ordinal) const {
  // MAKEINTRESOURCEA passes the ordinal in the place of the name pointer, which GetProcAddress
  // then takes as a number.
  return reinterpret_cast<void*>(
      GetProcAddress(static_cast<HMODULE>(handle_), MAKEINTRESOURCEA(ordinal)));
}

// The names of the export directory, each looked up until one gives `address`.
std::string LoadedLibrary::ExportNameOf(const void* address) const {
  // A module handle from a normal load is the address where the image begins, so the offsets in
  // its headers are added to it.
  const auto* base = static_cast<const unsigned char*>(handle_);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (directory.Size == 0) return {};
  const auto* exports =
      reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + directory.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    const auto* name = reinterpret_cast<const char*>(base + names[i]);
    // Going through Find leaves the ordinal and address tables to the system. If several names
    // share the address, the first in the table is returned.
    if (Find(name) == address) return name;
  }
  return {};
}

const char* LibraryFileName() {
  return "dtsconv.dll";
}

// The file name of a loaded module, or of the program for nullptr.
std::wstring ModulePath(void* module) {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), path.data(),
                                            static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return {path.data(), length};
    path.resize(2 * path.size());
  }
}

std::string DefaultLibraryPath() {
  const std::wstring program = ModulePath(nullptr);
  if (program.empty()) return LibraryFileName();
  return Utf8FromWide(program.substr(0, program.find_last_of(L"\\/") + 1)) + LibraryFileName();
}

std::string FullLibraryPath(const std::string& path) {
  return Utf8FromWide(FullPath(WideFromUtf8(path)));
}

#else

namespace {

std::string FullPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::vector<char> folder(256);
  while (getcwd(folder.data(), folder.size()) == nullptr) {
    // ERANGE only means that the buffer is too small. After another failure the path stays
    // relative, but its slash still keeps dlopen from searching the library folders.
    if (errno != ERANGE) return "./" + path;
    folder.resize(2 * folder.size());
  }
  return std::string(folder.data()) + "/" + path;
}

// An ELF file for 32-bit code opens with these five bytes.
bool IsElf32(const std::string& path) {
  unsigned char magic[5] = {};
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  const bool read = std::fread(magic, 1, sizeof magic, file) == sizeof magic;
  static_cast<void>(std::fclose(file));  // read only: nothing to lose
  // The literal is in two pieces because a hex escape takes in every hex digit that follows, and
  // the E of ELF is one.
  return read && std::memcmp(magic,
                             "\x7f"
                             "ELF\x01",
                             sizeof magic) == 0;
}

}  // namespace

LoadedLibrary::LoadedLibrary(const std::string& path) : path_(FullPath(path)) {
  // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL keeps
  // the library's symbols from resolving those of libraries loaded later.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ != nullptr) return;
  // Copied at once, since dlerror's text may be overwritten by a later call.
  const std::string reason = dlerror();
  struct stat status;
  std::string what;
  if (stat(path_.c_str(), &status) != 0) {
    what = "there is no such file";
  } else if (S_ISDIR(status.st_mode)) {
    what = "it is a folder, not a library file";
  } else if (!IsElf32(path_)) {
    what = "it is not a 32-bit shared library";
  } else {
    what = "the system refused it";
  }
  error_ = "cannot load " + path_ + ": " + what + " (" + reason + ")";
}

LoadedLibrary::~LoadedLibrary() {
  if (handle_ != nullptr) dlclose(handle_);
}

void* LoadedLibrary::Find(const char* name) const {
  return dlsym(handle_, name);
}

// A member, as on Windows, where it reads the handle.
// NOLINTNEXTLINE(readability-convert-member-functions-to-static)
void* LoadedLibrary::FindOrdinal(unsigned) const {
  return nullptr;
}

std::string LoadedLibrary::ExportNameOf(const void* address) const {
  Dl_info info;
  // dladdr finds the nearest symbol at or below an address, so one inside a function would get
  // that function's name; only an exact start is accepted.
  if (dladdr(address, &info) == 0 || info.dli_sname == nullptr || info.dli_saddr != address) {
    return {};
  }
  // dladdr may name the symbol from another object; only this library's counts.
  return Find(info.dli_sname) == address ? info.dli_sname : std::string();
}

const char* LibraryFileName() {
  return "libdtsconv.so";
}

std::string DefaultLibraryPath() {
  std::vector<char> self(256);
  for (;;) {
    const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) return FullPath(LibraryFileName());
    if (static_cast<std::size_t>(length) < self.size()) {
      const std::string path(self.data(), static_cast<std::size_t>(length));
      return path.substr(0, path.rfind('/') + 1) + LibraryFileName();
    }
    self.resize(2 * self.size());
  }
}

std::string FullLibraryPath(const std::string& path) {
  return FullPath(path);
}

#endif

}  // namespace host

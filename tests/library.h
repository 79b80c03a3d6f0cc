// library.h -- the built library, loaded once for a test program.
#pragma once

#include <gtest/gtest.h>

#include "host_call.h"
#include "loaded_library.h"

// The library beside the test program; the test fails if it cannot be loaded.
inline const host::LoadedLibrary& Library() {
  static const host::LoadedLibrary library(host::DefaultLibraryPath());
  EXPECT_TRUE(library.ok()) << library.error();
  return library;
}

// An export by plain name; fails the test when it is missing.
template <typename Function>
Function Export(const char* name) {
  void* address = Library().Find(name);
  EXPECT_NE(address, nullptr) << "no export " << name;
  return reinterpret_cast<Function>(address);
}

// An export by the name of its prototype in dtsconv.h, with that prototype's type.
#define LIBRARY_EXPORT(name) Export<decltype(&name)>(#name)

inline DtsconvEntryPoint EntryPointNamed(const char* name) {
  return Export<DtsconvEntryPoint>(name);
}

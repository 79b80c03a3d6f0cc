// module_notifications.h -- the functions that Windows calls in a loaded module as threads start
// and end.
//
// The loader calls a DLL's entry point (the C run time's start-up, which
// calls DllMain) and each TLS callback of its TLS directory with
// DLL_THREAD_ATTACH on every thread that starts after the DLL is loaded and
// with DLL_THREAD_DETACH as it ends. They are found in the PE headers that
// the loader mapped with the image.
#pragma once

#if defined(_WIN32)
#include <cstdint>
#include <string>
#include <vector>

namespace dtshost {

// The thread reasons that the loader gives, as the system numbers them.
struct ThreadReason {
  std::uint32_t value;
  const char* name;
};
inline constexpr ThreadReason kThreadReasons[] = {{2, "DLL_THREAD_ATTACH"},
                                                  {3, "DLL_THREAD_DETACH"}};

struct ModuleNotification {
  std::string name;  // "the entry point", "TLS callback 2"
  const void* function;
};

// The entry point, when the image has one, then each TLS callback in the
// order of the TLS directory. False, with why in `error`, when the headers
// at `image` are not those of a 32-bit PE image or name a list outside it.
bool ModuleNotifications(const void* image, std::vector<ModuleNotification>* found,
                         std::string* error);

}  // namespace dtshost
#endif

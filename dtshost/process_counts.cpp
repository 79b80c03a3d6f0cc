// process_counts.cpp -- the threads and the private memory of this process, as each system counts
// them.
#include "process_counts.h"

#if defined(_WIN32)
#include <windows.h>
// After windows.h, which it needs.
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#endif

namespace dtshost {

#if defined(_WIN32)

std::size_t ThreadCount() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  std::size_t count = 0;
  THREADENTRY32 thread = {};
  thread.dwSize = sizeof thread;
  for (BOOL more = Thread32First(snapshot, &thread); more; more = Thread32Next(snapshot, &thread)) {
    count += thread.th32OwnerProcessID == GetCurrentProcessId();
  }
  CloseHandle(snapshot);
  return count;
}

std::size_t PrivateMemoryBytes() {
  std::size_t bytes = 0;
  MEMORY_BASIC_INFORMATION region;
  for (const char* address = nullptr;
       VirtualQuery(address, &region, sizeof region) == sizeof region;
       address = static_cast<const char*>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) bytes += region.RegionSize;
    if (region.RegionSize == 0) break;
  }
  return bytes;
}

#else

std::size_t ThreadCount() {
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) return 0;
  std::size_t count = 0;
  while (const dirent* entry = readdir(tasks)) count += entry->d_name[0] != '.';
  closedir(tasks);
  return count;
}

std::size_t PrivateMemoryBytes() {
  // statm's sixth number: the data segment, the stack and the private
  // anonymous mappings, in pages.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  char text[256] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, statm);
  const int closed = std::fclose(statm);
  if (got == 0 || closed != 0) return 0;
  const char* at = text;
  char* end = nullptr;
  unsigned long pages = 0;
  for (int field = 0; field < 6; ++field, at = end) {
    pages = std::strtoul(at, &end, 10);
    if (end == at) return 0;
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

#endif

}  // namespace dtshost

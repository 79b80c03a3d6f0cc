// process_counts.h -- what a worker can learn of itself: its threads and its private memory.
#pragma once

#include <cstddef>

namespace dtshost {

// The threads of this process now, and the bytes of its private memory in
// use (committed on Windows, the data segment and the anonymous mappings
// elsewhere); 0 when the system does not say.
std::size_t ThreadCount();
std::size_t PrivateMemoryBytes();

}  // namespace dtshost

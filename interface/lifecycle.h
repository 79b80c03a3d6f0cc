// lifecycle.h -- the exports that drive the library's life.
//
// None keeps state: each answers alike whenever it comes, in any order.
#pragma once

#include <cstdint>

#include "interface/calling_convention.h"

// The interface version the library speaks.
inline constexpr std::uint16_t kInterfaceVersion = 0x0100;

extern "C" {
std::int32_t DTS_CALL UFInitialize();
std::int32_t DTS_CALL UFTerminate();
std::uint16_t DTS_CALL UFGetVersion();
void DTS_CALL UFStartJob(std::uint32_t job);
void DTS_CALL UFEndJob(std::uint32_t job);
}

// lifecycle.cpp -- start-up, shut-down, version and the job notices.
#include "interface/lifecycle.h"

namespace {

// A job's start and end need no work: nothing is kept between calls.
void StartOfJob(std::uint32_t) {}
void EndOfJob(std::uint32_t) {}

}  // namespace

extern "C" std::int32_t DTS_CALL UFInitialize() {
  return 0;
}

extern "C" std::int32_t DTS_CALL UFTerminate() {
  return 0;
}

extern "C" std::uint16_t DTS_CALL UFGetVersion() {
  return kInterfaceVersion;
}

extern "C" void DTS_CALL UFStartJob(std::uint32_t job) {
  StartOfJob(job);
}

extern "C" void DTS_CALL UFEndJob(std::uint32_t job) {
  EndOfJob(job);
}

// lifecycle.cpp -- start-up, shut-down, version and the job notices.
//
// None keeps state: each answers alike whenever it comes, in any order.
#include "dtsconv.h"

namespace dtsconv {
namespace {

// A job's start and end need no work: nothing is kept between calls.
void StartOfJob(unsigned int) {}
void EndOfJob(unsigned int) {}

}  // namespace
}  // namespace dtsconv

extern "C" int DTSCONV_CALL UFInitialize() {
  return 0;
}

extern "C" int DTSCONV_CALL UFTerminate() {
  return 0;
}

extern "C" unsigned short DTSCONV_CALL UFGetVersion() {
  return DTSCONV_INTERFACE_VERSION;
}

extern "C" void DTSCONV_CALL UFStartJob(unsigned int job) {
  dtsconv::StartOfJob(job);
}

extern "C" void DTSCONV_CALL UFEndJob(unsigned int job) {
  dtsconv::EndOfJob(job);
}

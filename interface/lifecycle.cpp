// lifecycle.cpp -- start-up, shut-down, version and the job notices.
//
// None keeps state: each answers alike whenever it comes, in any order.
#include "dtsconv.h"

extern "C" int DTSCONV_CALL UFInitialize() {
  return 0;
}

extern "C" int DTSCONV_CALL UFTerminate() {
  return 0;
}

extern "C" unsigned short DTSCONV_CALL UFGetVersion() {
  return DTSCONV_INTERFACE_VERSION;
}

// A job's start and end need no work: nothing is kept between calls.
extern "C" void DTSCONV_CALL UFStartJob(unsigned int) {}

extern "C" void DTSCONV_CALL UFEndJob(unsigned int) {}

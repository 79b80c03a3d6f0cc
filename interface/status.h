// status.h -- status codes returned by every function entry point.
#pragma once

#include <cstdint>

enum StatusCode : std::int32_t {
  NoError = 0,
  ParameterMissing = 6,
};

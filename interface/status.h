// status.h -- the status codes, by the names that the entry points return.
//
// The values are dtsconv.h's, stated there once for the host; these are the
// library's own names for them.
#pragma once

#include "dtsconv.h"

namespace dtsconv {

enum StatusCode : int {
  NoError = DTSCONV_NO_ERROR,
  ParameterMissing = DTSCONV_PARAMETER_MISSING,
};

}  // namespace dtsconv

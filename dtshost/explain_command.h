// explain_command.h -- dtshost --explain: each text's reading, and the library's results beside it.
#pragma once

#include <string>
#include <vector>

#include "catalogue_reader.h"
#include "output_stream.h"

namespace dtshost {

// Explains `text` (at most kLongestText characters, no NUL) and compares
// the library's results through `functions`; false when the library gives
// another result than the explanation.
bool ExplainOne(const std::string& text, const std::vector<host::CatalogueFunction>& functions,
                OutputStream* out);

}  // namespace dtshost

// entry_points.h -- the three entry points, each with the kind of its result.
#pragma once

namespace host {

enum class ResultKind { Date, Number, String };

struct EntryPoint {
  const char* name;
  ResultKind kind;
};

// In the order that the catalogue lists the functions.
inline constexpr EntryPoint kEntryPoints[] = {
    {"DTSToD", ResultKind::Date},
    {"DTSToTS", ResultKind::String},
    {"DTSToS", ResultKind::Number},
};

}  // namespace host

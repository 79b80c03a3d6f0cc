// find_parameter.cpp -- walk the host's singly linked parameter list.
#include "interface/find_parameter.h"

ParamEntry* FindParameter(const CallBlock* block, std::uint16_t position) {
  ParamEntry* entry = records::ReadAt<ParamEntry*>(block, records::kFirstParameter);
  for (std::uint16_t step = 1; step < position; ++step) {
    if (entry == nullptr) return nullptr;
    entry = records::NextParameter(entry);
  }
  return entry;
}

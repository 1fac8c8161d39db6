// Placeholder until the pipelines land.
#include "pipeline/ZarnOperations.h"

namespace zarn {
bool ZarnOperations::ProbeSource(const std::string&, ZarnHeader&) { return false; }
void ZarnOperations::EncodeSource() {}
void ZarnOperations::DecodeSource() {}
} // namespace zarn

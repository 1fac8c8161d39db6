// Placeholder until the compressed stream lands.
#include "engine/CompressedStream.h"

namespace zarn {
bool CompressFile(StepHost&, const std::string&, const std::string&) { return false; }
bool DecompressFile(StepHost&, const std::string&, const std::string&) { return false; }
} // namespace zarn

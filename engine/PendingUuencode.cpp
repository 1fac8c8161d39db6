// Placeholder until uuencoding lands.
#include "engine/Uuencode.h"

namespace zarn {
bool UuEncodeFile(StepHost&, const std::string&, const std::string&, const std::string&) { return false; }
int UuDecodeFile(StepHost&, const std::string&, const std::string&, std::string&, bool) { return -1; }
} // namespace zarn

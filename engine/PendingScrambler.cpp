// Placeholder until the scrambler lands.
#include "engine/Scrambler.h"

namespace zarn {
std::uint32_t PassphraseKey(const std::string&) { return 0; }
// Fails at once: no file is opened, the salt argument keeps its value and the host gets no report.
bool ScrambleFile(StepHost&, const std::string&, const std::string&, const std::string&, std::uint16_t&) { return false; }
bool DescrambleFile(StepHost&, const std::string&, const std::string&, const std::string&, std::uint16_t) { return false; }
} // namespace zarn

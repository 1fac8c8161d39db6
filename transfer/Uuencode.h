#pragma once
// Uuencoding: the program's own text on writing, a lenient reader on reading.

#include <string>

#include "codec/UuTextDecoder.h"
#include "transfer/StepHost.h"

namespace zarn {

inline constexpr std::uint16_t UuEncodeText = 2011; // "uuEncoding"
inline constexpr std::uint16_t UuDecodeText = 2012; // "uuDecoding"

// The last lines of the program's text (codec/UuText.h) with its signature, string 2013.
std::string UuEndLines(StepHost& host);

[[nodiscard]] bool UuEncodeFile(StepHost& host, const std::string& source, const std::string& destination,
                                const std::string& name);

// 0 decoded (in probe mode: at least 144 bytes, or a whole shorter text),
// -1 not uuencoded (also when no begin line starts within BeginLineReach),
// -2 damaged, -3 stopped by a failure already shown (or a requested stop),
// so the caller adds no message of its own. `nameOut` receives the begin
// line's name once a begin line is found.
[[nodiscard]] int UuDecodeFile(StepHost& host, const std::string& source, const std::string& destination,
                               std::string& nameOut, bool fullMode);

} // namespace zarn

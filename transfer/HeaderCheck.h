#pragma once
// The check every decode makes first: a header it can decode.

#include "transfer/StepHost.h"
#include "codec/ZarnHeader.h"

namespace zarn {

// True when the header's format and both methods are known; otherwise shows
// the box of the first that is not (format, compression, scrambling).
[[nodiscard]] bool CheckDecodable(StepHost& host, const ZarnHeader& header);

} // namespace zarn

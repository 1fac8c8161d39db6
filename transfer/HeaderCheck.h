#pragma once
// The checks every decode makes first, in this order: the header's format,
// its compression method, its scrambling method. They come before anything
// else, the passphrase included.

#include "transfer/Failure.h"
#include "transfer/StepHost.h"
#include "codec/ZarnHeader.h"

namespace zarn {

// The first of the checks that `header` fails, or Failure::None.
[[nodiscard]] Failure FirstUndecodable(const ZarnHeader& header);

// True when the header's format and both methods are known; otherwise shows
// the box of the first that is not.
[[nodiscard]] bool CheckDecodable(StepHost& host, const ZarnHeader& header);

} // namespace zarn

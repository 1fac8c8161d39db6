#pragma once
// One source of encode, decode or test, run within its command's batch.

#include <string>

#include "cli/Batch.h"

namespace zarn::cli {

// Encodes, decodes or tests `operand`; returns its exit status.
int RunTransfer(Batch& batch, const std::string& operand);

} // namespace zarn::cli

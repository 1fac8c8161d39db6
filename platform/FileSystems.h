#pragma once
// File systems where overwriting a file in place cannot be trusted to erase
// its old data: copy-on-write, network, compressing or stacked ones.

#include <string>

namespace zarn::platform {

// The name of the Linux file system type `type` (statfs f_type) when
// overwriting cannot be trusted there; "" when it can.
std::string OverwriteCannotErase(long type);

// The same for the file system of `path`; "unknown" when it cannot be told.
std::string OverwriteCannotEraseAt(const std::string& path);

} // namespace zarn::platform

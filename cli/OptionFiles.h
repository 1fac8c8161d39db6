#pragma once
// The files the options name (-R, -i, --passphrase-file), looked at before a
// command starts: one that cannot be read is a usage error, not a failure
// found halfway.

#include <cstddef>
#include <string>

#include "cli/Options.h"

namespace zarn::cli {

// Why `path` cannot be read (the system's reason, "Is a directory" for a
// folder); "" when it can, or when it is a pipe, a socket or a device that
// is read only when it is needed, as it comes.
std::string UnreadableReason(const std::string& path);

// Reads the whole of `path` into `text`; false with the system's reason, or
// with "larger than LIMIT bytes" for a file (or an endless device) past `limit`.
[[nodiscard]] bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason,
                                 std::size_t limit);

// "KIND file 'PATH' cannot be read: REASON" for the first file of `options`
// that cannot be read; "" when every one can. "-" (standard input) is passed.
std::string UnreadableOptionFile(const Options& options);

} // namespace zarn::cli

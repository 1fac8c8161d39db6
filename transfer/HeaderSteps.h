#pragma once
// Reading a header, and the two steps that put one in front of a file or take it off.

#include <string>

#include "transfer/StepHost.h"
#include "codec/ZarnHeader.h"

namespace zarn {

inline constexpr std::uint16_t AddHeaderText = 2004;   // "Adding header information"
inline constexpr std::uint16_t StripHeaderText = 2005; // "Stripping header information"

// 0: `header` holds the file's header, texts in plain form. -1: shorter than
// 144 bytes or no magic (nothing reported). -2: open or read failed (reported).
// One open, one read of 144 bytes, one close; no progress box.
[[nodiscard]] int ReadHeader(StepHost& host, const std::string& name, ZarnHeader& header);

// Writes the 144 bytes of `header` as given, then the whole source.
[[nodiscard]] bool AddHeader(StepHost& host, const std::string& source, const std::string& destination,
                             const ZarnHeader& header);

// Writes the source from byte 144 on; a source of 144 bytes or fewer gives an empty file.
[[nodiscard]] bool StripHeader(StepHost& host, const std::string& source, const std::string& destination);

} // namespace zarn

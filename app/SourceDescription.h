#pragma once
// How an analysed source is described to the user: the kind of file and the
// date stored in its header.

#include <string>

#include "codec/ZarnHeader.h"

namespace zarn {

// "compressed scrambled", "uncompressed unscrambled uuencoded", "compressed encrypted", "no ZARN header",
// "no ZARN header uuencoded"; "compr?" and "scram?" stand for unknown methods.
std::string FileTypeLine(bool hasHeader, const ZarnHeader& header, bool uuencoded);

// The header's EncodedAt as "dd.mm.yyyy hh:mm:ss".
std::string EncodedAtText(const ZarnHeader& header);

} // namespace zarn

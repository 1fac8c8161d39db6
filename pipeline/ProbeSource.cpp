#include "pipeline/ZarnOperations.h"

#include "engine/TempName.h"

namespace zarn {

// A header at byte 0 is taken at once; otherwise the start of a uuencoded body
// is decoded into a temporary file and looked at there. The temporary file is
// erased on every path.
bool ZarnOperations::ProbeSource(const std::string& source, ZarnHeader& header)
{
    SourceUuencoded = false;
    switch (ReadHeader(source, header)) {
    case 0:
        return true;
    case -2:
        return false;
    default:
        break;
    }
    std::string decoded = MakeTempName("UUE");
    bool found = false;
    if (UuDecodeFile(source, decoded, BeginLineName, false) == 0) {
        SourceUuencoded = true;
        found = ReadHeader(decoded, header) == 0;
    }
    EraseFile(decoded);
    return found;
}

} // namespace zarn

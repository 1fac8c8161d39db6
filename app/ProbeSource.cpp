#include "app/ZarnOperations.h"

#include "transfer/TempName.h"

namespace zarn {

// A header at byte 0 is taken at once; otherwise the start of a uuencoded body
// is decoded into a temporary file and looked at there. The temporary file is
// erased on every path.
bool ZarnOperations::ProbeSource(const std::string& source, ZarnHeader& header)
{
    SourceUuencoded = false;
    SourceUnreadable = false;
    switch (ReadHeader(source, header)) {
    case 0:
        return true;
    case -2:
        SourceUnreadable = true;
        return false;
    default:
        break;
    }
    std::string decoded = MakeTempName("UUE");
    bool found = false;
    switch (UuDecodeFile(source, decoded, BeginLineName, false)) {
    case 0:
        SourceUuencoded = true;
        found = ReadHeader(decoded, header) == 0;
        break;
    case -3:
        SourceUnreadable = true;
        break;
    default:
        break;
    }
    EraseFile(decoded);
    return found;
}

} // namespace zarn

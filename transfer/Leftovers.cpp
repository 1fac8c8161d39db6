#include "transfer/Leftovers.h"

#include <unistd.h>

#include "transfer/CopyErase.h"
#include "platform/TempNames.h"

namespace zarn {

void EraseLeftovers(StepHost& host)
{
    for (const platform::Leftover& leftover : platform::FindLeftovers()) {
        for (const std::string& file : leftover.pending)
            EraseFile(host, file);
        for (const std::string& record : leftover.records)
            ::unlink(record.c_str());
        for (const std::string& file : leftover.files)
            EraseFile(host, file);
        for (const std::string& folder : leftover.folders)
            ::rmdir(folder.c_str());
        ::rmdir(leftover.directory.c_str());
    }
}

} // namespace zarn

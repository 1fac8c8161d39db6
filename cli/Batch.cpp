/*
 * Remembers each output by its name and, when the file exists at that moment, by device and inode,
 * so a link or another spelling of the path is recognised too.
 */
#include "cli/Batch.h"

#include <algorithm>

#include "platform/FileStatus.h"

namespace zarn::cli {

void WrittenFiles::Add(const std::string& qualified)
{
    names_.push_back(qualified);
    // Add has to follow the creation of the file; before that, only the name can be kept.
    if (const platform::FileStatus status = platform::StatusOf(qualified); status.Exists())
        files_.emplace_back(status.device, status.inode);
}

bool WrittenFiles::Has(const std::string& qualified) const
{
    if (std::find(names_.begin(), names_.end(), qualified) != names_.end())
        return true;
    const platform::FileStatus status = platform::StatusOf(qualified);
    return status.Exists() &&
           std::find(files_.begin(), files_.end(), std::make_pair(status.device, status.inode)) != files_.end();
}

} // namespace zarn::cli

#include "cli/Batch.h"

#include <algorithm>
#include <sys/stat.h>

namespace zarn::cli {

void WrittenFiles::Add(const std::string& qualified)
{
    names_.push_back(qualified);
    struct stat st {};
    if (::stat(qualified.c_str(), &st) == 0)
        files_.emplace_back(st.st_dev, st.st_ino);
}

bool WrittenFiles::Has(const std::string& qualified) const
{
    if (std::find(names_.begin(), names_.end(), qualified) != names_.end())
        return true;
    struct stat st {};
    return ::stat(qualified.c_str(), &st) == 0 &&
           std::find(files_.begin(), files_.end(), std::make_pair(st.st_dev, st.st_ino)) != files_.end();
}

} // namespace zarn::cli

#include "platform/TempNames.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace zarn::platform {
namespace {

std::string directory;

void RemoveDirectoryIfEmpty()
{
    if (!directory.empty())
        ::rmdir(directory.c_str());
}

std::string FormName(std::string_view prefix, unsigned number)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", number);
    return TempDirectory() + "/~" + std::string(prefix) + tail;
}

} // namespace

const std::string& TempDirectory()
{
    if (directory.empty()) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zarn-XXXXXX";
        if (::mkdtemp(pattern.data())) {
            directory = pattern;
            std::atexit(RemoveDirectoryIfEmpty);
        }
    }
    return directory;
}

std::string TempFileName(std::string_view prefix, std::uint16_t number)
{
    if (TempDirectory().empty())
        return {};
    if (number != 0)
        return FormName(prefix, number);
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        std::string name = FormName(prefix, n);
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return name;
        }
    }
    return {};
}

} // namespace zarn::platform

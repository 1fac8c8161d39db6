#include "cli/OptionFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli/Texts.h"
#include "platform/Descriptor.h"
#include "platform/Translation.h"

namespace zarn::cli {

std::string UnreadableReason(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    // A pipe gives its bytes once: it is not opened, let alone read, before its turn.
    if (!S_ISREG(st.st_mode))
        return {};
    platform::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen())
        return std::strerror(errno);
    // A file that opens may still refuse its bytes (/proc/self/mem).
    char first = 0;
    if (::pread(fd.Get(), &first, 1, 0) < 0)
        return std::strerror(errno);
    return {};
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason, std::size_t limit)
{
    platform::Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.IsOpen()) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            reason = std::strerror(errno);
            return false;
        }
        if (n == 0)
            return true;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            reason = Tr("larger than %s bytes", {std::to_string(limit)});
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string UnreadableOptionFile(const Options& o)
{
    struct Named {
        const char* cannotBeRead;  // the message, with the path and the reason
        std::vector<std::string> paths;
    };
    const Named named[] = {
        {N_("recipients file '%s' cannot be read: %s"), o.recipientsFiles},
        {N_("identity file '%s' cannot be read: %s"), o.identities},
        {N_("passphrase file '%s' cannot be read: %s"), o.passphraseFrom == PassphraseFrom::File ? std::vector<std::string> {o.passphraseFile}
                                                                : std::vector<std::string> {}},
    };
    for (const Named& n : named)
        for (const std::string& path : n.paths) {
            if (path == "-")
                continue;
            if (const std::string reason = UnreadableReason(path); !reason.empty())
                return Tr(n.cannotBeRead, {path, reason});
        }
    return {};
}

} // namespace zarn::cli

#include "cli/OptionFiles.h"

#include <cerrno>
#include <vector>

#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"

namespace zarn::cli {

std::string UnreadableReason(const std::string& path)
{
    const platform::FileStatus status = platform::StatusOf(path);
    if (!status.Exists())
        return platform::ReasonText(status.reason);
    if (status.IsDirectory())
        return platform::ReasonText(EISDIR);
    // A pipe gives its bytes once: it is not opened, let alone read, before its turn.
    if (!status.IsRegular())
        return {};
    platform::Descriptor fd(platform::OpenDescriptor(path));
    if (!fd.IsOpen())
        return platform::ReasonText(platform::FailureReason());
    // A file that opens may still refuse its bytes (/proc/self/mem).
    char first = 0;
    if (platform::ReadDescriptor(fd.Get(), &first, 1) < 0)
        return platform::ReasonText(platform::FailureReason());
    return {};
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& reason, std::size_t limit)
{
    platform::Descriptor fd(platform::OpenDescriptor(path));
    if (!fd.IsOpen()) {
        reason = platform::ReasonText(platform::FailureReason());
        return false;
    }
    char buffer[4096];
    for (;;) {
        const std::int64_t n = platform::ReadDescriptor(fd.Get(), buffer, sizeof buffer);
        if (n < 0) {
            reason = platform::ReasonText(platform::FailureReason());
            return false;
        }
        if (n == 0)
            return true;
        if (text.size() + static_cast<std::size_t>(n) > limit) {
            reason = "larger than " + std::to_string(limit) + " bytes";
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

std::string UnreadableOptionFile(const Options& o)
{
    struct Named {
        const char* kind;
        std::vector<std::string> paths;
    };
    const Named named[] = {
        {"recipients", o.recipientsFiles},
        {"identity", o.identities},
        {"passphrase", o.passphraseFrom == PassphraseFrom::File ? std::vector<std::string> {o.passphraseFile}
                                                                : std::vector<std::string> {}},
    };
    for (const Named& n : named)
        for (const std::string& path : n.paths) {
            if (path == "-")
                continue;
            if (const std::string reason = UnreadableReason(path); !reason.empty())
                return std::string(n.kind) + " file '" + path + "' cannot be read: " + reason;
        }
    return {};
}

} // namespace zarn::cli

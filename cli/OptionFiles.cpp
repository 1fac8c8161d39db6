/*
 * Finds option files that cannot be read, so that a command can refuse them early, and reads a
 * whole file under a size limit. The early check returns the first problem as a finished message,
 * and an empty string when it found none. It is only a forecast: the file may change before it is
 * used, so ReadWholeFile reports its own errors.
 */
#include "cli/OptionFiles.h"

#include <cerrno>
#include <vector>

#include "cli/Texts.h"
#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"
#include "platform/Translation.h"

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
    // Only a negative result is a failure; zero means an empty file, which counts as readable.
    if (platform::ReadDescriptor(fd.Get(), &first, 1) < 0)
        return platform::ReasonText(platform::FailureReason());
    return {};
}

// Appends to `text`, so pass it empty; what it already holds counts toward the limit. After false
// it may keep the part read so far.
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
        // Checked before appending, so the text never passes the limit. With 1048576 bytes, 256
        // full reads fit exactly and one more byte is refused.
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
    // The order decides which problem is reported when there are several. The passphrase path is
    // listed only when a file is the chosen source.
    const Named named[] = {
        {N_("recipients file '%s' cannot be read: %s"), o.recipientsFiles},
        {N_("identity file '%s' cannot be read: %s"), o.identities},
        {N_("passphrase file '%s' cannot be read: %s"), o.passphraseFrom == PassphraseFrom::File ? std::vector<std::string> {o.passphraseFile}
                                                                : std::vector<std::string> {}},
    };
    for (const Named& n : named)
        for (const std::string& path : n.paths) {
            // Standard input is left alone, since a trial read would take a byte from its real
            // reader.
            if (path == "-")
                continue;
            if (const std::string reason = UnreadableReason(path); !reason.empty())
                return Tr(n.cannotBeRead, {path, reason});
        }
    return {};
}

} // namespace zarn::cli

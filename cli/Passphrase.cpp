#include "cli/Passphrase.h"

#include <cerrno>
#include <unistd.h>

#include "cli/Signals.h"
#include "engine/Reports.h"
#include "platform/Files.h"

namespace zarn::cli {
namespace {

// Far more than any passphrase; keeps a wrong file from being read whole.
constexpr std::size_t LineLimit = 4096;

std::string WithoutLineEnd(std::string line)
{
    if (auto end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<std::string> FromFile(const std::string& name, ConsoleHost& host)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(name);
        return std::nullopt;
    }
    std::string text(LineLimit, '\0');
    std::size_t have = 0;
    while (have < text.size() && text.find('\n') >= have) {
        std::int64_t n = file.Read(text.data() + have, text.size() - have);
        if (n < 0) {
            host.ReportReadError(name);
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    return WithoutLineEnd(text);
}

// Reads byte by byte so that nothing behind the first line is taken from the descriptor.
std::optional<std::string> FromDescriptor(int fd, ConsoleHost& host)
{
    std::string line;
    char c;
    while (line.size() < LineLimit) {
        ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            host.ReportReadError("descriptor " + std::to_string(fd));
            return std::nullopt;
        }
        if (n == 0 || c == '\n')
            break;
        line += c;
    }
    return WithoutLineEnd(line);
}

std::optional<std::string> FromTerminal(Console& console, ConsoleHost& host, bool confirm)
{
    auto first = console.ReadSecret("Passphrase: ");
    if (!first) {
        if (!Interrupted())
            host.Say("no terminal to ask for the passphrase on");
        return std::nullopt;
    }
    if (confirm) {
        auto again = console.ReadSecret("Passphrase again: ");
        if (!again || *again != *first) {
            host.Say("the two passphrases differ");
            return std::nullopt;
        }
    }
    return first;
}

} // namespace

std::optional<std::string> ObtainPassphrase(const Options& options, Console& console, ConsoleHost& host,
                                            bool confirm)
{
    switch (options.passphraseFrom) {
    case PassphraseFrom::File: return FromFile(options.passphraseFile, host);
    case PassphraseFrom::Descriptor: return FromDescriptor(options.passphraseFd, host);
    case PassphraseFrom::Terminal: return FromTerminal(console, host, confirm);
    default: return std::string();
    }
}

} // namespace zarn::cli

/*
 * Fetches the passphrase from the one source the options chose, a file, a descriptor or the
 * terminal, and keeps it for all the sources of a command. CommandPassphrase::Get calls
 * ObtainPassphrase at most once and hands out the stored text afterwards. No value means failure,
 * while an empty string is what a command without a passphrase gets. WipeSecret clears the strings
 * on failure and when the CommandPassphrase ends.
 */
#include "cli/Passphrase.h"

#include <cstdio>
#include <sodium.h>

#include "cli/Signals.h"
#include "cli/Texts.h"
#include "platform/Translation.h"
#include "codec/Encryption.h"
#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"

namespace zarn::cli {
namespace {

// Far more than any passphrase; keeps a wrong file from being read whole.
constexpr std::size_t LineLimit = 4096;

// Trims in place, so no copy of the secret is left behind in freed memory.
void CutLineEnd(std::string& line)
{
    // "key\r\nrest" becomes "key". The bytes cut off stay in the buffer until WipeSecret, which
    // covers the whole capacity.
    if (auto end = line.find('\n'); end != std::string::npos)
        line.resize(end);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
}

std::optional<std::string> FromFile(const std::string& name, ConsoleHost& host)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(name);
    if (!file.IsOpen()) {
        host.ReportOpenReadError(name);
        return std::nullopt;
    }
    WarnWhenOthersMayRead(
        name, N_("warning: the passphrase file %s can be read by others (mode %s); 'chmod 600' keeps it private"),
        host);
    // Full size from the start, so reading never moves the secret. The zero fill keeps find from
    // meeting a newline behind the bytes read.
    std::string text(LineLimit, '\0');
    std::size_t have = 0;
    // One read may bring less than a line. After "ab" find gives npos, which is not below 2, and
    // reading goes on; after "ab\n" it gives 2, below 3, and the loop ends.
    while (have < text.size() && text.find('\n') >= have) {
        std::int64_t n = file.Read(text.data() + have, text.size() - have);
        if (n < 0) {
            WipeSecret(text);
            host.ReportReadError(name);
            return std::nullopt;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    text.resize(have);
    CutLineEnd(text);
    return text;
}

// Reads byte by byte so that nothing behind the first line is taken from the descriptor.
std::optional<std::string> FromDescriptor(int fd, ConsoleHost& host)
{
    std::string line;
    line.reserve(LineLimit);  // never reallocated, so no copy is left behind
    char c = 0;
    while (line.size() < LineLimit) {
        const std::int64_t n = platform::ReadDescriptor(fd, &c, 1);
        if (n < 0) {
            WipeSecret(line);
            host.ReportReadError(Tr("descriptor %s", {std::to_string(fd)}));
            return std::nullopt;
        }
        if (n == 0 || c == '\n')
            break;
        line += c;
    }
    // The last character read may belong to the passphrase.
    sodium_memzero(&c, sizeof c);
    CutLineEnd(line);
    return line;
}

std::optional<std::string> FromTerminal(Console& console, ConsoleHost& host, bool confirm, const std::string& prompt,
                                        bool* unanswered)
{
    auto first = console.ReadSecret(prompt.empty() ? Tr("Passphrase: ") : prompt);
    if (!first) {
        // An interrupted prompt ends without a message; `unanswered` is set only when there was no
        // terminal to ask on.
        if (!Interrupted()) {
            host.Say(Tr("no terminal to ask for the passphrase on"));
            if (unanswered)
                *unanswered = true;
        }
        return std::nullopt;
    }
    if (confirm) {
        auto again = console.ReadSecret(Tr("Passphrase again: "));
        const bool same = again && *again == *first;
        // The second entry is wiped whether or not it matched.
        if (again)
            WipeSecret(*again);
        if (!same) {
            WipeSecret(*first);
            host.Say(Tr("the two passphrases differ"));
            return std::nullopt;
        }
    }
    return first;
}

} // namespace

void WarnWhenOthersMayRead(const std::string& name, const char* warning, ConsoleHost& host)
{
    // Pipes and devices are passed over, and a readable file draws a warning but is still used.
    const platform::FileStatus status = platform::StatusOf(name);
    if (!status.IsRegular() || (status.mode & platform::OthersMayRead) == 0)
        return;
    char mode[16];  // room for any value
    std::snprintf(mode, sizeof mode, "%04o", status.mode);
    host.Warn(Tr(warning, {name, mode}));
}

void WipeSecret(std::string& text)
{
    // Growing to the capacity reallocates nothing and brings leftovers of a longer text within
    // reach. sodium_memzero is not optimised away as a plain memset could be.
    text.resize(text.capacity());
    sodium_memzero(text.data(), text.size());
    text.clear();
}

std::optional<std::string> ObtainPassphrase(const Options& options, Console& console, ConsoleHost& host,
                                            bool confirm, const std::string& prompt, bool* unanswered)
{
    switch (options.passphraseFrom) {
    case PassphraseFrom::File: return FromFile(options.passphraseFile, host);
    case PassphraseFrom::Descriptor: return FromDescriptor(options.passphraseFd, host);
    case PassphraseFrom::Terminal: return FromTerminal(console, host, confirm, prompt, unanswered);
    default: return std::string();
    }
}

CommandPassphrase::~CommandPassphrase() { WipeSecret(text_); }

const std::string* CommandPassphrase::Get(ConsoleHost& host, bool encoding)
{
    if (state_ == State::Unread) {
        // Set before trying, so each early return leaves Failed behind and later calls neither ask
        // nor complain again.
        state_ = State::Failed;
        auto passphrase = ObtainPassphrase(options_, console_, host, encoding);
        if (!passphrase)
            return nullptr;
        // Length rules apply when a passphrase is chosen for encoding; for decoding, any text is
        // passed on to be tried.
        if (encoding && options_.passphraseFrom != PassphraseFrom::None) {
            const std::size_t limit = options_.encrypt ? EncryptionPassphraseLimit : PassphraseLimit;
            std::string fault;
            if (passphrase->empty())
                fault = Tr("the passphrase is empty");
            else if (passphrase->size() > limit)
                fault = Tr("the passphrase is longer than %s bytes", {std::to_string(limit)});
            if (!fault.empty()) {
                WipeSecret(*passphrase);
                host.Say(fault);
                return nullptr;
            }
        }
        text_ = std::move(*passphrase);
        // A short string lives inside the object, where moving copies its characters, so the
        // source is wiped too.
        WipeSecret(*passphrase);
        state_ = State::Read;
    }
    // The pointer leads into this object and is valid only as long as it lives.
    return state_ == State::Read ? &text_ : nullptr;
}

} // namespace zarn::cli

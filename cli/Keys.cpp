#include "cli/Keys.h"

#include <cerrno>
#include <cstring>
#include <iterator>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

#include "cli/Commands.h"
#include "cli/OptionFiles.h"
#include "cli/Passphrase.h"
#include "transfer/Failure.h"
#include "codec/KeyText.h"
#include "platform/Files.h"
#include "transfer/IdentityFile.h"
#include "transfer/StreamFaults.h"

namespace zarn::cli {
namespace {

// Far more than the most recipients a file may name, one key and label a line.
constexpr std::size_t RecipientsFileLimit = 1 << 20;

std::string IdentityOperand(const Options& o)
{
    if (!o.operands.empty())
        return o.operands[0];
    return DefaultIdentityPath();
}

// The passphrase of a protected identity, from the usual options.
std::optional<std::string> IdentityPassphrase(const Options& o, Console& console, ConsoleHost& host,
                                              const std::string& path)
{
    if (o.passphraseFrom == PassphraseFrom::None) {
        host.Say(path + " is protected by a passphrase: give it with --passphrase-file, --passphrase-fd or -p");
        return std::nullopt;
    }
    return ObtainPassphrase(o, console, host, false);
}

// Reads one identity; false after a message.
bool ReadOne(const std::string& path, const std::string& passphrase, ConsoleHost& host, KeyPair& pair)
{
    const stream::Fault fault = ReadIdentity(path, passphrase, pair);
    switch (fault) {
    case stream::Fault::None: return true;
    case stream::Fault::Read: host.Say(path + ": the identity cannot be read"); return false;
    case stream::Fault::Damaged: host.Say(path + ": not a ZARN identity"); return false;
    default: {
        host.ShowAbout(path, fault);
        return false;
    }
    }
}

// keygen's refusal, with the way out.
int IdentityExists(ConsoleHost& host, const std::string& path)
{
    host.Say("identity " + path + " exists; move it away first (mv " + path + " " + path +
             ".old) to make a new one");
    return ExitFailed;
}

} // namespace

int RunKeygen(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    const std::string path = o.output ? *o.output : DefaultIdentityPath();
    if (path.empty()) {
        host.Say("no place for the identity: set HOME or XDG_CONFIG_HOME, or give -o FILE");
        return ExitFailed;
    }
    host.subject = path;
    // An identity is never replaced, -f or not: the files encrypted to it need its key.
    if (platform::EntryExists(path))
        return IdentityExists(host, path);
    std::string passphrase;
    if (!o.noPassphrase) {
        Options asked = o;
        if (asked.passphraseFrom == PassphraseFrom::None)
            asked.passphraseFrom = PassphraseFrom::Terminal;
        auto given = ObtainPassphrase(asked, console, host, true);
        if (!given)
            return ExitFailed;
        passphrase = std::move(*given);
        WipeSecret(*given);
        if (passphrase.empty() || passphrase.size() > EncryptionPassphraseLimit) {
            WipeSecret(passphrase);
            host.Say("the passphrase must be 1 to " + std::to_string(EncryptionPassphraseLimit) + " bytes");
            return ExitFailed;
        }
    }
    KeyPair pair;
    if (!MakeKeyPair(pair)) {
        WipeSecret(passphrase);
        host.Say("no key pair can be made");
        return ExitFailed;
    }
    if (!o.output && !MakeFoldersFor(path)) {
        WipeSecret(passphrase);
        host.Say(path + ": its folder cannot be made: " + std::strerror(errno));
        return ExitFailed;
    }
    std::string error;
    const IdentityWrite written = WriteIdentity(path, pair, passphrase, false, error);
    WipeSecret(passphrase);
    switch (written) {
    case IdentityWrite::Exists: return IdentityExists(host, path);
    case IdentityWrite::Failed:
        host.Say(path + ": the identity cannot be written: " + error);
        return ExitFailed;
    case IdentityWrite::Written: break;
    }
    console.out << PublicKeyText(pair.publicKey) << '\n' << std::flush;
    return console.out.good() ? ExitDone : ExitFailed;
}

int RunPubkey(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    const std::string path = IdentityOperand(o);
    host.subject = path;
    std::string passphrase;
    if (IdentityNeedsPassphrase(path)) {
        auto given = IdentityPassphrase(o, console, host, path);
        if (!given)
            return o.passphraseFrom == PassphraseFrom::None ? ExitUsage : ExitFailed;
        passphrase = std::move(*given);
        WipeSecret(*given);
    }
    KeyPair pair;
    const bool read = ReadOne(path, passphrase, host, pair);
    WipeSecret(passphrase);
    if (!read)
        return ExitFailed;
    console.out << PublicKeyText(pair.publicKey) << '\n' << std::flush;
    return console.out.good() ? ExitDone : ExitFailed;
}

std::string ResolveRecipients(Options& o, Console& console)
{
    for (const std::string& text : o.recipients) {
        PublicKey key {};
        const KeyTextCheck check = ParsePublicKey(text, key);
        if (check != KeyTextCheck::Usable)
            return "recipient '" + text + "': " + std::string(KeyTextProblem(check));
        o.recipientKeys.push_back(key);
    }
    for (const std::string& file : o.recipientsFiles) {
        std::string text;
        if (file == "-") {
            text.assign(std::istreambuf_iterator<char>(console.in), {});
        } else {
            if (std::string reason; !ReadWholeFile(file, text, reason, RecipientsFileLimit))
                return "recipients file '" + file + "' cannot be read: " + reason;
        }
        std::vector<Recipient> recipients;
        std::string error;
        if (!ParseRecipients(text, recipients, error))
            return "recipients file '" + (file == "-" ? std::string("standard input") : file) + "' " + error;
        if (recipients.empty())
            return "recipients file '" + file + "' holds no key";
        for (const Recipient& r : recipients)
            o.recipientKeys.push_back(r.key);
    }
    if (o.recipientKeys.size() > RecipientLimit)
        return "at most " + std::to_string(RecipientLimit) + " recipients";
    return {};
}

std::shared_ptr<const std::vector<KeyPair>> LoadIdentities(const Options& o, Console& console, ConsoleHost& host,
                                                           int& exit)
{
    exit = ExitFailed;
    std::vector<std::string> paths = o.identities;
    if (paths.empty()) {
        const std::string fallback = DefaultIdentityPath();
        struct stat st {};
        if (fallback.empty() || ::stat(fallback.c_str(), &st) != 0) {
            host.Say(host.subject + " is encrypted to recipients: give your identity with -i, or make one with "
                                    "'zarn-cli keygen'");
            exit = ExitUsage;
            return nullptr;
        }
        paths.push_back(fallback);
    }
    auto pairs = std::make_shared<std::vector<KeyPair>>();
    std::optional<std::string> passphrase;
    for (const std::string& path : paths) {
        if (IdentityNeedsPassphrase(path) && !passphrase) {
            passphrase = IdentityPassphrase(o, console, host, path);
            if (!passphrase) {
                exit = o.passphraseFrom == PassphraseFrom::None ? ExitUsage : ExitFailed;
                return nullptr;
            }
        }
        KeyPair pair;
        const bool read = ReadOne(path, passphrase.value_or(std::string()), host, pair);
        if (!read) {
            if (passphrase)
                WipeSecret(*passphrase);
            return nullptr;
        }
        pairs->push_back(std::move(pair));
    }
    if (passphrase)
        WipeSecret(*passphrase);
    return pairs;
}

} // namespace zarn::cli

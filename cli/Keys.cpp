/*
 * Makes identities, shows their public keys, and turns the key options into keys for encoding and
 * decoding. Identities take one path: their bytes are read from a file or standard input, a
 * passphrase is obtained if the bytes call for one, and OpenOne yields the key pair. The helpers
 * print their own message before they report failure, so callers only pass on a status;
 * ResolveRecipients instead returns its message as text. Passphrases are held in plain strings
 * here and must be wiped by hand on the ways out.
 */
#include "cli/Keys.h"

#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>

#include "cli/Commands.h"
#include "cli/OptionFiles.h"
#include "cli/Passphrase.h"
#include "cli/Signals.h"
#include "cli/Texts.h"
#include "codec/KeyText.h"
#include "codec/SshKeys.h"
#include "platform/Files.h"
#include "platform/Translation.h"
#include "transfer/Failure.h"
#include "transfer/IdentityFile.h"
#include "platform/FileStatus.h"

namespace zarn::cli {
namespace {

// Far more than the most recipients a file may name, one key and label a line.
constexpr std::size_t RecipientsFileLimit = 1 << 20;

// The result is empty when no operand is given and no default place can be found.
std::string IdentityOperand(const Options& o)
{
    if (!o.operands.empty())
        return o.operands[0];
    return DefaultIdentityPath();
}

// How a path of -i, -R or pubkey is named in messages: as typed.
std::string Shown(const std::string& path) { return path == "-" ? Tr("standard input") : path; }

// "line N: why" of a recipients file, in the user's language.
std::string LineProblem(const std::string& error)
{
    const std::size_t colon = error.find(": ");
    if (!error.starts_with("line ") || colon == std::string::npos)
        return TrKnown(error);
    return Tr("line %s: %s", {error.substr(5, colon - 5), TrKnown(error.substr(colon + 2))});
}

// The bytes of an identity: its file, or standard input for "-"; false after a message.
bool IdentityBytesOf(const std::string& path, Console& console, ConsoleHost& host, SecretVector& bytes)
{
    if (path == "-") {
        // One byte more than the limit is asked for, so that input of exactly the limit can be
        // told from input that is too long.
        bytes.assign(IdentityLimit + 1, 0);
        console.in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<std::size_t>(console.in.gcount()));
        // Input shorter than the buffer sets the end and fail states, which is the normal case;
        // only bad() means that reading itself went wrong.
        if (console.in.bad()) {
            host.Say(Tr("standard input: the identity cannot be read"));
            return false;
        }
        if (bytes.size() > IdentityLimit) {
            host.Say(Tr("standard input: not a ZARN identity"));
            return false;
        }
        return true;
    }
    switch (ReadIdentityBytes(path, bytes)) {
    case Failure::None: return true;
    case Failure::Damaged: host.Say(Tr("%s: not a ZARN identity", {path})); return false;
    default:
        // The system's reason is fetched while the failure is fresh, before other calls can
        // replace it.
        host.Say(Tr("%s: the identity cannot be read: %s", {path, platform::ReasonText(platform::FailureReason())}));
        return false;
    }
}

// The passphrase of a protected identity: from the usual options, else asked
// at the terminal when standard input is one. `exit` gets the status of a
// passphrase that cannot be had: 2 when none was given.
std::optional<std::string> IdentityPassphrase(const Options& o, Console& console, ConsoleHost& host,
                                              const std::string& path, int& exit)
{
    // A passphrase option that fails, or a stop at the prompt, leaves this status; only the last
    // way out, where no passphrase was given at all, changes it to a usage error.
    exit = ExitFailed;
    const std::string prompt = Tr("Passphrase of %s: ", {Shown(path)});
    // A chosen option is final: when it gives nothing, the terminal is not tried in its place.
    if (o.passphraseFrom != PassphraseFrom::None)
        return ObtainPassphrase(o, console, host, false, prompt);
    if (console.inIsTerminal) {
        if (auto typed = console.ReadSecret(prompt))
            return typed;
        // A prompt that ends without an answer and without a stop goes on to the message below, as
        // if there were no terminal.
        if (Interrupted())
            return std::nullopt;
    }
    host.Say(Tr("%s is protected by a passphrase: give it with --passphrase-file, --passphrase-fd or -p", {Shown(path)}));
    exit = ExitUsage;
    return std::nullopt;
}

// Opens one identity from its bytes; false after a message.
bool OpenOne(const std::string& path, const SecretVector& bytes, const std::string& passphrase, ConsoleHost& host,
             KeyPair& pair)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // SSH keys are told apart by their text and parsed without the passphrase; the rest is opened
    // as an identity of this program. Either way `pair` is to be used only after true.
    if (IsSshPrivateKey(text)) {
        const SshKeyCheck check = ParseSshPrivateKey(text, pair);
        if (check != SshKeyCheck::Usable) {
            host.Say(Shown(path) + ": " + TrKnown(std::string(SshKeyProblem(check))));
            return false;
        }
        return true;
    }
    const Failure fault = OpenIdentity(bytes, passphrase, pair);
    switch (fault) {
    case Failure::None: return true;
    case Failure::Damaged: host.Say(Tr("%s: not a ZARN identity", {Shown(path)})); return false;
    default: {
        host.ShowAbout(Shown(path), fault);
        return false;
    }
    }
}

// Reads, and opens with its passphrase when it needs one, the identity at
// `path`; `passphrase` is asked once and kept for the next. False after a
// message, `exit` holding the status.
bool LoadOne(const Options& o, Console& console, ConsoleHost& host, const std::string& path,
             std::optional<std::string>& passphrase, KeyPair& pair, int& exit)
{
    exit = ExitFailed;
    SecretVector bytes;
    if (!IdentityBytesOf(path, console, host, bytes))
        return false;
    // The first protected identity causes the question, and the answer is tried on later ones too.
    // If a later identity has another passphrase, opening it fails; it is not asked for again.
    if (IdentityNeedsPassphrase(bytes) && !passphrase) {
        passphrase = IdentityPassphrase(o, console, host, path, exit);
        if (!passphrase)
            return false;
    }
    exit = ExitFailed;
    if (!OpenOne(path, bytes, passphrase.value_or(std::string()), host, pair))
        return false;
    // Its secret key lies in the clear, as a passphrase in a file does.
    if (!IdentityNeedsPassphrase(bytes) && path != "-")
        WarnWhenOthersMayRead(
            path, N_("warning: the identity %s can be read by others (mode %s); 'chmod 600' keeps it private"), host);
    return true;
}

// keygen's refusal, with the way out.
int IdentityExists(ConsoleHost& host, const std::string& path)
{
    host.Say(Tr("identity %s exists; move it away first (mv %s %s.old) to make a new one", {path, path, path}));
    return ExitFailed;
}

} // namespace

// Refusals that need no secret come first: no path, a terminal as output, an identity already
// there. So nobody types a passphrase for a run that cannot succeed. The key pair is made only
// after the passphrase is accepted.
int RunKeygen(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    host.quiet = o.quiet;
    const bool toStandardOutput = o.output && *o.output == "-";
    const std::string path = o.output ? *o.output : DefaultIdentityPath();
    if (path.empty()) {
        host.Say(Tr("no place for the identity: set HOME or XDG_CONFIG_HOME, or give -o FILE"));
        return ExitFailed;
    }
    // This is the one refusal that -f lifts.
    if (toStandardOutput && console.outIsTerminal && !o.force) {
        host.Say(Tr("an identity is not written to a terminal; -o FILE names a file, -f writes it anyway"));
        return ExitFailed;
    }
    host.subject = Shown(path);
    // An identity is never replaced, -f or not: the files encrypted to it need its key.
    if (!toStandardOutput && platform::EntryExists(path))
        return IdentityExists(host, path);
    std::string passphrase;
    if (!o.noPassphrase) {
        // The choice of the terminal is made on a copy, so that `o` still tells whether the user
        // named a source; the status below depends on it.
        Options asked = o;
        if (asked.passphraseFrom == PassphraseFrom::None)
            asked.passphraseFrom = PassphraseFrom::Terminal;
        // No terminal to ask and no passphrase option: the passphrase is missing.
        bool unanswered = false;
        auto given = ObtainPassphrase(asked, console, host, true, "", &unanswered);
        // A usage error needs both: nobody could be asked, and no option was given. A named source
        // that fails, or a prompt that is broken off, is an ordinary failure.
        if (!given)
            return unanswered && o.passphraseFrom == PassphraseFrom::None ? ExitUsage : ExitFailed;
        passphrase = std::move(*given);
        // Moving a short string may copy its bytes, so the source is handed to the wipe as well.
        WipeSecret(*given);
        // The length is judged only when a passphrase is wanted. Without one the string stays
        // empty and goes on to the writing calls in that form, so an empty answer must not get
        // past this point.
        if (passphrase.empty() || passphrase.size() > EncryptionPassphraseLimit) {
            WipeSecret(passphrase);
            host.Say(Tr("the passphrase must be 1 to %s bytes", {std::to_string(EncryptionPassphraseLimit)}));
            return ExitFailed;
        }
    }
    KeyPair pair;
    if (!MakeKeyPair(pair)) {
        WipeSecret(passphrase);
        host.Say(Tr("no key pair can be made"));
        return ExitFailed;
    }
    if (toStandardOutput) {
        // The identity goes to the pipe; its public key to standard error, as a note.
        SecretVector bytes;
        const bool made = IdentityBytes(pair, passphrase, bytes);
        // Wiped before the result is looked at, so success and failure are both covered.
        WipeSecret(passphrase);
        if (!made) {
            host.Say(Tr("the identity cannot be encrypted"));
            return ExitFailed;
        }
        console.out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        console.out.flush();
        // The flush comes first, since a full disk or closed pipe may show only when the buffered
        // bytes are really written.
        if (!console.out.good()) {
            host.ReportWriteError(Tr("standard output"));
            return ExitFailed;
        }
        host.Warn(Tr("public key: %s", {PublicKeyText(pair.publicKey)}));
        return ExitDone;
    }
    // Folders are made only for the default path. With -o the folder is the user's choice and must
    // be there already.
    if (!o.output && !MakeFoldersFor(path)) {
        WipeSecret(passphrase);
        host.Say(Tr("%s: its folder cannot be made: %s", {path, platform::ReasonText(platform::FailureReason())}));
        return ExitFailed;
    }
    std::string error;
    const IdentityWrite written = WriteIdentity(path, pair, passphrase, false, error);
    WipeSecret(passphrase);
    switch (written) {
    // The path was free at the check above, but another process may have made it while the
    // passphrase was typed, so this result leads to the same refusal.
    case IdentityWrite::Exists: return IdentityExists(host, path);
    case IdentityWrite::Failed:
        host.Say(Tr("%s: the identity cannot be written: %s", {path, error}));
        return ExitFailed;
    case IdentityWrite::Written: break;
    }
    console.out << PublicKeyText(pair.publicKey) << '\n' << std::flush;
    // If the public key cannot be printed the status is a failure, yet the identity file is
    // already written and stays; pubkey can show the key later.
    return console.out.good() ? ExitDone : ExitFailed;
}

// Standard output gets just the key line, so it can be piped or stored; notes and errors go
// through the host.
int RunPubkey(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    host.quiet = o.quiet;
    const std::string path = IdentityOperand(o);
    host.subject = Shown(path);
    SecretVector bytes;
    if (!IdentityBytesOf(path, console, host, bytes))
        return ExitFailed;
    // An identity shows its public key in its header; an older one is opened.
    PublicKey key {};
    // Asking for the passphrase is put off until the bytes turn out not to show the key, so a
    // protected identity that shows it needs no secret.
    if (!ShownPublicKey(bytes, key)) {
        std::optional<std::string> passphrase;
        int exit = ExitFailed;
        if (IdentityNeedsPassphrase(bytes)) {
            passphrase = IdentityPassphrase(o, console, host, path, exit);
            if (!passphrase)
                return exit;
        }
        KeyPair pair;
        const bool read = OpenOne(path, bytes, passphrase.value_or(std::string()), host, pair);
        // The passphrase has done its work once the identity was tried, so it goes before either
        // way out.
        if (passphrase)
            WipeSecret(*passphrase);
        if (!read)
            return ExitFailed;
        key = pair.publicKey;
    } else if (o.passphraseFrom != PassphraseFrom::None) {
        // An unneeded passphrase option earns a note and does not fail the command.
        host.Warn(Tr("%s shows its public key: the passphrase is not used", {Shown(path)}));
    }
    console.out << PublicKeyText(key) << '\n' << std::flush;
    return console.out.good() ? ExitDone : ExitFailed;
}

// Appends to o.recipientKeys, first the keys of -r and then those of the files, in order and
// without dropping duplicates. Keys found before an error stay in the list, so a caller must stop
// on a message that is not empty. A second call on the same options would add the keys again.
std::string ResolveRecipients(Options& o, Console& console)
{
    ConsoleHost host(console, false);
    host.quiet = o.quiet;
    for (const std::string& text : o.recipients) {
        Recipient recipient;
        std::string problem;
        switch (ParseRecipient(text, recipient, problem)) {
        case RecipientLine::Key: o.recipientKeys.push_back(recipient.key); break;
        // A key named directly but of an unusable SSH type is an error, because leaving it out
        // would encrypt without a recipient the user asked for. In a file the same case only
        // counts as skipped and is warned about.
        case RecipientLine::Skipped:
            return Tr("recipient '%s': %s", {text, TrKnown(std::string(SshKeyProblem(SshKeyCheck::OtherType)))});
        case RecipientLine::Bad: return Tr("recipient '%s': %s", {text, TrKnown(problem)});
        }
    }
    for (const std::string& file : o.recipientsFiles) {
        std::string text;
        if (file == "-") {
            text.assign(std::istreambuf_iterator<char>(console.in), {});
        } else {
            if (std::string reason; !ReadWholeFile(file, text, reason, RecipientsFileLimit))
                return Tr("recipients file '%s' cannot be read: %s", {file, reason});
        }
        std::vector<Recipient> recipients;
        std::string error;
        std::size_t skipped = 0;
        if (!ParseRecipients(text, recipients, error, &skipped))
            return Tr("recipients file '%s' %s", {Shown(file), LineProblem(error)});
        // Tested before the skipped keys are reported, so a file that yields no usable key ends in
        // an error and not in a mere warning.
        if (recipients.empty())
            return Tr("recipients file '%s' holds no key", {Shown(file)});
        if (skipped > 0)
            host.Warn(Tr("recipients file '%s': %s SSH key(s) of a type other than ssh-ed25519 left out",
                         {Shown(file), std::to_string(skipped)}));
        for (const Recipient& r : recipients)
            o.recipientKeys.push_back(r.key);
    }
    // The limit applies to the sum of both options, so two files that each fit may still be
    // refused together; exactly the limit is accepted.
    if (o.recipientKeys.size() > RecipientLimit)
        return Tr("at most %s recipients", {std::to_string(RecipientLimit)});
    return {};
}

// All or nothing: one identity that cannot be loaded discards those already opened. The caller
// must set host.subject first, as the message about a missing identity names it. `exit` has
// meaning only with nullptr; after success it still holds the failure status.
std::shared_ptr<const std::vector<KeyPair>> LoadIdentities(const Options& o, Console& console, ConsoleHost& host,
                                                           int& exit)
{
    exit = ExitFailed;
    std::vector<std::string> paths = o.identities;
    if (paths.empty()) {
        const std::string fallback = DefaultIdentityPath();
        // The default is looked for before it is read, so a user who never made an identity gets
        // advice and a usage status. Paths given with -i skip this and fail with their own read
        // error.
        if (fallback.empty() || !platform::StatusOf(fallback).Exists()) {
            host.Say(Tr("%s is encrypted to recipients: give your identity with -i, or make one with 'zarn-cli "
                        "keygen'",
                        {host.subject}));
            exit = ExitUsage;
            return nullptr;
        }
        paths.push_back(fallback);
    }
    auto pairs = std::make_shared<std::vector<KeyPair>>();
    // Lives outside the loop so that one answer can serve several identities, and is therefore
    // wiped on both ways out, not after each turn.
    std::optional<std::string> passphrase;
    for (const std::string& path : paths) {
        KeyPair pair;
        const bool read = LoadOne(o, console, host, path, passphrase, pair, exit);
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

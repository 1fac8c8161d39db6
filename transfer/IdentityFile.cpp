/*
 * Loads, opens, builds and writes the small file that holds a key pair, and keeps the text list of
 * recipients. Reading goes from a path through ReadIdentityBytes to OpenIdentity, which picks one
 * of three routes by content: an SSH key, plain text behind a header, or encrypted text. Writing
 * runs the other way: IdentityBytes builds the whole image in memory before WriteIdentity touches
 * the disk. The questions about protection and the public key are answered from the header where
 * possible, so they need no passphrase.
 */
#include "transfer/IdentityFile.h"

#include <cerrno>
#include <cstring>
#include <sodium.h>

#include "codec/Crc32.h"
#include "codec/EncryptionFramer.h"
#include "codec/Identity.h"
#include "codec/SshKeys.h"
#include "codec/ZarnHeader.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"
#include "platform/UserFolders.h"
#include "transfer/FileKeys.h"
#include "transfer/Clock.h"

namespace zarn {
namespace {

// Copies the header out instead of casting, as a byte span promises no alignment for ZarnHeader.
// Compressed data is refused here, so the callers can treat what follows the header as identity
// text, plain or encrypted. The scrambling method is left for them to judge.
bool HeaderOf(std::span<const std::uint8_t> bytes, ZarnHeader& header)
{
    if (bytes.size() < HeaderSize)
        return false;
    std::memcpy(&header, bytes.data(), HeaderSize);
    return header.Magic == HeaderMagic && header.FormatId == CurrentFormatId &&
           header.CompressionMethod == NotCompressed;
}

} // namespace

Failure ReadIdentityBytes(const std::string& path, SecretVector& bytes)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen())
        return Failure::Read;
    // One byte more than the limit tells a file that just fits from one too large. A file of 65536
    // bytes leaves one byte of room and the next read returns 0; one of 65537 fills the buffer and
    // is Damaged. The loop also copes with reads that return less than was asked for.
    bytes.assign(IdentityLimit + 1, 0);
    std::size_t got = 0;
    for (;;) {
        const std::int64_t n = file.Read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return Failure::Read;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
        if (got == bytes.size())
            return Failure::Damaged;
    }
    bytes.resize(got);
    return Failure::None;
}

std::string DefaultIdentityPath()
{
    const std::string folder = platform::UserConfigFolder();
    // An unknown folder stays empty; appending to it would name a path at the root of the file
    // system.
    return folder.empty() ? folder : folder + "/zarn/identity.zrn";
}

std::string DefaultRecipientsPath()
{
    const std::string folder = platform::UserDataFolder();
    return folder.empty() ? folder : folder + "/zarn/recipients.txt";
}

bool ReadRecipientsFile(const std::string& path, std::vector<Recipient>& recipients, std::string& error)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen()) {
        // A list that does not exist yet counts as an empty one, so this succeeds and leaves
        // recipients as they were. Other open errors are reported.
        if (platform::FailureReason() == ENOENT)
            return true;
        error = platform::ReasonText(platform::FailureReason());
        return false;
    }
    std::string text;
    char buffer[4096];
    std::int64_t n = 0;
    while ((n = file.Read(buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0) {
        error = platform::ReasonText(platform::FailureReason());
        return false;
    }
    return ParseRecipients(text, recipients, error);
}

bool MakeFoldersFor(const std::string& path)
{
    // The search starts at 1 so that the leading slash of an absolute path never yields an empty
    // folder name. For "/a/b/c.txt" it makes "/a", then "/a/b"; parents must come before children,
    // and the last component is left alone as the file's own name.
    for (std::size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        const std::string folder = path.substr(0, at);
        if (!platform::MakeFolder(folder))
            return false;
    }
    return true;
}

bool AddRecipient(const std::string& path, const Recipient& recipient, std::string& error)
{
    if (!MakeFoldersFor(path)) {
        error = platform::ReasonText(platform::FailureReason());
        return false;
    }
    std::string label = recipient.label;
    // The list holds one recipient per line, so a line break inside a label would split the entry
    // in two and leave a line that need not start with a key.
    for (char& c : label)
        if (c == '\n' || c == '\r')
            c = ' ';
    const std::string line = PublicKeyText(recipient.key) + (label.empty() ? "" : " " + label) + "\n";
    const bool ok = platform::AppendToFile(path, line);
    if (!ok)
        error = platform::ReasonText(platform::FailureReason());
    return ok;
}

bool IdentityNeedsPassphrase(const std::string& path)
{
    SecretVector bytes;
    return ReadIdentityBytes(path, bytes) == Failure::None && IdentityNeedsPassphrase(bytes);
}

// An SSH key has no ZARN header, so HeaderOf fails and the answer is false, the same as for bytes
// that are no identity at all.
bool IdentityNeedsPassphrase(std::span<const std::uint8_t> bytes)
{
    ZarnHeader header;
    return HeaderOf(bytes, header) && header.ScramblingMethod == Encrypted;
}

bool ShownPublicKey(std::span<const std::uint8_t> bytes, PublicKey& key)
{
    ZarnHeader header;
    // The message is read only after PlainForm, as the stored header may hold its texts in another
    // form. A message that is empty or no usable key makes this false, which IdentityPublicKey
    // takes as a cue to look further.
    return HeaderOf(bytes, header) && ParsePublicKey(PlainForm(header).MessageText(), key) == KeyTextCheck::Usable;
}

bool ShownPublicKey(const std::string& path, PublicKey& key)
{
    SecretVector bytes;
    return ReadIdentityBytes(path, bytes) == Failure::None && ShownPublicKey(bytes, key);
}

bool IdentityPublicKey(const std::string& path, PublicKey& key)
{
    SecretVector bytes;
    if (ReadIdentityBytes(path, bytes) != Failure::None)
        return false;
    if (ShownPublicKey(bytes, key))
        return true;
    KeyPair pair;
    // A protected identity stops here, since its key cannot be reached without the passphrase.
    // Anything else is opened with an empty one, which the SSH and plain routes of OpenIdentity
    // never look at.
    if (IdentityNeedsPassphrase(bytes) || OpenIdentity(bytes, "", pair) != Failure::None)
        return false;
    key = pair.publicKey;
    return true;
}

Failure ReadIdentity(const std::string& path, std::string_view passphrase, KeyPair& pair)
{
    SecretVector bytes;
    if (Failure fault = ReadIdentityBytes(path, bytes); fault != Failure::None)
        return fault;
    return OpenIdentity(bytes, passphrase, pair);
}

Failure OpenIdentity(std::span<const std::uint8_t> bytes, std::string_view passphrase, KeyPair& pair)
{
    const std::string_view asText(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Must come before the header test, which would turn an SSH key away as Damaged.
    if (IsSshPrivateKey(asText))
        return ParseSshPrivateKey(asText, pair) == SshKeyCheck::Usable ? Failure::None : Failure::Damaged;
    ZarnHeader header;
    if (!HeaderOf(bytes, header))
        return Failure::Damaged;
    const std::span<const std::uint8_t> data = bytes.subspan(HeaderSize);
    if (header.ScramblingMethod == NotScrambled) {
        const std::optional<std::uint32_t> check = header.StoredCheck();
        // The check is compared only where the header stores one; without it, parsing the text is
        // the only test.
        if (check && *check != UpdateCrc32(0, data))
            return Failure::Damaged;
        const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
        return ParseIdentity(text, pair) ? Failure::None : Failure::Damaged;
    }
    if (header.ScramblingMethod != Encrypted)
        return Failure::Damaged;
    std::size_t at = 0;
    // Serves OpenFileKey from memory and moves at past what it took. As at never exceeds
    // data.size(), the subtraction cannot wrap. Once the key is found, at marks the first byte
    // after the prefix, where decryption starts.
    const ReadExactly read = [&](std::uint8_t* into, std::size_t count) {
        if (data.size() - at < count)
            return Failure::Damaged;
        std::memcpy(into, data.data() + at, count);
        at += count;
        return Failure::None;
    };
    FileKeys keys;
    keys.passphrase = passphrase;
    OpenedKey opened;
    if (Failure fault = OpenFileKey(Encrypted, keys, read, opened); fault != Failure::None)
        return fault;
    DecryptFramer framer;
    // The framer gets the header bytes exactly as they stand in the file, not a converted copy,
    // because they are authenticated along with the data.
    if (Failure fault = FaultOf(framer.Begin(opened.key, opened.prefix,
                                           std::span<const std::uint8_t, HeaderSize>(bytes.data(), HeaderSize),
                                           opened.layout, opened.wrongKeyFirst));
        fault != Failure::None)
        return fault;
    SecretString text;
    std::span<const std::uint8_t> rest = data.subspan(at);
    std::span<const std::uint8_t> piece;
    while (!rest.empty()) {
        std::size_t used = 0;
        if (Failure fault = FaultOf(framer.Update(rest, used, piece)); fault != Failure::None)
            return fault;
        text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        rest = rest.subspan(used);
    }
    // End can hand out a last piece of text and can still fail, so nothing is parsed until it has
    // succeeded.
    if (Failure fault = FaultOf(framer.End(piece)); fault != Failure::None)
        return fault;
    text.append(reinterpret_cast<const char*>(piece.data()), piece.size());
    return ParseIdentity(text, pair) ? Failure::None : Failure::Damaged;
}

bool IdentityBytes(const KeyPair& pair, std::string_view passphrase, SecretVector& bytes)
{
    const SecretString text = IdentityText(pair);
    const std::span<const std::uint8_t> data(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // The message shows the public key; the first chunk authenticates it.
    const ZarnHeader shown = FillHeader(false, false, 0, "", PublicKeyText(pair.publicKey));
    ZarnHeader header;
    bytes.clear();
    if (passphrase.empty()) {
        header = shown;
        header.SetStoredCheck(UpdateCrc32(0, data));
        const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
        bytes.assign(h, h + HeaderSize);
        bytes.insert(bytes.end(), data.begin(), data.end());
    } else {
        header = SealedHeader(false, Encrypted);
        // SealedHeader leaves the texts out, so the public key is put back for ShownPublicKey to
        // find. This has to happen before Begin, which takes the header bytes; a later change
        // would no longer match what was authenticated.
        header.Message = shown.Message;
        FileKeys keys;
        keys.passphrase = passphrase;
        SecretBytes key;
        std::vector<std::uint8_t> keyPart;
        std::vector<std::uint8_t> out;
        const auto* h = reinterpret_cast<const std::uint8_t*>(&header);
        EncryptFramer framer;
        if (MakeFileKey(keys, key, keyPart) != Failure::None ||
            !framer.Begin(key, keyPart, std::span<const std::uint8_t, HeaderSize>(h, HeaderSize), SealedMetadata {},
                          out))
            return false;
        framer.Update(data, out);
        framer.End(out);
        bytes.assign(h, h + HeaderSize);
        bytes.insert(bytes.end(), out.begin(), out.end());
    }
    return true;
}

IdentityWrite WriteIdentity(const std::string& path, const KeyPair& pair, std::string_view passphrase,
                            bool overwrite, std::string& error)
{
    SecretVector bytes;
    if (!IdentityBytes(pair, passphrase, bytes)) {
        error = "the identity cannot be encrypted";
        return IdentityWrite::Failed;
    }
    // An early answer that saves making a temporary file. It does not settle the matter, as a file
    // may still appear before the rename, which checks again.
    if (!overwrite && platform::StatusOf(path).Exists())
        return IdentityWrite::Exists;
    // Written beside it under a fresh name (mode 0600), then moved into place.
    std::string temp;
    platform::FileHandle file;
    for (int attempt = 0; attempt < 100 && !file.IsOpen(); ++attempt) {
        // The suffix runs from 100000 to 999999, so it has six digits throughout. Only a name
        // already taken leads to another attempt; any other error would most likely repeat and
        // ends the loop.
        temp = path + "." + std::to_string(100000 + randombytes_uniform(900000));
        file = platform::FileHandle::CreateNew(temp);
        if (!file.IsOpen() && platform::FailureReason() != EEXIST)
            break;
    }
    if (!file.IsOpen()) {
        error = platform::ReasonText(platform::FailureReason());
        return IdentityWrite::Failed;
    }
    // Synced before the rename, so that the final name is not given to contents still waiting to
    // reach the disk.
    bool ok = file.Write(bytes.data(), bytes.size()) && file.Sync();
    int reason = platform::FailureReason();
    // Close stands first so that it runs even after a failed write; its own failure counts as
    // well.
    ok = file.Close() && ok;
    reason = reason != 0 ? reason : platform::FailureReason();
    // Without consent an identity that appeared meanwhile stays.
    if (ok && !platform::Files().Rename(temp, path, overwrite)) {
        // The reason is saved before Delete, whose own system calls could replace it.
        reason = platform::FailureReason();
        platform::Files().Delete(temp);
        if (!overwrite && reason == EEXIST)
            return IdentityWrite::Exists;
        ok = false;
    }
    if (!ok) {
        platform::Files().Delete(temp);
        error = platform::ReasonText(reason);
        return IdentityWrite::Failed;
    }
    return IdentityWrite::Written;
}

} // namespace zarn

/*
 * Decides which key a file is encrypted or opened with, and builds the header and metadata that go
 * with sealed files. MakeFileKey yields a key together with the key part to store, and OpenFileKey
 * reads that part back and recovers the key from it. Both can take a key found earlier instead of
 * deriving it again, and both report through Failure, into which the FaultOf overloads translate
 * the codec's and the derivation's results.
 */
#include "transfer/FileKeys.h"

#include <cstring>

#include <sodium.h>

#include "transfer/KeyDerivation.h"
#include "transfer/Clock.h"

namespace zarn {

FileKeys KeysOf(const TransferRequest& request)
{
    FileKeys keys;
    keys.passphrase = request.passphrase;
    keys.recipients = request.recipients;
    if (request.identities)
        keys.identities = *request.identities;
    // Plain pointers into the request, which must stay alive as long as these keys are used.
    keys.opened = request.fileKey.get();
    keys.made = request.madeKey.get();
    return keys;
}

std::uint8_t EncryptionMethodFor(const FileKeys& keys) { return keys.recipients.empty() ? Encrypted : ToRecipients; }

bool HasSealedTexts(const ZarnHeader& header)
{
    // Files to recipients count as sealed whatever the header holds. Under a passphrase the header
    // must look as SealedHeader leaves it, with no time, name or message; one filled field means
    // the texts are in plain view.
    return header.ScramblingMethod == ToRecipients ||
           (header.ScramblingMethod == Encrypted && header.GetEncodedAt() == 0 &&
            header.SourceFileNameText().empty() && header.MessageText().empty());
}

ZarnHeader SealedHeader(bool compressed, std::uint8_t method)
{
    ZarnHeader header = FillHeader(compressed, false, 0, "", "");
    header.ScramblingMethod = method;
    // HasSealedTexts tests for this zero; with a real time, a passphrase file would be taken for
    // one with plain texts.
    header.SetEncodedAt(0);
    return header;
}

std::string SealedName(std::string_view path)
{
    // Keeps only what follows the last slash, so directories are not stored: "docs/a.txt" gives
    // "a.txt", a name without a slash stays whole, and "docs/" gives an empty name.
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

SealedMetadata MetadataFor(std::string_view name, std::string_view message, std::int64_t length)
{
    SealedMetadata metadata;
    metadata.name = std::string(name);
    metadata.message = std::string(message);
    const std::uint32_t packed = EncodedNow();
    // The date is in the upper half and the time in the lower: 0x5A216C00 splits into 0x5A21 and
    // 0x6C00.
    metadata.date = static_cast<std::uint16_t>(packed >> 16);
    metadata.time = static_cast<std::uint16_t>(packed);
    // A negative length means it is not known; cast directly, it would turn into a huge size.
    metadata.length = length < 0 ? UnknownLength : static_cast<std::uint64_t>(length);
    return metadata;
}

Failure FaultOf(OpenResult result)
{
    switch (result) {
    case OpenResult::Ok: return Failure::None;
    case OpenResult::WrongPassphrase: return Failure::WrongPassphrase;
    case OpenResult::Damaged: return Failure::Damaged;
    case OpenResult::UnknownLayout: return Failure::UnknownLayout;
    case OpenResult::NoMemory: return Failure::NoMemory;
    case OpenResult::NotForUs: return Failure::NotForUs;
    }
    // Reached only by a value outside the enumeration, which must not pass for success.
    return Failure::Damaged;
}

namespace {

Failure FaultOf(Derivation derivation)
{
    switch (derivation) {
    case Derivation::Done: return Failure::None;
    case Derivation::NoMemory: return Failure::NoMemory;
    // A stop during the derivation is no error, so it ends without a message.
    case Derivation::Stopped: return Failure::Interrupted;
    }
    return Failure::NoMemory;
}

std::span<const std::uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A key found before for this source, copied into wiped memory.
Failure CopyKey(const SecretBytes& found, SecretBytes& key)
{
    key = SecretBytes(found.Size());
    // Must come before the copy, which would otherwise write into memory that could not be had.
    if (!key.Valid())
        return Failure::NoMemory;
    std::memcpy(key.Data(), found.Data(), found.Size());
    return Failure::None;
}

} // namespace

// Recipients take precedence, then a key made earlier, and the passphrase is used last. `key` and
// `keyPart` belong together: the stored part is what a reader needs to arrive at the same key.
Failure MakeFileKey(const FileKeys& keys, SecretBytes& key, std::vector<std::uint8_t>& keyPart)
{
    if (!CryptoReady())
        return Failure::NoMemory;
    if (!keys.recipients.empty())
        return SealFileKey(keys.recipients, key, keyPart) ? Failure::None : Failure::NoMemory;
    if (keys.made) {
        key = SecretBytes(keys.made->key.Size());
        if (!key.Valid())
            return Failure::NoMemory;
        std::memcpy(key.Data(), keys.made->key.Data(), key.Size());
        keyPart = keys.made->keyPart;
        return Failure::None;
    }
    EncryptionPrefix prefix;
    prefix.cost = WriteKdfCost();
    // A new salt for each derivation, so the same passphrase gives a different key each time.
    randombytes_buf(prefix.salt.data(), prefix.salt.size());
    if (Failure fault = FaultOf(DeriveKeyUnlessStopped(Bytes(keys.passphrase), prefix.salt, prefix.cost, key));
        fault != Failure::None)
        return fault;
    const PrefixBytes bytes = WritePrefix(prefix);
    // Leaves off the last StreamHeaderSize bytes of the prefix, for which nothing has been set
    // here.
    keyPart.assign(bytes.begin(), bytes.end() - StreamHeaderSize);
    return Failure::None;
}

Failure OpenFileKey(std::uint8_t method, const FileKeys& keys, const ReadExactly& read, OpenedKey& opened)
{
    if (method == ToRecipients) {
        // The prefix grows with the number of recipients, so the count is read and checked first.
        // The resize below keeps those bytes, and the second read fills in behind them.
        opened.prefix.assign(RecipientsCountSize, 0);
        if (Failure fault = read(opened.prefix.data(), RecipientsCountSize); fault != Failure::None)
            return fault;
        std::size_t count = 0;
        if (OpenResult r = ParseRecipientCount(std::span<const std::uint8_t, RecipientsCountSize>(
                opened.prefix.data(), RecipientsCountSize), count);
            r != OpenResult::Ok)
            return FaultOf(r);
        opened.prefix.resize(RecipientsPrefixSize(count));
        if (Failure fault =
                read(opened.prefix.data() + RecipientsCountSize, opened.prefix.size() - RecipientsCountSize);
            fault != Failure::None)
            return fault;
        opened.layout = ChunkLayout::SealedMetadata;
        opened.wrongKeyFirst = false;
        // Tested only after the whole prefix was read: the caller needs its bytes, and the source
        // has to stand at the first chunk even when the key is known.
        if (keys.opened != nullptr)
            return CopyKey(*keys.opened, opened.key);
        return FaultOf(OpenFileKey(opened.prefix, keys.identities, opened.key));
    }
    PrefixBytes bytes {};
    if (Failure fault = read(bytes.data(), bytes.size()); fault != Failure::None)
        return fault;
    EncryptionPrefix prefix;
    // Checked before any derivation, so values out of range never reach that slow call.
    switch (ParsePrefix(bytes, prefix)) {
    case PrefixCheck::UnknownLayout: return Failure::UnknownLayout;
    case PrefixCheck::OutOfRange: return Failure::Damaged;
    case PrefixCheck::Usable: break;
    }
    opened.prefix.assign(bytes.begin(), bytes.end());
    opened.layout = prefix.layout == PlainMetadataLayout ? ChunkLayout::PlainMetadata : ChunkLayout::SealedMetadata;
    // Deriving gives a key for any passphrase, right or wrong, so a mistyped one shows only when
    // the first chunk is opened. The recipients branch sets this to false.
    opened.wrongKeyFirst = true;
    if (keys.opened != nullptr)
        return CopyKey(*keys.opened, opened.key);
    return FaultOf(DeriveKeyUnlessStopped(Bytes(keys.passphrase), prefix.salt, prefix.cost, opened.key));
}

} // namespace zarn

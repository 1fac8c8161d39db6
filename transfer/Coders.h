#pragma once
// The coders of the stages (transfer/Engine.h), each over its codec framer:
// the check of the data, records made and restored, the scrambler, sealed
// chunks, the header, uuencoded lines.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "codec/EncryptionFramer.h"
#include "codec/Scrambling.h"
#include "codec/SealedMetadata.h"
#include "codec/UuText.h"
#include "transfer/Engine.h"
#include "transfer/FileKeys.h"

namespace zarn::stream {

// The CRC-32 of the data as it reaches the coder; the data passes unchanged.
class CheckCoder final : public Coder {
public:
    std::vector<CoderStage> Stages() override;
    std::uint32_t Crc() const { return crc_; }

private:
    std::uint32_t crc_ = 0;
};

// The records of codec/Records.h, one for each ChunkSize bytes; a piece holds whole chunks but the last.
class CompressCoder final : public Coder {
public:
    std::vector<CoderStage> Stages() override;
};

// Restores the records whose starts in `bytes` the source gave in `records`.
// A record that cannot be restored is damage: it fails its piece, or, with
// KeepBeforeDamage (a file step), ends the data after the records before it.
class RestoreCoder final : public Coder {
public:
    enum OnDamage { FailThePiece, KeepBeforeDamage };
    explicit RestoreCoder(OnDamage onDamage = FailThePiece) : keepBefore_(onDamage == KeepBeforeDamage) {}
    std::vector<CoderStage> Stages() override;

private:
    bool keepBefore_;
};

// Check bytes in front, then the data XORed with the keystream of `scrambler`.
class ScrambleCoder final : public Coder {
public:
    explicit ScrambleCoder(const Scrambler& scrambler) : scrambler_(scrambler) {}
    Failure Begin(std::vector<unsigned char>& front) override;
    std::vector<CoderStage> Stages() override;
    // The data bytes XORed so far.
    std::uint64_t Done() const { return static_cast<std::uint64_t>(done_); }

private:
    const Scrambler& scrambler_;
    std::int64_t done_ = 0;
};

// The prefix of the file key and the sealed metadata in front, then the
// chunks of the data (methods 3 and 4). Begin makes the file key from `keys`
// (deriving it from the passphrase, or sealing it to the recipients) and then
// calls `keyMade`. Each part of a piece is sealed on its own, so a file step
// writes what each read gave, and the last chunk apart.
class EncryptCoder final : public Coder {
public:
    // `header` is the header as stored in front of the result.
    EncryptCoder(const FileKeys& keys, std::span<const std::uint8_t, HeaderSize> header,
                 const SealedMetadata& metadata, std::function<void()> keyMade = {})
        : keys_(keys), header_(header), metadata_(metadata), keyMade_(std::move(keyMade))
    {
    }
    Failure Begin(std::vector<unsigned char>& front) override;
    std::vector<CoderStage> Stages() override;

private:
    FileKeys keys_;
    std::span<const std::uint8_t, HeaderSize> header_;
    SealedMetadata metadata_;
    std::function<void()> keyMade_;
    EncryptFramer framer_;
};

// Opens the chunks of encrypted data with `framer`, begun on the prefix:
// for each part a piece holds, a part for each plaintext piece opened, then
// one that moves the position by the part read. A chunk that fails ends the
// data after the plaintext opened before it.
class DecryptCoder final : public Coder {
public:
    explicit DecryptCoder(DecryptFramer& framer) : framer_(framer) {}
    std::vector<CoderStage> Stages() override;

private:
    DecryptFramer& framer_;
};

// The header in front of everything; the data passes unchanged.
class HeaderCoder final : public Coder {
public:
    explicit HeaderCoder(std::span<const std::uint8_t, HeaderSize> header) : header_(header) {}
    Failure Begin(std::vector<unsigned char>& front) override;
    std::vector<CoderStage> Stages() override { return {}; }

private:
    std::span<const std::uint8_t, HeaderSize> header_;
};

// The begin line in front; the bytes in front of it and the data become
// data lines; the end lines follow the last.
class UuEncodeCoder final : public Coder {
public:
    UuEncodeCoder(std::string beginLine, std::string endLines)
        : beginLine_(std::move(beginLine)), endLines_(std::move(endLines))
    {
    }
    Failure Begin(std::vector<unsigned char>& front) override;
    std::vector<CoderStage> Stages() override;

private:
    std::string beginLine_;
    std::string endLines_;
    UuLineCarry lines_;
};

} // namespace zarn::stream

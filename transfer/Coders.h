#pragma once
// The coders of the stages (transfer/Engine.h), each over its codec framer:
// the check of the data, records made and restored, the scrambler, sealed
// chunks, the header, uuencoded lines made and decoded.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "codec/EncryptionFramer.h"
#include "codec/Records.h"
#include "codec/Scrambling.h"
#include "codec/SealedMetadata.h"
#include "codec/UuText.h"
#include "codec/UuTextDecoder.h"
#include "codec/ZarnHeader.h"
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
//
// Splitting, the coder finds the records itself in data of any size, at most
// `limit` a piece, and holds the rest for the next pieces: a record longer
// than any written is damage, one that the data's end cuts a read error, and
// the failure that ended a piece's data (Piece::ending) comes before both.
class RestoreCoder final : public Coder {
public:
    enum OnDamage { FailThePiece, KeepBeforeDamage };
    explicit RestoreCoder(OnDamage onDamage = FailThePiece) : keepBefore_(onDamage == KeepBeforeDamage) {}
    struct Split {
        std::size_t limit;
    };
    explicit RestoreCoder(Split split) : keepBefore_(false), limit_(split.limit) {}
    std::vector<CoderStage> Stages() override;

    // Splitting: the pieces split, and after those the bytes held and
    // whether the data ended and nothing is held.
    StageTurns& Splits() { return split_; }
    std::size_t Held() const { return held_; }
    bool Drained() const { return drained_; }

private:
    Failure SplitRecords(Piece& piece);

    bool keepBefore_;
    std::size_t limit_ = 0;  // 0: the source splits the records
    RecordDecoder records_;
    StageTurns split_;
    std::size_t held_ = 0;
    bool drained_ = false;
};

// Check bytes in front, then the data XORed with the keystream of `scrambler`.
// Descrambling, the scrambler that `make` gives once the data begins, the
// check bytes taken off the front of the data (they must match), then the
// rest XORed alike.
class ScrambleCoder final : public Coder {
public:
    explicit ScrambleCoder(const Scrambler& scrambler) : scrambler_(scrambler), made_(true), checked_(true) {}
    explicit ScrambleCoder(std::function<Scrambler()> make) : make_(std::move(make)) {}
    Failure Begin(std::vector<unsigned char>& front) override;
    std::vector<CoderStage> Stages() override;
    // Leaves the generator where the draws so far leave it.
    void End() const;

private:
    Failure TakeCheck(Piece& piece);

    std::function<Scrambler()> make_;
    Scrambler scrambler_;
    bool made_ = false;
    bool checked_ = false;
    std::vector<unsigned char> check_;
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
// data after the plaintext opened before it, unless a failed read ended it.
//
// With `keys`, the coder takes the prefix off the front of the data itself
// and finds the key (`header` as read), calling `tried` once it tried.
class DecryptCoder final : public Coder {
public:
    explicit DecryptCoder(DecryptFramer& framer) : framer_(framer) {}
    DecryptCoder(const FileKeys& keys, const ZarnHeader& header, std::function<void()> tried);
    std::vector<CoderStage> Stages() override;

private:
    struct Opening {
        FileKeys keys;
        ZarnHeader stored;
        std::function<void()> tried;
        SecretVector held;  // the data so far, while the prefix is not whole
    };
    Failure Open(Piece& piece);

    DecryptFramer own_;
    DecryptFramer& framer_;
    std::optional<Opening> opening_;
    bool ended_ = false;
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

// Takes the header off the front of the data; the rest passes unchanged.
class StripHeaderCoder final : public Coder {
public:
    std::vector<CoderStage> Stages() override;

private:
    std::vector<unsigned char> header_;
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

// Uudecodes the text the pieces hold (codec/UuTextDecoder.h), in order: a
// piece leaves with its lines' bytes and one part for them that moves the
// position by the text they took (PartPerLine: a part without bytes for the
// begin line, then one for each data line). Where the text ends, `ending`
// says how: None after "end" (nothing after it yields bytes), DamagedUuencode
// for a damaged text or one without a begin line; a piece whose read failed
// (Read) is taken, but for its last window, as a text that goes on.
// The engine drops the pieces after a failed one unseen: a runner that reads
// the rest of a text after a fault of the data (SourceBytes::TextFirst) reads
// the pieces with TextPieces and calls Decode on each itself, then goes on
// through the rest of the input until Over() or a failed read.
class UuDecodeCoder final : public Coder {
public:
    enum Parts { OnePart, PartPerLine };
    // `enough`: the text counts as over once that many bytes are decoded (a look at its start).
    explicit UuDecodeCoder(Parts parts = OnePart, std::size_t enough = SIZE_MAX)
        : perLine_(parts == PartPerLine), enough_(enough)
    {
    }
    std::vector<CoderStage> Stages() override;
    // The stage's work.
    void Decode(Piece& piece);

    // More while the text goes on, then End, Damaged or NotUuencoded; like
    // Begun() and Position(), on any thread.
    UuTextDecoder::Line Ending() const { return ending_; }
    bool Over() const { return ending_ != UuTextDecoder::Line::More; }
    bool Begun() const { return begun_; }
    // The begin line's name, once Begun() (empty before).
    const std::string& Name() const { return text_.Name(); }
    // The text bytes of the lines taken so far.
    std::int64_t Position() const { return position_; }
    std::size_t Pending() const { return text_.Pending(); }

private:
    bool perLine_;
    std::size_t enough_;
    std::size_t decoded_ = 0;
    std::int64_t parted_ = 0;  // the text the parts so far moved past
    UuTextDecoder text_;
    std::atomic<UuTextDecoder::Line> ending_ {UuTextDecoder::Line::More};
    std::atomic<bool> begun_ {false};
    std::atomic<std::int64_t> position_ {0};
};

// The pieces of a text for `text`, read through `read` (the count read, 0 at
// the end, -1 on failure) no further than its lines go: each read tops up a
// buffer of `block` bytes after what the coder keeps of the next line, as a
// line reader refills, and none follows once the text is over. A requested
// stop fails the read.
class TextPieces final : public PieceSource {
public:
    using ReadFunction = std::function<std::int64_t(void* buffer, std::size_t count)>;
    TextPieces(const UuDecodeCoder& text, std::size_t block, ReadFunction read)
        : text_(text), block_(block), read_(std::move(read))
    {
    }
    Failure Start() override { return Failure::None; }
    Failure Fill(Piece& piece) override;

private:
    const UuDecodeCoder& text_;
    std::size_t block_;
    ReadFunction read_;
};

} // namespace zarn::stream

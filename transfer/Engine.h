#pragma once
// The one engine of both runners: pieces of data read from a source, passed
// through a list of coders (one per stage of the Plan, each over its codec
// framer) and written to a sink, on the ordered job pool
// (transfer/OrderedJobs.h). A coder's work on a piece runs in order (a
// carry, an offset, a chained cipher) or on many pieces at once (a block
// codec, a keystream that can jump, independent lines).
//
// Typical use:
//     CompressCoder compress;
//     UuEncodeCoder uuencode(beginLine, endLines);
//     Coder* coders[] = {&compress, &uuencode};
//     std::vector<unsigned char> front;
//     Failure failure = BeginCoders(coders, front);
//     if (failure == Failure::None)
//         failure = RunCoders(source, coders, front, sink, threads, [] { ... progress ... });

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "codec/Encryption.h"
#include "transfer/Failure.h"
#include "transfer/OrderedJobs.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

// A piece of the data on its way through the coders. A coder reads Data()
// and leaves its result in `bytes` or, when it is no secret (sealed chunks,
// uuencoded lines), in `text`.
struct Piece : JobBase {
    SecretVector bytes;
    SecretVector spare;                    // room a coder codes into, then swaps with `bytes`
    std::vector<unsigned char> text;
    std::vector<unsigned char> spareText;  // the same for `text`
    bool inText = false;                   // the data is in `text`
    std::int64_t at = 0;                   // where a sink that writes at offsets puts the data
    std::int64_t from = 0;                 // where a source that reads at offsets takes it
    // Scratch of the coder at work, set in its stage in order for the stage after it.
    std::vector<unsigned char> head;       // bytes carried in front of the data
    std::int64_t offset = 0;               // where the data starts in the coder's whole input
    std::uint32_t crc = 0;
    std::vector<std::size_t> records;      // where each record starts in `bytes`
    // How a file step writes the data: one write for each part, in order.
    // Set by the source and by the coders that change the data's size.
    struct Part {
        std::size_t size = 0;
        std::int64_t advance = 0;  // the source bytes the part stands for; 0 moves no position
    };
    std::vector<Part> parts;
    // How reading ended after the piece's data: a file step's sink reports
    // it once the data is written; the stream writes nothing of the piece.
    Failure ending = Failure::None;
    // The source's data ends with this piece or before it: set with `last`,
    // or before it when a coder still holds data for pieces of its own.
    bool dataEnded = false;

    std::span<const unsigned char> Data() const
    {
        return inText ? std::span<const unsigned char>(text) : std::span<const unsigned char>(bytes);
    }
};

// A coder's work on one piece; a failure ends the run.
using PieceWork = std::function<Failure(Piece&)>;
struct CoderStage {
    bool inOrder = false;
    PieceWork run;
    bool alone = false;  // one piece at a time, in any order (OrderedJobs)
};

class Coder {
public:
    virtual ~Coder() = default;
    // Before the first piece: `front` holds the bytes the coders before this
    // one put in front of the data; the coder adds its own (a header, check
    // bytes, a prefix) or takes them into its coding (a uuencoded text).
    [[nodiscard]] virtual Failure Begin(std::vector<unsigned char>& front)
    {
        (void)front;
        return Failure::None;
    }
    // The coder's work on each piece, in this order.
    virtual std::vector<CoderStage> Stages() = 0;
};

class PieceSource {
public:
    virtual ~PieceSource() = default;
    // Reads up to the data, once the coders have begun.
    [[nodiscard]] virtual Failure Start() { return Failure::None; }
    // Fills `piece.bytes` with the next data and marks the last piece.
    [[nodiscard]] virtual Failure Fill(Piece& piece) = 0;
    // The source's work on each piece after Fill, before the coders': none,
    // unless a source reads its pieces on many threads.
    virtual std::vector<CoderStage> Stages() { return {}; }
    // A piece failed: a source that waits for the coders waits no more.
    virtual void Abandon() {}
};

// The pieces a coder's stage in order is through, for a source that reads
// what that stage's state asks for: the source waits for the pieces before.
class StageTurns {
public:
    void Through(std::int64_t index);
    // Waits until the pieces before `index` are through; false once a piece
    // failed (Abandon) or a stop is asked for.
    [[nodiscard]] bool WaitBefore(std::int64_t index);
    void Abandon();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::int64_t through_ = 0;
    bool abandoned_ = false;
};

class PieceSink {
public:
    virtual ~PieceSink() = default;
    // Takes the bytes in front of the data, before the first piece.
    [[nodiscard]] virtual Failure WriteFront(std::span<const unsigned char>) { return Failure::None; }
    // Takes the data of each piece, in order.
    [[nodiscard]] virtual Failure Write(Piece& piece) = 0;
    // The sink's work on each piece, after the coders': Write in order, unless
    // a sink has stages of its own; the first runs in order, WriteFront
    // before it for the first piece.
    virtual std::vector<CoderStage> Stages()
    {
        return {{true, [this](Piece& piece) { return Write(piece); }}};
    }
};

// A stream's Output, written in large pieces (OutputGather).
class OutputSink final : public PieceSink {
public:
    explicit OutputSink(Output& output) : out_(output) {}
    Failure WriteFront(std::span<const unsigned char> bytes) override;
    Failure Write(Piece& piece) override;

private:
    OutputGather out_;
};

// Begins `coders` in order, gathering in `front` the bytes in front of the
// data; the first failure.
[[nodiscard]] Failure BeginCoders(std::span<Coder* const> coders, std::vector<unsigned char>& front);

// Starts `source`, then runs `coders` over its pieces into `sink` on
// `threads` threads, `front` written before the first piece, calling
// `progress` on the calling thread now and then; `ahead` pieces may be coded
// ahead of a late one, as for OrderedJobs (0 for big pieces). Returns the
// first failure by piece order (Interrupted for a stop); the system's reason
// for a failed read or write becomes the calling thread's failure reason.
[[nodiscard]] Failure RunCoders(PieceSource& source, std::span<Coder* const> coders,
                                std::span<const unsigned char> front, PieceSink& sink, unsigned threads,
                                const std::function<void()>& progress,
                                unsigned ahead = OrderedJobs<Piece>::MostAhead);

} // namespace zarn::stream

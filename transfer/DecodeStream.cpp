#include "transfer/StreamRun.h"

#include <atomic>
#include <utility>
#include <vector>

#include "codec/Scrambling.h"
#include "transfer/Coders.h"
#include "transfer/Engine.h"
#include "transfer/FileKeys.h"
#include "transfer/HeaderCheck.h"
#include "transfer/Plan.h"
#include "transfer/SourceBytes.h"

namespace zarn::stream {
namespace {

// Input bytes read per piece; whole records of the data are restored by the
// piece, at most PieceRecords, and the rest waits for the next pieces. A
// piece holds about PieceBytes + PieceRecords * BufferSize (0.8 MiB);
// OrderedJobs keeps the thread count plus 2 (plus up to 16) of them, 40 MiB
// at 32 threads. A piece's input fills it up with the records held.
constexpr std::size_t PieceBytes = IoSize;
constexpr std::size_t PieceRecords = 18;

// The input (uudecoded when it is a uuencoded text) in pieces, the first
// with `front` bytes more for the coders to take. A failed read ends the data
// after what it got. With `restore`, a piece waits for the pieces before it
// to be split and takes the input that fills it up with the records held;
// after the end of the input the pieces go on, empty, until the records are
// all restored.
class InputPieces final : public PieceSource {
public:
    InputPieces(SourceBytes& source, std::size_t front, RestoreCoder* restore)
        : source_(source), front_(front), restore_(restore)
    {
    }

    Failure Start() override { return source_.Start(); }

    Failure Fill(Piece& piece) override
    {
        piece.bytes.clear();
        std::size_t held = 0;
        bool drained = false;
        if (restore_ != nullptr && !restore_->WaitSplit(piece.index, held, drained)) {
            piece.last = true;  // a piece before failed
            return Failure::None;
        }
        if (ended_) {
            piece.dataEnded = true;
            piece.last = drained;
            return Failure::None;
        }
        const std::size_t want = PieceBytes - held + std::exchange(front_, 0);
        piece.bytes.resize(want);
        std::size_t got = 0;
        piece.ending = source_.Fill(piece.bytes.data(), want, got);
        consumed_.store(source_.Consumed());
        piece.bytes.resize(got);
        ended_ = got < want || piece.ending != Failure::None;
        piece.dataEnded = ended_;
        piece.last = ended_ && (restore_ == nullptr || piece.ending != Failure::None);
        return Failure::None;
    }

    void Abandon() override
    {
        if (restore_ != nullptr)
            restore_->Abandon();
    }
    std::int64_t Consumed() const { return consumed_.load(); }

private:
    SourceBytes& source_;
    std::size_t front_;
    RestoreCoder* restore_;
    bool ended_ = false;
    std::atomic<std::int64_t> consumed_ {0};
};

// Fails the piece whose data a failure ended (Piece::ending) once the coders
// before have seen it, so that nothing of it is written.
class EndingCoder final : public Coder {
public:
    std::vector<CoderStage> Stages() override
    {
        return {{false, [](Piece& piece) { return piece.ending; }}};
    }
};

} // namespace

Failure DecodeStream(StepHost& host, const TransferRequest& request, const SourceAnalysis& analysis, Input& input,
                     Output& output, unsigned threads)
{
    const ZarnHeader& header = analysis.header;
    if (const Failure undecodable = FirstUndecodable(header); undecodable != Failure::None)
        return undecodable;
    // The stream names no temporary, but draws what the steps' names draw.
    DrawTemporaryNames(Temporaries::Decode);
    const Plan plan = DecodePlan(analysis);
    StripHeaderCoder strip;
    ScrambleCoder descramble([&] {
        const Scrambler scrambler = Scrambler::ForSalt(PassphraseKey(request.passphrase), header.GetSalt());
        request.PassphraseTaken();
        return scrambler;
    });
    DecryptCoder decrypt(KeysOf(request), header, [&] { request.PassphraseTaken(); });
    RestoreCoder restore(RestoreCoder::Split {PieceRecords});
    CheckCoder check;
    EndingCoder ending;
    std::vector<Coder*> coders;
    for (const zarn::Stage stage : plan.stages)
        switch (stage) {
        case zarn::Stage::StripHeader: coders.push_back(&strip); break;
        case zarn::Stage::Descramble: coders.push_back(&descramble); break;
        case zarn::Stage::Decrypt: coders.push_back(&decrypt); break;
        case zarn::Stage::Decompress: coders.push_back(&restore); break;
        default: break;  // UuDecode: the source's own
        }
    // The restored data must match the check the header stores.
    if (plan.checked)
        coders.push_back(&check);
    coders.push_back(&ending);

    host.OpenProgress(plan.progressText);
    // Unknown (-1) for a pipe.
    host.SetTotal(input.Size());
    SourceBytes source(input, analysis.uuencoded);
    // The first piece holds the header and the check bytes besides a piece of data.
    const std::size_t front = HeaderSize + (plan.scramble ? ScrambleCheckSize : 0);
    InputPieces pieces(source, front, plan.compress ? &restore : nullptr);
    OutputSink sink(output);
    Failure failure = RunCoders(pieces, coders, {}, sink, ThreadCount(threads),
                                [&] { host.SetPosition(pieces.Consumed()); });
    // The last position, whatever the pace of the updates.
    if (failure == Failure::None)
        host.SetPosition(pieces.Consumed());
    if (failure == Failure::None && plan.checked && *header.StoredCheck() != check.Crc())
        failure = Failure::Damaged;
    failure = source.TextFirst(failure);
    host.CloseProgress();
    // Leaves the generator where the bytes descrambled leave it.
    descramble.End();
    return RunEnded(failure);
}

} // namespace zarn::stream

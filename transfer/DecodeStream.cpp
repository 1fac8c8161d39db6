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
#include "transfer/PositionedSink.h"
#include "transfer/SourceBytes.h"
#include "platform/Interrupt.h"

namespace zarn::stream {
namespace {

// Input bytes read per piece; whole records of the data are restored by the
// piece, at most PieceRecords, and the rest waits for the next pieces. A
// piece holds about PieceBytes + PieceRecords * BufferSize (0.8 MiB);
// OrderedJobs keeps the thread count plus 2 (plus up to 16) of them, 40 MiB
// at 32 threads. A piece's input fills it up with the records held.
constexpr std::size_t PieceBytes = IoSize;
constexpr std::size_t PieceRecords = 18;

// A uuencoded input's text, uudecoded by the first coder. The source reads a
// piece once the coder has taken the ones before, and keeps the text of the
// piece it read last, so that after a fault of the data the rest of the text
// is read on from where the coder stands.
class TextCoder final : public Coder {
public:
    std::vector<CoderStage> Stages() override
    {
        return {{true, [this](Piece& piece) {
                     text_.Decode(piece);
                     piece.parts.clear();  // the stream's pieces are written whole
                     decoded_ = piece.index + 1;
                     taken_.Through(piece.index);
                     return Failure::None;
                 }}};
    }
    StageTurns& Taken() { return taken_; }
    bool Over() const { return text_.Over(); }
    std::int64_t Position() const { return text_.Position(); }
    void Keep(const Piece& piece)
    {
        kept_.index = piece.index;
        kept_.bytes = piece.bytes;
        kept_.dataEnded = piece.dataEnded;
        kept_.ending = piece.ending;
    }

    // What a run that ended with `fault` reports. The steps uudecode the
    // whole text before they look at its data: after a fault of the data,
    // the rest of the text is read (and not kept for a second look), and a
    // text that turns out damaged (DamagedUuencode) or cut short (Read) wins.
    Failure TextFirst(Failure fault, Input& input)
    {
        const bool dataFault = fault != Failure::None && fault != Failure::Interrupted && fault != Failure::Write;
        if (!dataFault || platform::StopRequested())
            return fault;
        if (auto* replay = dynamic_cast<ReplayInput*>(&input))
            replay->StopRecording();
        TextPieces pieces(text_, PieceBytes, [&input](void* buffer, std::size_t count) {
            return input.Read(buffer, count);
        });
        bool untaken = decoded_ <= kept_.index;
        while (kept_.ending == Failure::None && !text_.Over()) {
            if (!untaken)
                (void)pieces.Fill(kept_);
            untaken = false;
            text_.Decode(kept_);
        }
        if (kept_.ending != Failure::None)
            return kept_.ending;
        return text_.Ending() == UuTextDecoder::Line::End ? fault : Failure::DamagedUuencode;
    }

private:
    UuDecodeCoder text_;
    StageTurns taken_;
    std::int64_t decoded_ = 0;
    Piece kept_;
};

// The input in pieces, the first with `front` bytes more for the coders to
// take. A failed read ends the data after what it got. A piece waits for the
// pieces before it to be split by `restore` (or taken by `text`) and takes
// the input that fills it up with the records held; after the end of the
// data the pieces go on, empty, until the records are all restored.
class InputPieces final : public PieceSource {
public:
    InputPieces(Input& input, std::size_t front, RestoreCoder* restore, TextCoder* text)
        : input_(input, false), front_(front), restore_(restore), text_(text)
    {
    }

    Failure Start() override { return Failure::None; }

    Failure Fill(Piece& piece) override
    {
        piece.bytes.clear();
        StageTurns* before = restore_ != nullptr ? &restore_->Splits() : text_ != nullptr ? &text_->Taken() : nullptr;
        if (before != nullptr && !before->WaitBefore(piece.index)) {
            piece.last = true;  // a piece before failed
            return Failure::None;
        }
        if (ended_ || (text_ != nullptr && text_->Over())) {
            ended_ = piece.dataEnded = true;
            piece.last = restore_ == nullptr || restore_->Drained();
            return Failure::None;
        }
        const std::size_t want = PieceBytes - (restore_ != nullptr ? restore_->Held() : 0) + std::exchange(front_, 0);
        piece.bytes.resize(want);
        std::size_t got = 0;
        piece.ending = input_.Fill(piece.bytes.data(), want, got);
        read_.store(input_.Consumed());
        piece.bytes.resize(got);
        ended_ = got < want || piece.ending != Failure::None;
        piece.dataEnded = ended_;
        piece.last = ended_ && (restore_ == nullptr || piece.ending != Failure::None);
        if (text_ != nullptr)
            text_->Keep(piece);
        return Failure::None;
    }

    void Abandon() override
    {
        if (restore_ != nullptr)
            restore_->Splits().Abandon();
        if (text_ != nullptr)
            text_->Taken().Abandon();
    }
    // The input bytes consumed: those read, or the text the lines took.
    std::int64_t Consumed() const { return text_ != nullptr ? text_->Position() : read_.load(); }

private:
    SourceBytes input_;
    std::size_t front_;
    RestoreCoder* restore_;
    TextCoder* text_;
    bool ended_ = false;
    std::atomic<std::int64_t> read_ {0};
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
    TextCoder text;
    std::vector<Coder*> coders;
    for (const zarn::Stage stage : plan.stages)
        switch (stage) {
        case zarn::Stage::UuDecode: coders.push_back(&text); break;
        case zarn::Stage::StripHeader: coders.push_back(&strip); break;
        case zarn::Stage::Descramble: coders.push_back(&descramble); break;
        case zarn::Stage::Decrypt: coders.push_back(&decrypt); break;
        case zarn::Stage::Decompress: coders.push_back(&restore); break;
        default: break;
        }
    // The restored data must match the check the header stores.
    if (plan.checked)
        coders.push_back(&check);
    coders.push_back(&ending);

    host.OpenProgress(plan.progressText);
    // Unknown (-1) for a pipe.
    host.SetTotal(input.Size());
    // The first piece holds the header and the check bytes besides a piece of data.
    const std::size_t front = plan.uudecode ? 0 : HeaderSize + (plan.scramble ? ScrambleCheckSize : 0);
    InputPieces pieces(input, front, plan.compress ? &restore : nullptr, plan.uudecode ? &text : nullptr);
    PositionedSink sink(output);
    Failure failure = RunCoders(pieces, coders, {}, sink, ThreadCount(threads),
                                [&] { host.SetPosition(pieces.Consumed()); });
    // The last position, whatever the pace of the updates.
    if (failure == Failure::None)
        host.SetPosition(pieces.Consumed());
    if (failure == Failure::None && plan.checked && *header.StoredCheck() != check.Crc())
        failure = Failure::Damaged;
    if (plan.uudecode)
        failure = text.TextFirst(failure, input);
    host.CloseProgress();
    // Leaves the generator where the bytes descrambled leave it.
    descramble.End();
    return RunEnded(failure);
}

} // namespace zarn::stream

#include "transfer/StreamRun.h"

#include <atomic>
#include <optional>
#include <vector>

#include "codec/Records.h"
#include "codec/Scrambling.h"
#include "transfer/Coders.h"
#include "transfer/DataSource.h"
#include "transfer/DecryptedData.h"
#include "transfer/Engine.h"
#include "transfer/FileKeys.h"
#include "transfer/HeaderCheck.h"
#include "transfer/Plan.h"
#include "transfer/PositionedSink.h"
#include "transfer/SourceBytes.h"

namespace zarn::stream {
namespace {

// Data bytes read per piece; whole records of them are restored by the
// piece, at most PieceRecords, and the rest passes on to the next piece. A
// piece holds about PieceBytes + PieceRecords * BufferSize (0.8 MiB);
// OrderedJobs keeps the thread count plus 2 (plus up to 16) of them, 40 MiB
// at 32 threads.
constexpr std::size_t PieceBytes = IoSize;
constexpr std::size_t PieceRecords = 18;

// The data behind the header in pieces: the source read up to the data (the
// begin line, the header, the check bytes or the prefix of encrypted data,
// deriving its key), then the data descrambled or decrypted, in whole
// records when it is compressed.
class DataPieces final : public PieceSource {
public:
    DataPieces(const TransferRequest& request, const SourceAnalysis& analysis, const Plan& plan, SourceBytes& source)
        : request_(request), analysis_(analysis), plan_(plan), source_(source)
    {
    }

    Failure Start() override
    {
        if (Failure failure = source_.Start(); failure != Failure::None)
            return failure;
        Scrambler scrambler;
        for (const zarn::Stage stage : plan_.stages) {
            Failure failure = Failure::None;
            switch (stage) {
            case zarn::Stage::StripHeader: failure = Skip(HeaderSize); break;
            case zarn::Stage::Descramble: failure = Check(scrambler); break;
            case zarn::Stage::Decrypt:
                data_ = &decrypted_.emplace(source_);
                failure = decrypted_->Start(KeysOf(request_), analysis_.header);
                request_.PassphraseTaken();
                break;
            default:  // UuDecode: the source's own; Decompress: a coder's
                break;
            }
            if (failure != Failure::None)
                return failure;
        }
        if (data_ == nullptr)
            data_ = &descrambled_.emplace(source_, plan_.scramble, scrambler);
        return Failure::None;
    }

    Failure Fill(Piece& piece) override
    {
        const Failure failure = plan_.compress ? FillRecords(piece) : FillPlain(piece);
        consumed_.store(source_.Consumed());
        return failure;
    }

    std::int64_t Consumed() const { return consumed_.load(); }
    // Leaves the generator where the bytes descrambled leave it.
    void End() const
    {
        if (descrambled_ && plan_.scramble)
            descrambled_->End();
    }

private:
    Failure Skip(std::size_t count)
    {
        unsigned char bytes[HeaderSize];
        std::size_t got = 0;
        return source_.Fill(bytes, count, got);
    }

    // The check bytes must match the passphrase's.
    Failure Check(Scrambler& scrambler)
    {
        scrambler = Scrambler::ForSalt(PassphraseKey(request_.passphrase), analysis_.header.GetSalt());
        request_.PassphraseTaken();
        scrambler.End();
        unsigned char check[ScrambleCheckSize];
        std::size_t got = 0;
        if (Failure failure = source_.Fill(check, ScrambleCheckSize, got); failure != Failure::None)
            return failure;
        if (got < ScrambleCheckSize)
            return Failure::Read;
        const bool matches = scrambler.CheckMatches(check);
        scrambler.End();
        return matches ? Failure::None : Failure::WrongPassphrase;
    }

    Failure FillPlain(Piece& piece)
    {
        piece.bytes.resize(PieceBytes);
        std::size_t got = 0;
        const Failure failure = data_->Fill(piece.bytes.data(), PieceBytes, got);
        piece.bytes.resize(got);
        piece.last = got < PieceBytes;
        return failure;
    }

    // Whole records: the bytes after the last whole one (or after
    // PieceRecords) open the next piece. A record cut by the end is a read
    // error, one longer than any written is damage.
    Failure FillRecords(Piece& piece)
    {
        piece.bytes.resize(PieceBytes);
        const std::size_t kept = records_.TakeCarried(piece.bytes);
        std::size_t got = 0;
        if (kept < PieceBytes && !dataEnded_) {
            if (Failure failure = data_->Fill(piece.bytes.data() + kept, PieceBytes - kept, got);
                failure != Failure::None)
                return failure;
            dataEnded_ = got < PieceBytes - kept;
        }
        std::size_t used = 0;
        if (records_.Update({piece.bytes.data(), kept + got}, PieceRecords, piece.records, used) ==
            RecordSplitter::Result::TooLong)
            return Failure::Damaged;
        piece.bytes.resize(used);
        piece.last = dataEnded_ && records_.End();
        if (dataEnded_ && !records_.End() && piece.records.size() < PieceRecords)
            return Failure::Read;
        return Failure::None;
    }

    const TransferRequest& request_;
    const SourceAnalysis& analysis_;
    const Plan& plan_;
    SourceBytes& source_;
    std::optional<DescrambledData> descrambled_;
    std::optional<DecryptedData> decrypted_;
    DataSource* data_ = nullptr;
    RecordSplitter records_;  // carries what is read, not yet restored
    bool dataEnded_ = false;
    std::atomic<std::int64_t> consumed_ {0};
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
    RestoreCoder restore;
    CheckCoder check;
    std::vector<Coder*> coders;
    for (const zarn::Stage stage : plan.stages)
        if (stage == zarn::Stage::Decompress)
            coders.push_back(&restore);
    // The restored data must match the check the header stores.
    if (plan.checked)
        coders.push_back(&check);

    host.OpenProgress(plan.progressText);
    // Unknown (-1) for a pipe.
    host.SetTotal(input.Size());
    SourceBytes source(input, analysis.uuencoded);
    DataPieces pieces(request, analysis, plan, source);
    PositionedSink sink(output);
    Failure failure = RunCoders(pieces, coders, {}, sink, ThreadCount(threads),
                                [&] { host.SetPosition(pieces.Consumed()); });
    // The last position, whatever the pace of the updates.
    if (failure == Failure::None)
        host.SetPosition(pieces.Consumed());
    if (failure == Failure::None && plan.checked && *header.StoredCheck() != check.Crc())
        failure = Failure::Damaged;
    failure = source.TextFirst(failure);
    host.CloseProgress();
    pieces.End();
    return RunEnded(failure);
}

} // namespace zarn::stream

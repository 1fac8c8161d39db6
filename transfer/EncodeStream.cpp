#include "transfer/StreamRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "codec/Scrambling.h"
#include "codec/UuLineCodec.h"
#include "codec/UuText.h"
#include "codec/ZarnHeader.h"
#include "transfer/Coders.h"
#include "transfer/Engine.h"
#include "transfer/FileKeys.h"
#include "transfer/Plan.h"
#include "transfer/PositionedSink.h"
#include "transfer/PositionedSource.h"
#include "transfer/SourceBytes.h"
#include "transfer/Uuencode.h"
#include "transfer/Clock.h"
#include "platform/Process.h"
#include "platform/SystemLoad.h"

namespace zarn::stream {
namespace {

// Source bytes per piece: whole blocks, at least one large read.
constexpr std::size_t PieceBytes = 9 * ChunkSize;
static_assert(PieceBytes >= IoSize);

// The source's data (uudecoded when it is a uuencoded text) in pieces.
class SourcePieces final : public PieceSource {
public:
    explicit SourcePieces(SourceBytes& source) : source_(source) {}
    Failure Start() override { return source_.Start(); }
    Failure Fill(Piece& piece) override
    {
        piece.bytes.resize(PieceBytes);
        std::size_t got = 0;
        const Failure failure = source_.Fill(piece.bytes.data(), PieceBytes, got);
        consumed_.store(source_.Consumed());
        piece.bytes.resize(got);
        piece.last = got < PieceBytes;
        return failure;
    }
    std::int64_t Consumed() const { return consumed_.load(); }

private:
    SourceBytes& source_;
    std::atomic<std::int64_t> consumed_ {0};
};

std::span<const std::uint8_t, HeaderSize> BytesOf(const ZarnHeader& header)
{
    return std::span<const std::uint8_t, HeaderSize>(reinterpret_cast<const std::uint8_t*>(&header), HeaderSize);
}

class Encoder {
public:
    Encoder(StepHost& host, const TransferRequest& request, const SourceAnalysis& analysis, Input& input)
        : host_(host), request_(request), plan_(EncodePlan(request, analysis)), input_(input),
          source_(input, analysis.uuencoded), uuencodedSource_(analysis.uuencoded)
    {
    }

    Failure Run(unsigned threads, Output& output)
    {
        // The stream names no temporary, but draws what the steps' names draw.
        DrawTemporaryNames(Temporaries::Encode);
        std::uint16_t salt = 0;
        if (plan_.scramble) {
            scrambler_ = Scrambler::Begin(PassphraseKey(request_.passphrase));
            request_.PassphraseTaken();
            salt = scrambler_.Salt();
        }
        // Encrypted data keeps the texts and the date in its sealed metadata.
        if (plan_.header)
            header_ = plan_.encrypt ? SealedHeader(plan_.compress, EncryptionMethodFor(KeysOf(request_)))
                                    : FillHeader(plan_.compress, plan_.scramble, salt, plan_.headerName,
                                                 request_.message);
        std::vector<std::unique_ptr<Coder>> coders;
        // The header's check is of the data before any stage.
        if (plan_.header && !plan_.encrypt)
            coders.push_back(std::make_unique<CheckCoder>());
        for (const zarn::Stage stage : plan_.stages)
            if (std::unique_ptr<Coder> coder = CoderFor(stage))
                coders.push_back(std::move(coder));
        std::vector<Coder*> list;
        for (const auto& coder : coders)
            list.push_back(coder.get());

        host_.OpenProgress(plan_.progressText);
        // Unknown (-1) for a pipe.
        host_.SetTotal(input_.Size());
        // A regular file is read on the coders' threads, anything else in order.
        SourcePieces ordered(source_);
        std::optional<PositionedSource> positioned;
        if (!uuencodedSource_ && input_.ReadsAt())
            positioned.emplace(input_, PieceBytes);
        PieceSource& pieces = positioned ? static_cast<PieceSource&>(*positioned) : ordered;
        auto consumed = [&] { return positioned ? positioned->Consumed() : ordered.Consumed(); };
        PositionedSink sink(output);
        // The key is derived as the coders begin, while the progress box shows.
        std::vector<unsigned char> front;
        Failure failure = BeginCoders(list, front);
        if (failure == Failure::None)
            failure = RunCoders(pieces, list, front, sink, threads, [&] { host_.SetPosition(consumed()); });
        if (failure == Failure::None) {
            // The last position, whatever the pace of the updates.
            host_.SetPosition(consumed());
            if (plan_.header && !plan_.encrypt)
                StoreCheck(output, static_cast<const CheckCoder&>(*coders.front()).Crc());
        }
        host_.CloseProgress();
        if (scrambled_ != nullptr)
            scrambled_->End();
        return RunEnded(failure);
    }

private:
    std::unique_ptr<Coder> CoderFor(zarn::Stage stage)
    {
        switch (stage) {
        case zarn::Stage::Compress: return std::make_unique<CompressCoder>();
        case zarn::Stage::Scramble: {
            auto coder = std::make_unique<ScrambleCoder>(scrambler_);
            scrambled_ = coder.get();
            return coder;
        }
        case zarn::Stage::Encrypt: {
            const SealedMetadata metadata =
                MetadataFor(request_.storesNoName ? std::string() : SealedName(request_.source), request_.message,
                            uuencodedSource_ ? -1 : input_.Size());
            return std::make_unique<EncryptCoder>(KeysOf(request_), BytesOf(header_), metadata,
                                                  [this] { request_.PassphraseTaken(); });
        }
        case zarn::Stage::AddHeader:
            // The stream asks no question: its header is the request's answer.
            return plan_.header ? std::make_unique<HeaderCoder>(BytesOf(header_)) : nullptr;
        case zarn::Stage::UuEncode:
            beginLine_ = UuBeginLine(plan_.BeginLineName(plan_.header));
            return std::make_unique<UuEncodeCoder>(beginLine_, UuEndLines(host_));
        default:  // UuDecode: the source gives the uudecoded data
            return nullptr;
        }
    }

    // The header is written before the data's CRC-32 is known: it goes in
    // afterwards where the output can go back, and the file stays unchecked
    // where it cannot.
    void StoreCheck(Output& output, std::uint32_t crc)
    {
        header_.SetStoredCheck(crc);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&header_);
        if (!plan_.uuencode) {
            (void)output.Rewrite(8, {bytes + 8, 8});
            return;
        }
        // The header's first 45 bytes are the text's first data line.
        unsigned char line[UuMaxLineText];
        const std::size_t n = EncodeUuLine(bytes, UuLineBytes, line);
        (void)output.Rewrite(static_cast<std::int64_t>(beginLine_.size()), {line, n});
    }

    StepHost& host_;
    const TransferRequest& request_;
    const Plan plan_;
    Input& input_;
    SourceBytes source_;
    bool uuencodedSource_ = false;
    Scrambler scrambler_;
    const ScrambleCoder* scrambled_ = nullptr;
    ZarnHeader header_ {};
    std::string beginLine_;
};

} // namespace

unsigned DefaultThreads(unsigned allowed, double load)
{
    const unsigned busy = load > 0 ? static_cast<unsigned>(std::lround(load)) : 0;
    const unsigned free = allowed > busy ? allowed - busy : 0;
    return std::clamp(free, std::max((allowed + 1) / 2, 1u), std::max(allowed, 1u));
}

unsigned ThreadCount(unsigned requested)
{
    if (requested == 0) {
        // The cores this process may run on, fewer than those online under
        // taskset or a container's CPU set.
        requested = DefaultThreads(platform::ProcessorsAllowed(), platform::LoadAverage());
    }
    return std::clamp(requested, 1u, MaxThreads);
}

Failure EncodeStream(StepHost& host, const TransferRequest& request, const SourceAnalysis& kind, Input& input,
                     Output& output, unsigned threads)
{
    if (kind.damaged)
        return Failure::DamagedUuencode;
    return Encoder(host, request, kind, input).Run(ThreadCount(threads), output);
}

} // namespace zarn::stream

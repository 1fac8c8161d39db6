#include "transfer/StreamRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "codec/BlockCodec.h"
#include "transfer/CompressedStream.h"
#include "transfer/CopyErase.h"
#include "codec/Crc32.h"
#include "codec/EncryptionFramer.h"
#include "transfer/EncryptionSteps.h"
#include "transfer/FileKeys.h"
#include "codec/Generator.h"
#include "codec/Scrambling.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "codec/UuLineCodec.h"
#include "codec/Records.h"
#include "codec/ZarnHeader.h"
#include "transfer/Names.h"
#include "transfer/Plan.h"
#include "transfer/PipelineTexts.h"
#include "transfer/OrderedJobs.h"
#include "transfer/SourceBytes.h"
#include "transfer/StreamFaults.h"
#include "codec/UuText.h"
#include "platform/SystemLoad.h"

namespace zarn::stream {
namespace {

// Source bytes per job: whole blocks, at least one large read.
constexpr std::size_t JobBlocks = 9;
constexpr std::size_t JobBytes = JobBlocks * ChunkSize;
static_assert(JobBytes >= IoSize);

struct EncodeJob : JobBase {
    SecretVector input;
    std::size_t got = 0;
    SecretVector data;                 // the job's bytes after compressing and scrambling (or sealing)
    std::vector<unsigned char> sealed;
    std::vector<unsigned char> carry;  // the bytes before `data` on its first line
    std::vector<unsigned char> text;
    std::int64_t offset = 0;           // of `data` in the scrambled data
    std::uint32_t crc = 0;             // of the source bytes in `input`
};

class Encoder {
public:
    Encoder(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input, Output& output)
        : host_(host), request_(request), plan_(EncodePlan(request, kind)), input_(input), out_(output),
          source_(input, kind.uuencoded), uuencodedSource_(kind.uuencoded)
    {
    }

    TransferOutcome Run(unsigned threads, Output& output)
    {
        // The stream names no temporary, but draws what the steps' names draw.
        DrawTemporaryNames(Temporaries::Encode);
        compress_ = plan_.compress;
        encrypt_ = plan_.encrypt;
        scramble_ = plan_.scramble;
        uuencode_ = plan_.uuencode;
        const bool withHeader = plan_.header;
        std::uint16_t salt = 0;
        if (scramble_) {
            scrambler_ = Scrambler::Begin(PassphraseKey(request_.passphrase));
            request_.PassphraseTaken();
            salt = scrambler_.Salt();
        }
        if (withHeader) {
            header_ = FillHeader(compress_, scramble_, salt, plan_.headerName, request_.message);
            // Encrypted data keeps the texts and the date in its sealed metadata.
            if (encrypt_)
                header_ = SealedHeader(compress_, EncryptionMethodFor(KeysOf(request_)));
        }
        if (uuencode_) {
            beginLine_ = UuBeginLine(plan_.BeginLineName(withHeader));
            trailer_ = UuEndLines(host_);
        }

        host_.OpenProgress(plan_.progressText);
        // Unknown (-1) for a pipe.
        host_.SetTotal(input_.Size());
        // The key is derived once, while the progress box shows.
        Fault fault = encrypt_ ? StartSealing() : Fault::None;
        if (withHeader) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&header_);
            preamble_.assign(bytes, bytes + HeaderSize);
        }
        if (scramble_)
            preamble_.insert(preamble_.end(), scrambler_.Check().begin(), scrambler_.Check().end());
        if (encrypt_)
            preamble_.insert(preamble_.end(), sealedStart_.begin(), sealedStart_.end());
        lines_ = UuLineCarry(uuencode_ ? std::span<const unsigned char>(preamble_) : std::span<const unsigned char>());
        if (fault == Fault::None)
            fault = source_.Start();
        if (fault == Fault::None) {
            OrderedJobs<EncodeJob> jobs(Stages());
            if (jobs.Run(threads, [&] { host_.SetPosition(consumed_.load()); }) != OrderedJobs<EncodeJob>::None)
                fault = faults_.First() == Fault::None ? Fault::Interrupted : faults_.First();
        }
        // The last position, whatever the pace of the updates.
        if (fault == Fault::None)
            host_.SetPosition(consumed_.load());
        if (fault == Fault::None && withHeader && !encrypt_)
            StoreCheck(output);
        host_.CloseProgress();
        if (scramble_)
            RandomSeed = scrambler_.StateAt(static_cast<std::uint64_t>(dataOffset_));
        return EndWith(host_, fault, input_.Name(), out_.Name(), faults_.Reason());
    }

private:
    std::vector<Stage<EncodeJob>> Stages()
    {
        std::vector<Stage<EncodeJob>> stages;
        stages.push_back({true, [this](EncodeJob& job) { return Read(job); }});
        stages.push_back({false, [this](EncodeJob& job) { return Code(job); }});
        if (scramble_) {
            stages.push_back({true, [this](EncodeJob& job) {
                                  job.offset = dataOffset_;
                                  dataOffset_ += static_cast<std::int64_t>(job.data.size());
                                  return true;
                              }});
            stages.push_back({false, [this](EncodeJob& job) {
                                  scrambler_.UpdateAt(static_cast<std::uint64_t>(job.offset), job.data);
                                  return true;
                              }});
        }
        if (encrypt_)
            stages.push_back({true, [this](EncodeJob& job) { return Seal(job); }});
        if (uuencode_) {
            stages.push_back({true, [this](EncodeJob& job) { return HandOnCarry(job); }});
            stages.push_back({false, [](EncodeJob& job) {
                                  job.text.clear();
                                  const std::size_t count =
                                      UuLineCarry::LineBytes(job.carry.size() + job.data.size(), job.last);
                                  AppendUuLines(job.carry, job.data, count, job.text);
                                  return true;
                              }});
        }
        stages.push_back({true, [this](EncodeJob& job) { return Write(job); }});
        return stages;
    }

    bool Read(EncodeJob& job)
    {
        job.input.resize(JobBytes);
        Fault fault = source_.Fill(job.input.data(), JobBytes, job.got);
        consumed_.store(source_.Consumed());
        if (fault != Fault::None) {
            faults_.Note(job.index, fault);
            return false;
        }
        job.last = job.got < JobBytes;
        return true;
    }

    // The header is written before the data's CRC-32 is known: it goes in
    // afterwards where the output can go back, and the file stays unchecked
    // where it cannot.
    void StoreCheck(Output& output)
    {
        header_.SetStoredCheck(crc_);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&header_);
        if (!uuencode_) {
            (void)output.Rewrite(8, {bytes + 8, 8});
            return;
        }
        // The header's first 45 bytes are the text's first data line.
        unsigned char line[UuMaxLineText];
        const std::size_t n = EncodeUuLine(bytes, UuLineBytes, line);
        (void)output.Rewrite(static_cast<std::int64_t>(beginLine_.size()), {line, n});
    }

    bool Code(EncodeJob& job)
    {
        job.crc = UpdateCrc32(0, {job.input.data(), job.got});
        if (!compress_) {
            job.data.assign(job.input.begin(), job.input.begin() + static_cast<std::ptrdiff_t>(job.got));
            return true;
        }
        job.data.resize(JobBlocks * (2 + ChunkSize + CompressSlack));
        std::size_t used = 0;
        for (std::size_t at = 0; at < job.got; at += ChunkSize) {
            const std::size_t n = std::min(ChunkSize, job.got - at);
            used += WriteRecord({job.input.data() + at, n},
                                {job.data.data() + used, RecordHeadSize + n + CompressSlack});
        }
        job.data.resize(used);
        return true;
    }

    // The file key, the prefix and the metadata chunk.
    Fault StartSealing()
    {
        SecretBytes key;
        std::vector<std::uint8_t> keyPart;
        const Fault made = MakeFileKey(KeysOf(request_), key, keyPart);
        request_.PassphraseTaken();
        if (made != Fault::None)
            return made;
        const std::span<const std::uint8_t, HeaderSize> header(reinterpret_cast<const std::uint8_t*>(&header_),
                                                               HeaderSize);
        const SealedMetadata metadata =
            MetadataFor(request_.storesNoName ? std::string() : SealedName(request_.source), request_.message,
                        uuencodedSource_ ? -1 : input_.Size());
        return framer_.Begin(key, keyPart, header, metadata, sealedStart_) ? Fault::None : Fault::NoMemory;
    }

    // Seals the job's data into chunks, in order; the framer keeps an
    // unfinished piece for the next job.
    bool Seal(EncodeJob& job)
    {
        job.sealed.clear();
        framer_.Update(job.data, job.sealed);
        if (job.last)
            framer_.End(job.sealed);
        job.data.assign(job.sealed.begin(), job.sealed.end());
        return true;
    }

    // The bytes of an unfinished line pass from job to job, in order.
    bool HandOnCarry(EncodeJob& job)
    {
        lines_.HandOn(job.data, job.last, job.carry);
        return true;
    }

    bool Write(EncodeJob& job)
    {
        auto bytes = [](const std::string& s) {
            return std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(s.data()), s.size());
        };
        bool ok = true;
        crc_ = CombineCrc32(crc_, job.crc, static_cast<std::int64_t>(job.got));
        if (job.index == 0)
            ok = uuencode_ ? out_.Append(bytes(beginLine_)) : out_.Append(preamble_);
        ok = ok && (uuencode_ ? out_.Append(job.text) : out_.Append(job.data));
        if (job.last) {
            ok = ok && (!uuencode_ || out_.Append(bytes(trailer_)));
            ok = ok && out_.Flush();
        }
        if (!ok)
            faults_.Note(job.index, Fault::Write);
        return ok;
    }

    StepHost& host_;
    const TransferRequest& request_;
    const Plan plan_;
    Input& input_;
    OutputGather out_;
    SourceBytes source_;
    Faults faults_;
    std::atomic<std::int64_t> consumed_ {0};
    bool compress_ = false;
    bool scramble_ = false;
    bool encrypt_ = false;
    bool uuencode_ = false;
    bool uuencodedSource_ = false;
    EncryptFramer framer_;
    std::vector<std::uint8_t> sealedStart_;  // the prefix and the metadata chunk
    Scrambler scrambler_;
    std::int64_t dataOffset_ = 0;
    ZarnHeader header_ {};
    std::uint32_t crc_ = 0;
    std::vector<unsigned char> preamble_;  // header and check bytes
    UuLineCarry lines_;
    std::string beginLine_;
    std::string trailer_;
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
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0) {
            requested = static_cast<unsigned>(CPU_COUNT(&allowed));
        } else {
            long online = ::sysconf(_SC_NPROCESSORS_ONLN);
            requested = online > 0 ? static_cast<unsigned>(online) : 1;
        }
        requested = DefaultThreads(requested, platform::LoadAverage());
    }
    return std::clamp(requested, 1u, MaxThreads);
}

TransferOutcome EncodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input,
                             Output& output, unsigned threads)
{
    if (kind.damaged) {
        ShowFailure(host, Fault::DamagedUuencode, input.Name(), output.Name());
        return TransferOutcome::Failed;
    }
    return Encoder(host, request, kind, input, output).Run(ThreadCount(threads), output);
}

} // namespace zarn::stream

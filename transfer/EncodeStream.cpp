#include "transfer/StreamRun.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "codec/BlockCodec.h"
#include "transfer/CompressedStream.h"
#include "transfer/CopyErase.h"
#include "codec/Crc32.h"
#include "codec/Encryption.h"
#include "transfer/EncryptionSteps.h"
#include "codec/Generator.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "codec/UuLineCodec.h"
#include "codec/ZarnHeader.h"
#include "transfer/Names.h"
#include "transfer/PipelineTexts.h"
#include "transfer/OrderedJobs.h"
#include "transfer/SourceBytes.h"
#include "transfer/StreamFaults.h"
#include "codec/UuLines.h"

namespace zarn::stream {
namespace {

// Source bytes per job: whole blocks, at least one large read.
constexpr std::size_t JobBlocks = 9;
constexpr std::size_t JobBytes = JobBlocks * ChunkSize;
static_assert(JobBytes >= IoSize);

struct EncodeJob : JobBase {
    std::vector<unsigned char> input;
    std::size_t got = 0;
    std::vector<unsigned char> data;   // the job's bytes after compressing and scrambling (or sealing)
    std::vector<unsigned char> sealed;
    std::vector<unsigned char> carry;  // the bytes before `data` on its first line
    std::vector<unsigned char> text;
    std::int64_t offset = 0;           // of `data` in the scrambled data
    std::uint32_t crc = 0;             // of the source bytes in `input`
};

class Encoder {
public:
    Encoder(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input, Output& output)
        : host_(host), request_(request), input_(input), out_(output), source_(input, kind.uuencoded)
    {
    }

    TransferOutcome Run(unsigned threads, Output& output)
    {
        // Each temporary of the step pipeline costs one draw before its first step.
        for (int name = 0; name < 5; ++name)
            (void)RandomBelow(30000);
        compress_ = request_.compress;
        encrypt_ = !request_.passphrase.empty() && request_.protection == Protection::Encrypt;
        scramble_ = !request_.passphrase.empty() && !encrypt_;
        uuencode_ = request_.uuencode;
        const bool withHeader = compress_ || scramble_ || encrypt_ || request_.headerAnswer;
        std::uint16_t salt = 0;
        if (scramble_) {
            salt = static_cast<std::uint16_t>(RandomBelow(65530) + 1);
            RandomSeed = PassphraseKey(request_.passphrase) ^ salt;
            for (std::size_t i = 0; i < ScrambleCheckSize; ++i)
                check_[i] = static_cast<unsigned char>(RandomBelow(256));
            dataSeed_ = RandomSeed;
        }
        if (withHeader) {
            header_ = FillHeader(compress_, scramble_, salt,
                                 request_.storesNoName ? std::string() : BaseName(request_.source), request_.message);
            if (encrypt_)
                header_.ScramblingMethod = Encrypted;
        }
        if (uuencode_) {
            beginLine_ = UuBeginLine(BaseName(withHeader ? request_.destination : request_.source));
            trailer_ = UuEndLines(host_);
        }

        host_.OpenProgress(compress_   ? CompressText
                           : scramble_ ? ScrambleText
                           : encrypt_  ? EncryptText
                           : uuencode_ ? UuEncodeText
                                       : CopyText);
        // Unknown (-1) for a pipe.
        host_.SetTotal(input_.Size());
        // The key is derived once, while the progress box shows.
        Fault fault = encrypt_ ? StartSealing() : Fault::None;
        if (withHeader) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(&header_);
            preamble_.assign(bytes, bytes + HeaderSize);
        }
        if (scramble_)
            preamble_.insert(preamble_.end(), check_, check_ + ScrambleCheckSize);
        if (encrypt_)
            preamble_.insert(preamble_.end(), sealer_.Prefix().begin(), sealer_.Prefix().end());
        carry_ = uuencode_ ? preamble_ : std::vector<unsigned char>();
        if (fault == Fault::None)
            fault = source_.Start();
        if (fault == Fault::None) {
            OrderedJobs<EncodeJob> jobs(Stages());
            if (jobs.Run(threads, [&] { host_.SetPosition(consumed_.load()); }) != OrderedJobs<EncodeJob>::None)
                fault = faults_.First() == Fault::None ? Fault::Interrupted : faults_.First();
        }
        if (fault == Fault::None && withHeader && !encrypt_)
            StoreCheck(output);
        host_.CloseProgress();
        if (scramble_)
            RandomSeed = SeedAfter(dataSeed_, static_cast<std::uint64_t>(dataOffset_));
        return Report(host_, fault, input_.Name(), out_.Name());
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
                                  (void)XorWithDrawsFrom(SeedAfter(dataSeed_, static_cast<std::uint64_t>(job.offset)),
                                                         job.data);
                                  return true;
                              }});
        }
        if (encrypt_)
            stages.push_back({true, [this](EncodeJob& job) { return Seal(job); }});
        if (uuencode_) {
            stages.push_back({true, [this](EncodeJob& job) { return HandOnCarry(job); }});
            stages.push_back({false, [](EncodeJob& job) {
                                  job.text.clear();
                                  std::size_t total = job.carry.size() + job.data.size();
                                  std::size_t count = job.last ? total : total / UuLineBytes * UuLineBytes;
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
            unsigned char* record = job.data.data() + used;
            const std::size_t c = CompressBlock({job.input.data() + at, n}, {record + 2, n + CompressSlack});
            record[0] = static_cast<unsigned char>(c);
            record[1] = static_cast<unsigned char>(c >> 8);
            used += 2 + c;
        }
        job.data.resize(used);
        return true;
    }

    Fault StartSealing()
    {
        const SecretBytes secret = SecretBytes::From(request_.passphrase);
        const std::span<const std::uint8_t, HeaderSize> header(reinterpret_cast<const std::uint8_t*>(&header_),
                                                               HeaderSize);
        return secret.Valid() && sealer_.Start(secret.View(), header) ? Fault::None : Fault::NoMemory;
    }

    // Seals the job's data into chunks, in order: the bytes of an unfinished
    // piece wait for the next job, and a whole piece waits until it is known
    // whether more data follows (the last piece carries TAG_FINAL).
    bool Seal(EncodeJob& job)
    {
        const std::span<const unsigned char> data(job.data);
        const std::size_t pieces = (unsealed_.size() + data.size()) / PieceSize + 1;
        job.sealed.resize(unsealed_.size() + data.size() + pieces * ChunkOverhead);
        std::size_t used = 0;
        auto seal = [&](std::span<const unsigned char> piece, bool last) {
            used += sealer_.Seal(piece, last, {job.sealed.data() + used, piece.size() + ChunkOverhead});
        };
        // A piece begun by earlier jobs is completed first; the rest seals in place.
        std::size_t taken = 0;
        if (!unsealed_.empty()) {
            taken = std::min(PieceSize - unsealed_.size(), data.size());
            unsealed_.insert(unsealed_.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
            if (taken < data.size()) {
                seal(unsealed_, false);
                unsealed_.clear();
            }
        }
        if (unsealed_.empty()) {
            while (data.size() - taken > PieceSize) {
                seal(data.subspan(taken, PieceSize), false);
                taken += PieceSize;
            }
            if (job.last)
                seal(data.subspan(taken), true);
            else
                unsealed_.assign(data.begin() + static_cast<std::ptrdiff_t>(taken), data.end());
        } else if (job.last) {
            seal(unsealed_, true);
            unsealed_.clear();
        }
        job.sealed.resize(used);
        job.data.swap(job.sealed);
        return true;
    }

    // The bytes of an unfinished line pass from job to job, in order.
    bool HandOnCarry(EncodeJob& job)
    {
        job.carry = carry_;
        const std::size_t total = job.carry.size() + job.data.size();
        const std::size_t keep = job.last ? 0 : total % UuLineBytes;
        if (keep <= job.data.size()) {
            carry_.assign(job.data.end() - static_cast<std::ptrdiff_t>(keep), job.data.end());
        } else {
            carry_.assign(job.carry.end() - static_cast<std::ptrdiff_t>(keep - job.data.size()), job.carry.end());
            carry_.insert(carry_.end(), job.data.begin(), job.data.end());
        }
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
        ok = ok && out_.Append(uuencode_ ? job.text : job.data);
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
    Input& input_;
    OutputGather out_;
    SourceBytes source_;
    Faults faults_;
    std::atomic<std::int64_t> consumed_ {0};
    bool compress_ = false;
    bool scramble_ = false;
    bool encrypt_ = false;
    bool uuencode_ = false;
    Sealer sealer_;
    std::vector<unsigned char> unsealed_;  // data not sealed yet, at most one piece
    unsigned char check_[ScrambleCheckSize] {};
    std::uint32_t dataSeed_ = 0;
    std::int64_t dataOffset_ = 0;
    ZarnHeader header_ {};
    std::uint32_t crc_ = 0;
    std::vector<unsigned char> preamble_;  // header and check bytes
    std::vector<unsigned char> carry_;
    std::string beginLine_;
    std::string trailer_;
};

} // namespace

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
    }
    return std::clamp(requested, 1u, MaxThreads);
}

TransferOutcome EncodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input,
                             Output& output, unsigned threads)
{
    if (kind.damaged) {
        (void)Report(host, Fault::DamagedUuencode, input.Name(), output.Name());
        return TransferOutcome::Failed;
    }
    return Encoder(host, request, kind, input, output).Run(ThreadCount(threads), output);
}

} // namespace zarn::stream

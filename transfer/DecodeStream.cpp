#include "transfer/StreamRun.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <vector>

#include "codec/BlockCodec.h"
#include "transfer/CompressedStream.h"
#include "transfer/CopyErase.h"
#include "codec/Crc32.h"
#include "codec/Encryption.h"
#include "transfer/EncryptionSteps.h"
#include "codec/Generator.h"
#include "transfer/MessageBox.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "transfer/HeaderCheck.h"
#include "transfer/PipelineTexts.h"
#include "transfer/DataSource.h"
#include "transfer/DecryptedData.h"
#include "transfer/OrderedJobs.h"
#include "transfer/SourceBytes.h"
#include "transfer/StreamFaults.h"

namespace zarn::stream {
namespace {

// Data bytes read per job; whole records of them are restored by the job,
// at most JobRecords, and the rest passes on to the next job. A job holds
// about JobBytes + JobRecords * BufferSize (0.8 MiB); OrderedJobs keeps the
// thread count plus 2 of them, 27 MiB at 32 threads.
constexpr std::size_t JobBytes = IoSize;
constexpr std::size_t JobRecords = 18;

struct DecodeJob : JobBase {
    std::vector<unsigned char> input;
    std::size_t got = 0;
    std::vector<std::size_t> records;  // the start of each record's length in `input`
    std::vector<unsigned char> output;
    std::uint32_t crc = 0;  // of the restored bytes
};

std::size_t RecordLength(const unsigned char* at) { return at[0] | (std::size_t {at[1]} << 8); }

class Decoder {
public:
    Decoder(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input, Output& output)
        : host_(host), request_(request), kind_(kind), input_(input), out_(output), source_(input, kind.uuencoded)
    {
    }

    TransferOutcome Run(unsigned threads)
    {
        const ZarnHeader& header = kind_.header;
        if (!CheckDecodable(host_, header))
            return TransferOutcome::Failed;
        // Each temporary of the step pipeline costs one draw before its first step.
        for (int name = 0; name < 4; ++name)
            (void)RandomBelow(30000);
        compressed_ = header.CompressionMethod == Compressed;
        checked_ = header.StoredCheck().has_value();
        const bool scrambled = header.ScramblingMethod == Scrambled;
        const bool encrypted = header.ScramblingMethod == Encrypted;

        host_.OpenProgress(compressed_   ? DecompressText
                           : scrambled   ? DescrambleText
                           : encrypted   ? DecryptText
                           : kind_.uuencoded ? UuDecodeText
                                         : CopyText);
        // Unknown (-1) for a pipe.
        host_.SetTotal(input_.Size());
        Fault fault = Begin(scrambled, encrypted);
        if (fault == Fault::None) {
            OrderedJobs<DecodeJob> jobs(Stages());
            if (jobs.Run(threads, [&] { host_.SetPosition(consumed_.load()); }) != OrderedJobs<DecodeJob>::None)
                fault = faults_.First() == Fault::None ? Fault::Interrupted : faults_.First();
        }
        // The restored data must match the check the header stores.
        if (fault == Fault::None && header.StoredCheck() && *header.StoredCheck() != crc_)
            fault = Fault::Damaged;
        host_.CloseProgress();
        if (descrambled_ && scrambled)
            RandomSeed = descrambled_->Seed();
        return Report(host_, fault, input_.Name(), out_.Name());
    }

private:
    // Reads up to the data: the begin line, the header, the check bytes or
    // the prefix of encrypted data (deriving its key).
    Fault Begin(bool scrambled, bool encrypted)
    {
        if (Fault fault = source_.Start(); fault != Fault::None)
            return fault;
        unsigned char header[HeaderSize];
        std::size_t got = 0;
        if (Fault fault = source_.Fill(header, HeaderSize, got); fault != Fault::None)
            return fault;
        std::uint32_t seed = 0;
        if (scrambled) {
            RandomSeed = PassphraseKey(request_.passphrase) ^ kind_.header.GetSalt();
            unsigned char check[ScrambleCheckSize];
            if (Fault fault = source_.Fill(check, ScrambleCheckSize, got); fault != Fault::None)
                return fault;
            if (got < ScrambleCheckSize)
                return Fault::Read;
            for (unsigned char b : check)
                if (RandomBelow(256) != b)
                    return Fault::WrongPassphrase;
            seed = RandomSeed;
        }
        if (encrypted) {
            const SecretBytes secret = SecretBytes::From(request_.passphrase);
            if (!secret.Valid())
                return Fault::NoMemory;
            data_ = &decrypted_.emplace(source_);
            return decrypted_->Start(secret.View(), kind_.header);
        }
        data_ = &descrambled_.emplace(source_, scrambled, seed);
        return Fault::None;
    }

    std::vector<Stage<DecodeJob>> Stages()
    {
        std::vector<Stage<DecodeJob>> stages;
        stages.push_back({true, [this](DecodeJob& job) { return Read(job); }});
        if (compressed_)
            stages.push_back({false, [this](DecodeJob& job) { return Restore(job); }});
        else if (checked_)
            stages.push_back({false, [](DecodeJob& job) {
                                  job.crc = UpdateCrc32(0, {job.input.data(), job.got});
                                  return true;
                              }});
        stages.push_back({true, [this](DecodeJob& job) {
                              std::span<const unsigned char> bytes =
                                  compressed_ ? std::span<const unsigned char>(job.output)
                                              : std::span<const unsigned char>(job.input.data(), job.got);
                              if (checked_)
                                  crc_ = CombineCrc32(crc_, job.crc, static_cast<std::int64_t>(bytes.size()));
                              bool ok = out_.Append(bytes);
                              ok = ok && (!job.last || out_.Flush());
                              if (!ok)
                                  faults_.Note(job.index, Fault::Write);
                              return ok;
                          }});
        return stages;
    }

    bool Fail(DecodeJob& job, Fault fault)
    {
        faults_.Note(job.index, fault);
        return false;
    }

    bool Read(DecodeJob& job)
    {
        Fault fault = compressed_ ? ReadRecords(job) : ReadPlain(job);
        consumed_.store(source_.Consumed());
        return fault == Fault::None || Fail(job, fault);
    }

    Fault ReadPlain(DecodeJob& job)
    {
        job.input.resize(JobBytes);
        Fault fault = data_->Fill(job.input.data(), JobBytes, job.got);
        job.last = job.got < JobBytes;
        return fault;
    }

    // Whole records: the bytes after the last whole one (or after
    // JobRecords) open the next job's input. A record cut by the end, or
    // longer than any written, is a read error.
    Fault ReadRecords(DecodeJob& job)
    {
        job.input.resize(JobBytes);
        const std::size_t kept = carry_.size();
        std::copy(carry_.begin(), carry_.end(), job.input.begin());
        std::size_t got = 0;
        if (kept < JobBytes && !dataEnded_) {
            if (Fault fault = data_->Fill(job.input.data() + kept, JobBytes - kept, got); fault != Fault::None)
                return fault;
            dataEnded_ = got < JobBytes - kept;
        }
        const std::size_t end = kept + got;
        const unsigned char* bytes = job.input.data();
        job.records.clear();
        std::size_t at = 0;
        while (job.records.size() < JobRecords && end - at >= 2) {
            const std::size_t c = RecordLength(bytes + at);
            if (c > BufferSize)
                return Fault::Read;
            if (end - at - 2 < c)
                break;
            job.records.push_back(at);
            at += 2 + c;
        }
        carry_.assign(bytes + at, bytes + end);
        job.got = at;
        job.last = dataEnded_ && carry_.empty();
        if (dataEnded_ && !carry_.empty() && job.records.size() < JobRecords)
            return Fault::Read;
        return Fault::None;
    }

    bool Restore(DecodeJob& job)
    {
        job.output.resize(job.records.size() * BufferSize);
        std::size_t used = 0;
        for (std::size_t at : job.records) {
            const unsigned char* record = job.input.data() + at;
            auto n = DecompressBlock({record + 2, RecordLength(record)}, {job.output.data() + used, BufferSize});
            if (!n)
                return Fail(job, Fault::Read);
            used += *n;
        }
        job.output.resize(used);
        job.crc = checked_ ? UpdateCrc32(0, job.output) : 0;
        return true;
    }

    StepHost& host_;
    const TransferRequest& request_;
    const SourceKind& kind_;
    Input& input_;
    OutputGather out_;
    SourceBytes source_;
    std::optional<DescrambledData> descrambled_;
    std::optional<DecryptedData> decrypted_;
    DataSource* data_ = nullptr;
    std::vector<unsigned char> carry_;  // read, not yet restored
    bool dataEnded_ = false;
    Faults faults_;
    std::atomic<std::int64_t> consumed_ {0};
    bool compressed_ = false;
    bool checked_ = false;  // the header stores a check of the restored data
    std::uint32_t crc_ = 0;
};

} // namespace

TransferOutcome DecodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input,
                             Output& output, unsigned threads)
{
    return Decoder(host, request, kind, input, output).Run(ThreadCount(threads));
}

} // namespace zarn::stream

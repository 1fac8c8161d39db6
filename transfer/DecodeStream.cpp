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
#include "codec/Records.h"
#include "codec/Encryption.h"
#include "transfer/FileKeys.h"
#include "transfer/EncryptionSteps.h"
#include "codec/Generator.h"
#include "transfer/MessageBox.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "transfer/HeaderCheck.h"
#include "transfer/PipelineTexts.h"
#include "transfer/Plan.h"
#include "transfer/DataSource.h"
#include "transfer/DecryptedData.h"
#include "transfer/OrderedJobs.h"
#include "transfer/SourceBytes.h"
#include "transfer/StreamFaults.h"
#include "platform/Interrupt.h"

namespace zarn::stream {
namespace {

// Data bytes read per job; whole records of them are restored by the job,
// at most JobRecords, and the rest passes on to the next job. A job holds
// about JobBytes + JobRecords * BufferSize (0.8 MiB); OrderedJobs keeps the
// thread count plus 2 (plus up to 16) of them, 40 MiB at 32 threads.
constexpr std::size_t JobBytes = IoSize;
constexpr std::size_t JobRecords = 18;

struct DecodeJob : JobBase {
    SecretVector input;
    std::size_t got = 0;
    std::vector<std::size_t> records;  // the start of each record's length in `input`
    SecretVector output;
    std::uint32_t crc = 0;  // of the restored bytes
};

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
        // The stream names no temporary, but draws what the steps' names draw.
        DrawTemporaryNames(Temporaries::Decode);
        const Plan plan = DecodePlan(kind_);
        compressed_ = plan.compress;
        checked_ = plan.checked;
        const bool scrambled = plan.scramble;
        const bool encrypted = plan.encrypt;

        host_.OpenProgress(plan.progressText);
        // Unknown (-1) for a pipe.
        host_.SetTotal(input_.Size());
        Fault fault = Begin(scrambled, encrypted);
        if (fault == Fault::None) {
            OrderedJobs<DecodeJob> jobs(Stages());
            if (jobs.Run(threads, [&] { host_.SetPosition(consumed_.load()); }) != OrderedJobs<DecodeJob>::None)
                fault = faults_.First() == Fault::None ? Fault::Interrupted : faults_.First();
        }
        // The last position, whatever the pace of the updates.
        if (fault == Fault::None)
            host_.SetPosition(consumed_.load());
        // The restored data must match the check the header stores.
        if (fault == Fault::None && header.StoredCheck() && *header.StoredCheck() != crc_)
            fault = Fault::Damaged;
        fault = source_.TextFirst(fault);
        host_.CloseProgress();
        if (descrambled_ && scrambled)
            descrambled_->End();
        return EndWith(host_, fault, input_.Name(), out_.Name(), faults_.Reason());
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
        Scrambler scrambler;
        if (scrambled) {
            scrambler = Scrambler::ForSalt(PassphraseKey(request_.passphrase), kind_.header.GetSalt());
            request_.PassphraseTaken();
            scrambler.End();
            unsigned char check[ScrambleCheckSize];
            if (Fault fault = source_.Fill(check, ScrambleCheckSize, got); fault != Fault::None)
                return fault;
            if (got < ScrambleCheckSize)
                return Fault::Read;
            const bool matches = scrambler.CheckMatches(check);
            scrambler.End();
            if (!matches)
                return Fault::WrongPassphrase;
        }
        if (encrypted) {
            data_ = &decrypted_.emplace(source_);
            const Fault started = decrypted_->Start(KeysOf(request_), kind_.header);
            request_.PassphraseTaken();
            return started;
        }
        data_ = &descrambled_.emplace(source_, scrambled, scrambler);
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
    // JobRecords) open the next job's input. A record cut by the end is a
    // read error, one longer than any written is damage.
    Fault ReadRecords(DecodeJob& job)
    {
        job.input.resize(JobBytes);
        const std::size_t kept = records_.TakeCarried(job.input);
        std::size_t got = 0;
        if (kept < JobBytes && !dataEnded_) {
            if (Fault fault = data_->Fill(job.input.data() + kept, JobBytes - kept, got); fault != Fault::None)
                return fault;
            dataEnded_ = got < JobBytes - kept;
        }
        if (records_.Update({job.input.data(), kept + got}, JobRecords, job.records, job.got) ==
            RecordSplitter::Result::TooLong)
            return Fault::Damaged;
        job.last = dataEnded_ && records_.End();
        if (dataEnded_ && !records_.End() && job.records.size() < JobRecords)
            return Fault::Read;
        return Fault::None;
    }

    bool Restore(DecodeJob& job)
    {
        job.output.resize(job.records.size() * BufferSize);
        std::size_t used = 0;
        for (std::size_t at : job.records) {
            const unsigned char* record = job.input.data() + at;
            auto n = DecompressBlock({record + RecordHeadSize, RecordLength(record)},
                                     {job.output.data() + used, BufferSize});
            if (!n)
                return Fail(job, Fault::Damaged);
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
    RecordSplitter records_;  // carries what is read, not yet restored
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

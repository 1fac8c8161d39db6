/*
 * Restores the original data from a file with a header, undoing uuencoding, scrambling and
 * compression as the header and source kind require. Decoder first checks the header's methods,
 * then Begin reads up to the data and fixes the seed. After that, jobs pass through three stages:
 * read a batch, decompress and checksum it, and append it to the output. The middle stage touches
 * nothing but its own job, apart from noting faults, while the outer two share the reader, the
 * running check and the output, and depend on job order.
 */
#include "stream/StreamTransfer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>
#include <zlib.h>

#include "engine/BlockCodec.h"
#include "engine/CompressedStream.h"
#include "engine/Generator.h"
#include "engine/MessageBox.h"
#include "engine/Scrambler.h"
#include "engine/Uuencode.h"
#include "pipeline/PipelineTexts.h"
#include "stream/OrderedJobs.h"
#include "stream/SourceBytes.h"
#include "stream/StreamFaults.h"

namespace zarn::stream {
namespace {

// Records per job, and plain bytes per job when the data is not compressed.
constexpr std::size_t JobRecords = 9;
constexpr std::size_t JobBytes = JobRecords * ChunkSize;
constexpr std::size_t CheckSize = 4;
constexpr std::uint16_t WriteText = 2001;  // "Writing destination file"

// The data behind the header, descrambled as it is read.
class DataReader {
public:
    DataReader(SourceBytes& source, bool scrambled, std::uint32_t seed)
        : source_(source), scrambled_(scrambled), seed_(seed), buffer_(IoSize)
    {
    }

    // Reads until `count` bytes or the end; `got` holds the count.
    [[nodiscard]] Fault Read(unsigned char* out, std::size_t count, std::size_t& got)
    {
        // The count falls short of what was asked just when the data ends, and that is no fault
        // here; callers compare the two and decide what a short read means.
        got = 0;
        while (got < count) {
            if (begin_ == end_) {
                if (atEnd_)
                    break;
                if (Fault fault = Refill(); fault != Fault::None)
                    return fault;
                continue;
            }
            std::size_t n = std::min(count - got, end_ - begin_);
            std::memcpy(out + got, buffer_.data() + begin_, n);
            begin_ += n;
            got += n;
        }
        return Fault::None;
    }

    std::uint32_t Seed() const { return seed_; }

private:
    Fault Refill()
    {
        begin_ = end_ = 0;
        Fault fault = source_.Fill(buffer_.data(), buffer_.size(), end_);
        // A buffer that was not filled marks the end, so no further read is tried. Data that ends
        // exactly at a full buffer takes one more refill, which brings nothing.
        atEnd_ = end_ < buffer_.size();
        // The seed carries over from one buffer to the next, so buffers must be descrambled in
        // file order. It runs ahead of the bytes handed out, by whatever is still in the buffer.
        if (scrambled_)
            seed_ = XorWithDrawsFrom(seed_, {buffer_.data(), end_});
        return fault;
    }

    SourceBytes& source_;
    bool scrambled_;
    std::uint32_t seed_;
    std::vector<unsigned char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool atEnd_ = false;
};

// One batch on its way through the stages. The input is sized for the largest batch, so `got`, not
// its size, tells how many bytes are valid.
struct DecodeJob : JobBase {
    std::vector<unsigned char> input;
    std::size_t got = 0;
    // Records of 100 and 50 bytes give the ends 100 and 150; each record begins where the one
    // before it ends.
    std::vector<std::size_t> records;  // the end of each record in `input`
    std::vector<unsigned char> output;
    std::uint32_t crc = 0;  // of the restored bytes
};

bool KnownMethod(std::uint8_t method) { return method == 1 || method == 2; }

// Serves one run: the running check, the reader and the noted faults are not reset afterwards. It
// holds references to the caller's objects, which must outlive it.
class Decoder {
public:
    Decoder(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input, Output& output)
        : host_(host), request_(request), kind_(kind), input_(input), out_(output), source_(input, kind.uuencoded)
    {
    }

    TransferOutcome Run(unsigned threads)
    {
        const ZarnHeader& header = kind_.header;
        struct Check {
            bool failed;
            std::uint16_t text;
            std::uint16_t caption;
        };
        // Tested in this order, and the first failure is the one shown. This happens before
        // progress opens and before anything is read through the source.
        const Check checks[] = {
            {header.FormatId != CurrentFormatId, UnknownFormatText, UnknownFormatCaption},
            {!KnownMethod(header.CompressionMethod), UnknownCompressionText, UnknownCompressionCaption},
            {!KnownMethod(header.ScramblingMethod), UnknownScramblingText, UnknownScramblingCaption},
        };
        for (const Check& check : checks)
            if (check.failed) {
                host_.MessageBox(host_.LoadString(check.text), host_.LoadString(check.caption),
                                 MB_OK | MB_ICONEXCLAMATION);
                return TransferOutcome::Failed;
            }
        // Each temporary of the step pipeline costs one draw before its first step.
        for (int name = 0; name < 4; ++name)
            (void)RandomBelow(30000);
        compressed_ = header.CompressionMethod == Compressed;
        const bool scrambled = header.ScramblingMethod == Scrambled;

        host_.OpenProgress(compressed_ ? DecompressText : scrambled ? DescrambleText : kind_.uuencoded ? UuDecodeText : WriteText);
        // A negative size is shown as a total of 0.
        host_.SetTotal(std::max<std::int64_t>(input_.Size(), 0));
        Fault fault = Begin(scrambled);
        if (fault == Fault::None) {
            OrderedJobs<DecodeJob> jobs(Stages());
            // A run that stopped with no fault noted was interrupted; otherwise the fault that
            // Faults gives as the first is reported.
            if (jobs.Run(threads, [&] { host_.SetPosition(consumed_.load()); }) != OrderedJobs<DecodeJob>::None)
                fault = faults_.First() == Fault::None ? Fault::Interrupted : faults_.First();
        }
        // The restored data must match the check the header stores.
        if (fault == Fault::None && header.StoredCheck() && *header.StoredCheck() != crc_)
            fault = Fault::Damaged;
        host_.CloseProgress();
        // The reader is missing when Begin failed. Otherwise the shared generator is left where
        // descrambling stopped, as the reader worked on its own copy of the seed.
        if (data_ && scrambled)
            RandomSeed = data_->Seed();
        return Report(host_, fault, input_.Name(), out_.Name());
    }

private:
    // Reads up to the data: the begin line, the header, the check bytes.
    Fault Begin(bool scrambled)
    {
        if (Fault fault = source_.Start(); fault != Fault::None)
            return fault;
        unsigned char header[HeaderSize];
        std::size_t got = 0;
        // The header is already parsed in kind_; these bytes are read just to move past it.
        if (Fault fault = source_.Fill(header, HeaderSize, got); fault != Fault::None)
            return fault;
        std::uint32_t seed = 0;
        if (scrambled) {
            // The salt is mixed into the passphrase's key, so one passphrase gives different seeds
            // for files with different salts.
            RandomSeed = PassphraseKey(request_.passphrase) ^ kind_.header.GetSalt();
            unsigned char check[CheckSize];
            if (Fault fault = source_.Fill(check, CheckSize, got); fault != Fault::None)
                return fault;
            if (got < CheckSize)
                return Fault::Read;
            // The check bytes must equal the generator's next four draws, in order. The first
            // mismatch ends the run before any output is written.
            for (unsigned char b : check)
                if (RandomBelow(256) != b)
                    return Fault::WrongPassphrase;
            // Taken after the check draws, because the data continues the same sequence; the seed
            // from before them would descramble it wrongly.
            seed = RandomSeed;
        }
        data_.emplace(source_, scrambled, seed);
        return Fault::None;
    }

    std::vector<Stage<DecodeJob>> Stages()
    {
        std::vector<Stage<DecodeJob>> stages;
        stages.push_back({true, [this](DecodeJob& job) { return Read(job); }});
        if (compressed_)
            stages.push_back({false, [this](DecodeJob& job) { return Restore(job); }});
        else
            stages.push_back({false, [](DecodeJob& job) {
                                  job.crc = Crc({job.input.data(), job.got});
                                  return true;
                              }});
        stages.push_back({true, [this](DecodeJob& job) {
                              std::span<const unsigned char> bytes =
                                  compressed_ ? std::span<const unsigned char>(job.output)
                                              : std::span<const unsigned char>(job.input.data(), job.got);
                              // crc32_combine joins the check of what came before with that of
                              // this batch, using the batch's length. The result depends on order:
                              // batch 2 joined before batch 1 would give another value. The
                              // starting 0 is the check of no bytes.
                              crc_ = static_cast<std::uint32_t>(
                                  ::crc32_combine(crc_, job.crc, static_cast<z_off_t>(bytes.size())));
                              bool ok = out_.Append(bytes);
                              // The flush comes with the last job alone, so the reading stage must
                              // mark one job as last even when it holds no bytes.
                              ok = ok && (!job.last || out_.Flush());
                              if (!ok)
                                  faults_.Note(job.index, Fault::Write);
                              return ok;
                          }});
        return stages;
    }

    static std::uint32_t Crc(std::span<const unsigned char> bytes)
    {
        return static_cast<std::uint32_t>(::crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }

    bool Fail(DecodeJob& job, Fault fault)
    {
        faults_.Note(job.index, fault);
        return false;
    }

    bool Read(DecodeJob& job)
    {
        Fault fault = compressed_ ? ReadRecords(job) : ReadPlain(job);
        // Atomic because the progress callback reads it while this stage may be running on another
        // thread.
        consumed_.store(source_.Consumed());
        return fault == Fault::None || Fail(job, fault);
    }

    Fault ReadPlain(DecodeJob& job)
    {
        job.input.resize(JobBytes);
        Fault fault = data_->Read(job.input.data(), JobBytes, job.got);
        // Data of exactly two full batches gives a third job with 0 bytes, and that one is marked
        // last.
        job.last = job.got < JobBytes;
        return fault;
    }

    // Whole records; a record cut by the end, or longer than any written, is a read error.
    Fault ReadRecords(DecodeJob& job)
    {
        // Room for the largest batch: at most JobRecords records, none longer than BufferSize,
        // which the length test below enforces before anything is copied.
        job.input.resize(JobRecords * BufferSize);
        job.records.clear();
        job.got = 0;
        while (job.records.size() < JobRecords) {
            unsigned char length[2];
            std::size_t got = 0;
            if (Fault fault = data_->Read(length, 2, got); fault != Fault::None)
                return fault;
            // An end right before a length is the normal end of the data. The job is then the
            // last, and may hold fewer records or none.
            if (got == 0) {
                job.last = true;
                break;
            }
            // The low byte comes first: 0x34 0x12 is 0x1234, or 4660 bytes. A length cut to one
            // byte counts as 0 here and is refused by the next test.
            const std::size_t c = got < 2 ? 0 : length[0] | (std::size_t {length[1]} << 8);
            if (got < 2 || c > BufferSize)
                return Fault::Read;
            if (Fault fault = data_->Read(job.input.data() + job.got, c, got); fault != Fault::None)
                return fault;
            if (got < c)
                return Fault::Read;
            job.got += c;
            job.records.push_back(job.got);
        }
        return Fault::None;
    }

    bool Restore(DecodeJob& job)
    {
        // Sized for every record restoring to a full block, then cut to what was used. A block
        // adds at most BufferSize bytes, so the window given to the next one stays inside the
        // output.
        job.output.resize(job.records.size() * BufferSize);
        std::size_t begin = 0;
        std::size_t used = 0;
        for (std::size_t end : job.records) {
            // Blocks are packed one after another: if the first restores to 300 bytes, the second
            // is written from offset 300. A block that cannot be restored fails the whole job.
            auto n = DecompressBlock({job.input.data() + begin, end - begin}, {job.output.data() + used, BufferSize});
            if (!n)
                return Fail(job, Fault::Read);
            used += *n;
            begin = end;
        }
        job.output.resize(used);
        // Computed here, off the ordered stages, so that the writing stage has only the cheap
        // combining left to do.
        job.crc = Crc(job.output);
        return true;
    }

    StepHost& host_;
    const TransferRequest& request_;
    const SourceKind& kind_;
    Input& input_;
    OutputGather out_;
    SourceBytes source_;
    // Empty until Begin has passed the check bytes, since the reader needs the seed that follows
    // them.
    std::optional<DataReader> data_;
    Faults faults_;
    std::atomic<std::int64_t> consumed_ {0};
    bool compressed_ = false;
    std::uint32_t crc_ = 0;
};

} // namespace

TransferOutcome DecodeStream(StepHost& host, const TransferRequest& request, const SourceKind& kind, Input& input,
                             Output& output, unsigned threads)
{
    return Decoder(host, request, kind, input, output).Run(ThreadCount(threads));
}

} // namespace zarn::stream

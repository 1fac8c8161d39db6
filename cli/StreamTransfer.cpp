/*
 * Runs one encoding or decoding pass and settles where its bytes go. StreamTransfer sets up
 * standard output or a new file, Run puts a byte counter in front of it, and RunStream calls the
 * coder, turns its failure into an outcome and then checks that the source stayed the same. The
 * source must have been opened and probed before, since its kind steers the coder. A file result
 * is committed last, and only after a successful outcome.
 */
#include "cli/StreamTransfer.h"
#include "cli/Texts.h"

#include <atomic>
#include <ostream>

#include "cli/Signals.h"
#include "transfer/NewDestination.h"
#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"
#include "transfer/StreamRun.h"

namespace zarn::cli {
namespace {

// Standard output. When it is a regular file (`> out.zrn`) the header written
// first can still be completed, so such a file gets its check like any other.
class OstreamOutput final : public stream::Output {
public:
    OstreamOutput(std::ostream& out, int fd, std::string name) : out_(out), name_(std::move(name))
    {
        if (platform::DescriptorStatusOf(fd).IsRegular()) {
            // Bytes already buffered in the stream must reach the file first, or the position
            // taken next would lie before them and Rewrite would hit the wrong place.
            out_.flush();
            start_ = platform::PositionForWritesAt(fd);
            // Without a known position fd_ stays -1: Write still works, but Rewrite refuses.
            fd_ = start_ >= 0 ? fd : -1;
        }
    }
    bool Write(std::span<const unsigned char> bytes) override
    {
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out_.good();
    }
    bool Rewrite(std::int64_t offset, std::span<const unsigned char> bytes) override
    {
        // Buffered bytes go out first; otherwise a later flush could put the old bytes back over
        // the corrected ones.
        if (fd_ < 0 || !out_.flush())
            return false;
        // Offsets count from where this output began: if start_ is 100, offset 4 is written at 104
        // in the file.
        return platform::WriteAt(fd_, bytes.data(), bytes.size(), start_ + offset);
    }
    const std::string& Name() const override { return name_; }

private:
    std::ostream& out_;
    std::string name_;
    int fd_ = -1;
    std::int64_t start_ = 0;
};

// Counts the bytes written through it.
class CountedOutput final : public stream::Output {
public:
    explicit CountedOutput(stream::Output& inner) : inner_(inner) {}
    bool Write(std::span<const unsigned char> bytes) override
    {
        // Added before the write, so bytes of a failed write are included. Rewrite adds nothing,
        // as it replaces bytes that were counted when first written.
        count += static_cast<std::int64_t>(bytes.size());
        return inner_.Write(bytes);
    }
    bool Rewrite(std::int64_t offset, std::span<const unsigned char> bytes) override
    {
        return inner_.Rewrite(offset, bytes);
    }
    bool WritesAt() override { return inner_.WritesAt(); }
    bool WriteAt(std::int64_t offset, std::span<const unsigned char> bytes) override
    {
        count += static_cast<std::int64_t>(bytes.size());
        return inner_.WriteAt(offset, bytes);
    }
    void WrittenTo(std::int64_t end) override { inner_.WrittenTo(end); }
    const std::string& Name() const override { return inner_.Name(); }
    std::atomic<std::int64_t> count {0};

private:
    stream::Output& inner_;
};

TransferOutcome Run(ConsoleHost& host, StreamSource& source, const TransferRequest& request, bool decode,
                    stream::Output& output, unsigned threads, std::int64_t* written)
{
    CountedOutput counted(output);
    TransferOutcome outcome = RunStream(host, source, request, decode, counted, threads);
    // The count is handed over whatever the outcome, so after a failure it tells how much was
    // attempted.
    if (written)
        *written = counted.count;
    return outcome;
}

} // namespace

TransferOutcome RunStream(ConsoleHost& host, StreamSource& source, const TransferRequest& request, bool decode,
                          stream::Output& output, unsigned threads)
{
    const Failure failure =
        decode ? stream::DecodeStream(host, request, source.Kind(), source.Input(), output, threads)
               : stream::EncodeStream(host, request, source.Kind(), source.Input(), output, threads);
    const TransferOutcome outcome = EndWith(host, failure, source.Input().Name(), output.Name());
    // A stop is said once, by the signal's own line.
    if (!Interrupted() && !source.ReadAsOpened(host))
        return TransferOutcome::Failed;
    return outcome;
}

TransferOutcome StreamTransfer(ConsoleHost& host, Console& console, StreamSource& source,
                               const TransferRequest& request, bool decode, bool toStdout, unsigned threads,
                               std::int64_t* written, bool syncAlways)
{
    if (toStdout) {
        OstreamOutput out(console.out, console.outFd, Tr("standard output"));
        TransferOutcome outcome = Run(host, source, request, decode, out, threads, written);
        console.out.flush();
        // A full disk may show only at the flush above, after the coder has reported success. An
        // outcome that is a failure already is returned as it is, without a second message.
        if (outcome == TransferOutcome::Successful && !console.out.good()) {
            host.ReportWriteError(Tr("standard output"));
            return TransferOutcome::Failed;
        }
        return outcome;
    }
    // The new file beside the destination takes its place only when the run succeeded.
    NewDestination out(host, request.destination, request.overwrite);
    out.SetSyncAlways(syncAlways);
    if (!out.Open())
        return TransferOutcome::Failed;
    // Writes into the new file but carries the destination's name, so that RunStream ends the run
    // with the name the user asked for.
    stream::HandleOutput output(out.File().Get(), request.destination, out.SyncsAtCommit());
    TransferOutcome outcome = Run(host, source, request, decode, output, threads, written);
    // Leaving here skips the Commit, so the new file never takes the destination's place.
    if (outcome != TransferOutcome::Successful)
        return outcome;
    // A source from a pipe or standard input gives a private mode and the current time.
    return out.Commit(platform::AttributesOf(source.Qualified())) ? outcome : TransferOutcome::Failed;
}

} // namespace zarn::cli

#pragma once
// Memory inputs and outputs for the streaming engine, and a run of it over
// bytes with the probe zarn-cli makes.

#include <algorithm>
#include <unistd.h>
#include <cstring>
#include <string>

#include "transfer/TransferRequest.h"
#include "transfer/StreamIo.h"
#include "transfer/SourceAnalysis.h"
#include "transfer/StreamRun.h"
#include "support/Recording.h"

namespace zarn::test {

// Bytes served in reads of at most `piece` bytes, like a pipe; fails the read
// that would pass `failAt` bytes.
class MemoryInput final : public stream::Input {
public:
    explicit MemoryInput(std::string bytes, std::size_t piece = 1 << 20, bool sized = true)
        : bytes_(std::move(bytes)), piece_(piece), sized_(sized)
    {
    }
    std::int64_t Read(void* buffer, std::size_t count) override
    {
        std::size_t n = std::min({count, piece_, bytes_.size() - at_});
        if (at_ + n > failAt)
            return -1;
        std::memcpy(buffer, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    std::int64_t Size() const override { return sized_ ? static_cast<std::int64_t>(bytes_.size()) : -1; }
    const std::string& Name() const override { return name_; }

    std::size_t failAt = std::string::npos;

private:
    std::string bytes_;
    std::size_t piece_;
    bool sized_;
    std::size_t at_ = 0;
    std::string name_ = "in.bin";
};

// Collects what is written; fails the write that would pass `failAt` bytes.
class MemoryOutput final : public stream::Output {
public:
    bool Write(std::span<const unsigned char> b) override
    {
        if (bytes.size() + b.size() > failAt)
            return false;
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    bool Rewrite(std::int64_t offset, std::span<const unsigned char> b) override
    {
        if (!seekable || static_cast<std::size_t>(offset) + b.size() > bytes.size())
            return false;
        bytes.replace(static_cast<std::size_t>(offset), b.size(), reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    const std::string& Name() const override { return name_; }

    bool seekable = true;
    std::string bytes;
    std::size_t failAt = std::string::npos;

private:
    std::string name_ = "out.zrn";
};

struct StreamRun {
    TransferOutcome outcome = TransferOutcome::Failed;
    std::string bytes;
    SourceAnalysis kind;
};

// Probes `source` and encodes (or decodes) it as zarn-cli does, showing its failure.
// The outcome of a run that returned `failure`, shown as zarn-cli shows it.
inline TransferOutcome Shown(RecordingHost& host, Failure failure, const stream::Input& input,
                             const stream::Output& output)
{
    return EndWith(host, failure, input.Name(), output.Name());
}

inline StreamRun RunStream(RecordingHost& host, const TransferRequest& request, const std::string& source,
                           bool decode, unsigned threads, std::size_t piece = 1 << 20)
{
    MemoryInput memory(source, piece);
    stream::ReplayInput input(memory);
    StreamRun run;
    if (!stream::ProbeStream(input, run.kind))
        return run;
    MemoryOutput out;
    const Failure failure = decode ? stream::DecodeStream(host, request, run.kind, input, out, threads)
                                   : stream::EncodeStream(host, request, run.kind, input, out, threads);
    run.outcome = Shown(host, failure, input, out);
    run.bytes = out.bytes;
    return run;
}

} // namespace zarn::test

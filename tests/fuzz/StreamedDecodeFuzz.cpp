// Arbitrary bytes as zarn-cli's source: probed, then decoded (or, without a
// header, encoded) by the one-pass engine on one and on several threads, which
// must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/Generator.h"
#include "fuzz/QuietHost.h"
#include "transfer/Clock.h"
#include "transfer/StreamRun.h"

namespace {

class BytesInput final : public zarn::stream::Input {
public:
    BytesInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Hands out at most 7000 bytes a call: a 16000-byte input arrives as 7000, 7000 and 2000, and
    // from then on each call returns 0.
    std::int64_t Read(void* buffer, std::size_t count) override
    {
        // Short reads, as from a pipe.
        std::size_t n = std::min({count, size_ - at_, std::size_t {7000}});
        std::memcpy(buffer, data_ + at_, n);
        at_ += n;
        return static_cast<std::int64_t>(n);
    }
    const std::string& Name() const override { return name_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
    std::string name_ = "in";
};

class BytesOutput final : public zarn::stream::Output {
public:
    // Accepts every write, so the sink can't be the reason two runs end differently.
    bool Write(std::span<const unsigned char> b) override
    {
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
        return true;
    }
    const std::string& Name() const override { return name_; }
    std::string bytes;

private:
    std::string name_ = "out";
};

// Takes one input through probe and engine with a reader, host and output of its own; apart from
// the seed and the clock, a call leaves nothing behind for the next.
zarn::TransferOutcome Decode(const std::uint8_t* data, std::size_t size, unsigned threads, std::string& out)
{
    // Salts, keystreams and header dates alike on every run.
    zarn::RandomSeed = 1;
    // The clock is set once and stays for the whole process, whereas the seed above must be set
    // again on each call because the run before may have drawn from it.
    static const bool fixedClock = [] {
        zarn::SetClock([] { return zarn::DateTime {}; });
        return true;
    }();
    (void)fixedClock;
    BytesInput source(data, size);
    // Probe and engine must share this wrapper: what the probe has drawn is gone from source,
    // whose position only moves forward.
    zarn::stream::ReplayInput input(source);
    zarn::SourceAnalysis kind;
    if (!zarn::stream::ProbeStream(input, kind))
        std::abort();  // memory never fails a read
    zarn::TransferRequest request;
    request.passphrase = "fuzz";
    request.headerAnswer = false;
    request.compress = false;
    zarn::QuietHost host;
    BytesOutput output;
    const zarn::Failure failure =
        kind.hasHeader ? zarn::stream::DecodeStream(host, request, kind, input, output, threads)
                       : zarn::stream::EncodeStream(host, request, kind, input, output, threads);
    const zarn::TransferOutcome outcome = zarn::EndWith(host, failure, input.Name(), output.Name());
    // The bytes are handed over after a failure too; it is the caller that decides whether they
    // count.
    out = std::move(output.bytes);
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string one, many;
    const zarn::TransferOutcome a = Decode(data, size, 1, one);
    const zarn::TransferOutcome b = Decode(data, size, 3, many);
    // The outcomes must agree for every input, but the bytes only after success: a failed run may
    // have stopped after a different amount of output.
    if (a != b || (a == zarn::TransferOutcome::Successful && one != many))
        std::abort();
    return 0;
}

#include "cli/StreamTransfer.h"

#include <ostream>

#include "engine/NewDestination.h"
#include "platform/Files.h"
#include "stream/StreamTransfer.h"

namespace zarn::cli {
namespace {

class OstreamOutput final : public stream::Output {
public:
    OstreamOutput(std::ostream& out, std::string name) : out_(out), name_(std::move(name)) {}
    bool Write(std::span<const unsigned char> bytes) override
    {
        out_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return out_.good();
    }
    const std::string& Name() const override { return name_; }

private:
    std::ostream& out_;
    std::string name_;
};

TransferOutcome Run(ConsoleHost& host, StreamSource& source, const TransferRequest& request, bool decode,
                    stream::Output& output, unsigned threads)
{
    return decode ? stream::DecodeStream(host, request, source.Kind(), source.Input(), output, threads)
                  : stream::EncodeStream(host, request, source.Kind(), source.Input(), output, threads);
}

} // namespace

TransferOutcome StreamTransfer(ConsoleHost& host, Console& console, StreamSource& source,
                               const TransferRequest& request, bool decode, bool toStdout, unsigned threads)
{
    if (toStdout) {
        OstreamOutput out(console.out, "standard output");
        TransferOutcome outcome = Run(host, source, request, decode, out, threads);
        console.out.flush();
        if (outcome == TransferOutcome::Successful && !console.out.good()) {
            host.ReportWriteError("standard output");
            return TransferOutcome::Failed;
        }
        return outcome;
    }
    // The new file beside the destination takes its place only when the run succeeded.
    NewDestination out(host, request.destination, request.overwrite);
    if (!out.Open())
        return TransferOutcome::Failed;
    stream::HandleOutput output(out.File().Get(), request.destination);
    TransferOutcome outcome = Run(host, source, request, decode, output, threads);
    if (outcome != TransferOutcome::Successful)
        return outcome;
    // A source from a pipe or standard input gives a private mode and the current time.
    return out.Commit(platform::AttributesOf(source.Qualified())) ? outcome : TransferOutcome::Failed;
}

} // namespace zarn::cli

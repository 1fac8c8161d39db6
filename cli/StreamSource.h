#pragma once
// A source operand opened once for a streamed transfer: a file where it lies,
// standard input ("-"), a pipe or a device read as it comes. Its first bytes
// are probed and kept in memory, then read again by the transfer.

#include <istream>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "platform/Descriptor.h"
#include "platform/FileStatus.h"
#include "platform/Files.h"
#include "transfer/StreamIo.h"
#include "transfer/SourceAnalysis.h"

namespace zarn::cli {

// What is said of a directory given as a source, after its name.
inline constexpr const char* DirectorySourceText = "Source is a directory, not a file.";

// Says why an operand that is a directory or a device is no source; true then.
bool RefusedAsSource(const std::string& operand, const platform::FileStatus& status, ConsoleHost& host);

// The last component of a path.
std::string LastComponent(const std::string& path);

// Standard input, or any std::istream.
class IstreamInput final : public stream::Input {
public:
    IstreamInput(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}
    std::int64_t Read(void* buffer, std::size_t count) override;
    const std::string& Name() const override { return name_; }

private:
    std::istream& in_;
    std::string name_;
};

// A descriptor of its own, closed with the object.
class PipeInput final : public stream::Input {
public:
    PipeInput(platform::Descriptor fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}
    std::int64_t Read(void* buffer, std::size_t count) override;
    const std::string& Name() const override { return name_; }

private:
    platform::Descriptor fd_;
    std::string name_;
};

class StreamSource {
public:
    // False after a failure printed through `host` ("Source file does not
    // exist." for a name that cannot be opened).
    [[nodiscard]] bool Open(const std::string& operand, Console& console, ConsoleHost& host);
    // Analyses the source (Kind); false after a reported read error.
    [[nodiscard]] bool Probe(ConsoleHost& host);

    // The name the header stores: the path, or "stdin".
    const std::string& Path() const { return path_; }
    // The name shown in messages: the qualified path, or "standard input".
    const std::string& Shown() const { return shown_; }
    bool FromStandardInput() const { return fromStandardInput_; }
    // The qualified path of the operand; "" for standard input.
    const std::string& Qualified() const { return qualified_; }

    stream::ReplayInput& Input() { return *input_; }
    // `look(input)` reads the source again from its start; what it reads is
    // kept, so the run that follows still gets every byte.
    template <class Look>
    auto SecondLook(Look look)
    {
        input_->Relook();
        auto seen = look(*input_);
        input_->Replay();
        return seen;
    }
    const SourceAnalysis& Kind() const { return kind_; }

    // The stamp of a regular file as it was opened; none for standard input,
    // a pipe or a file whose stamp could not be taken.
    const std::optional<platform::FileStamp>& Opened() const { return opened_; }
    // False, after saying "... changed while it was read", when a regular
    // file's size or modification time is no longer what it was at its open:
    // what was read of it may be no state the file ever had whole.
    [[nodiscard]] bool ReadAsOpened(ConsoleHost& host) const;

private:
    std::string path_;
    std::string shown_;
    std::string qualified_;
    bool fromStandardInput_ = false;
    platform::FileHandle file_;
    std::optional<stream::HandleInput> fileInput_;
    std::optional<IstreamInput> streamInput_;
    std::optional<PipeInput> deviceInput_;
    std::optional<stream::ReplayInput> input_;
    SourceAnalysis kind_;
    std::optional<platform::FileStamp> opened_;
};

} // namespace zarn::cli

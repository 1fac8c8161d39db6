#include "cli/StreamTransfer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

class DescriptorOutput final : public stream::Output {
public:
    DescriptorOutput(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
    bool Write(std::span<const unsigned char> bytes) override
    {
        std::size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    const std::string& Name() const override { return name_; }

private:
    int fd_;
    std::string name_;
};

std::string Folder(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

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
    const std::string& destination = request.destination;
    struct stat st {};
    if (::stat(destination.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A FIFO, a device or a terminal is written directly.
        int fd = ::open(destination.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            host.ReportCreateError(destination);
            return TransferOutcome::Failed;
        }
        DescriptorOutput out(fd, destination);
        TransferOutcome outcome = Run(host, source, request, decode, out, threads);
        if (::close(fd) != 0 && outcome == TransferOutcome::Successful) {
            host.ReportWriteError(destination);
            return TransferOutcome::Failed;
        }
        return outcome;
    }
    // The new file's name ends in the destination's, so reports and the fault layer see it alike.
    const std::string base = destination.substr(destination.rfind('/') + 1);
    std::string pattern = Folder(destination) + "/.zarn-XXXXXX-" + base;
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int made = ::mkostemps(name.data(), static_cast<int>(base.size() + 1), O_CLOEXEC);
    if (made < 0) {
        host.ReportCreateError(destination);
        return TransferOutcome::Failed;
    }
    ::close(made);
    const std::string fresh = name.data();
    platform::FileHandle file = platform::FileHandle::Create(fresh);
    if (!file.IsOpen()) {
        host.ReportCreateError(destination);
        host.EraseFile(fresh);
        return TransferOutcome::Failed;
    }
    stream::HandleOutput out(file.Get(), destination);
    TransferOutcome outcome = Run(host, source, request, decode, out, threads);
    if (outcome == TransferOutcome::Successful) {
        mode_t mask = ::umask(0);
        ::umask(mask);
        const bool moded = ::chmod(fresh.c_str(), 0666 & ~mask) == 0;
        if (!file.Close() || !moded) {
            host.ReportWriteError(destination);
            outcome = TransferOutcome::Failed;
        } else if (::rename(fresh.c_str(), destination.c_str()) != 0) {
            host.ReportCreateError(destination);
            outcome = TransferOutcome::Failed;
        } else {
            return outcome;
        }
    }
    file.Close();
    host.EraseFile(fresh);
    return outcome;
}

} // namespace zarn::cli

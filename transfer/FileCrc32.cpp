/*
 * Computes a file's CRC-32 by running it through the coder engine with a CheckCoder as the only
 * coder. WholeFile supplies the pieces, NoSink discards them, and the sum is taken from the coder
 * after the run.
 */
#include "transfer/FileCrc32.h"

#include "transfer/Coders.h"
#include "platform/Interrupt.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

// Bytes a piece reads; the workers take the pieces' CRCs at once, and join them in order.
constexpr std::size_t PieceBytes = std::size_t {1} << 20;

// The whole of the runner's source, to its end however long it is now.
class WholeFile final : public stream::PieceSource {
public:
    // Keeps a reference to the name, so the caller's string must outlive the run.
    WholeFile(StepRunner& runner, const std::string& name) : runner_(runner), name_(name) {}
    Failure Start() override { return Failure::None; }
    Failure Fill(stream::Piece& piece) override
    {
        if (platform::StopRequested())
            return Failure::Interrupted;
        piece.bytes.resize(PieceBytes);
        std::size_t size = 0;
        // A read may return less than asked for, so the loop goes on until the piece is full or a
        // read gives 0. A file of exactly 1 MiB therefore makes two pieces: a full one, then an
        // empty one marked last.
        while (size < PieceBytes) {
            const std::int64_t n = runner_.Frame().Source().Read(piece.bytes.data() + size, PieceBytes - size);
            if (n < 0) {
                runner_.Host().ReportReadError(name_);
                // The report above already named the file; Shown keeps it from being reported
                // again.
                return Failure::Shown;
            }
            if (n == 0) {
                piece.last = true;
                break;
            }
            size += static_cast<std::size_t>(n);
        }
        piece.bytes.resize(size);
        return Failure::None;
    }

private:
    StepRunner& runner_;
    const std::string& name_;
};

class NoSink final : public stream::PieceSink {
public:
    Failure WriteFront(std::span<const unsigned char>) override { return Failure::None; }
    Failure Write(stream::Piece&) override { return Failure::None; }
};

} // namespace

bool FileCrc32(StepHost& host, const std::string& name, std::uint32_t& crcOut)
{
    StepRunner runner(host, 0);
    if (!runner.Frame().OpenSource(name))
        return false;
    WholeFile file(runner, name);
    stream::CheckCoder check;
    stream::Coder* coders[] = {&check};
    NoSink none;
    if (runner.RunCoders(file, coders, none) != Failure::None)
        return false;
    // Set only after a complete run; on failure `crcOut` keeps its old value.
    crcOut = check.Crc();
    return true;
}

} // namespace zarn

/*
 * Encrypts a file into its sealed layout and restores it, each direction as one step driven by a
 * StepRunner. Both open the two files first and give the host the total, then pass the pieces of a
 * FilePieces source through a single coder into a FileSink, and call Finish only after that run
 * succeeded. Decryption must first read the key prefix through the same frame, so its pieces begin
 * where the prefix ended. A fault found while the key is set up is shown here; a failed run only
 * makes the step return false.
 */
#include "transfer/EncryptionSteps.h"

#include <algorithm>
#include <vector>

#include "codec/Encryption.h"
#include "transfer/Failure.h"
#include "codec/EncryptionFramer.h"
#include "transfer/Coders.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

std::span<const std::uint8_t, HeaderSize> HeaderBytes(const ZarnHeader& header)
{
    return std::span<const std::uint8_t, HeaderSize>(reinterpret_cast<const std::uint8_t*>(&header), HeaderSize);
}

// The result is false in every case, so a caller shows a fault and leaves in one statement.
// Failure::Shown passes through without a second message.
bool Shown(StepFrame& frame, Failure fault)
{
    (void)EndWith(frame.Host(), fault, frame.SourceName(), frame.DestinationName());
    return false;
}

} // namespace

bool EncryptFile(StepHost& host, const std::string& source, const std::string& destination, const FileKeys& keys,
                 const ZarnHeader& header, const SealedMetadata& metadata)
{
    StepRunner runner(host, EncryptText);
    StepFrame& frame = runner.Frame();
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    stream::EncryptCoder encrypt(keys, HeaderBytes(header), metadata);
    stream::Coder* coders[] = {&encrypt};
    std::vector<unsigned char> front;
    if (Failure failure = stream::BeginCoders(coders, front); failure != Failure::None)
        return Shown(frame, failure);
    // Has to go out before the runner starts, since RunCoders is given no front here and the sink
    // would otherwise begin with the first chunk.
    if (!front.empty() && !frame.Write(front.data(), front.size()))
        return false;
    // A piece for each read: the chunks are sealed one after the other.
    FilePieces pieces(runner, total, PieceSize, 1, FilePieces::Exact);
    FileSink sink(runner);
    return runner.RunCoders(pieces, coders, sink) == Failure::None && frame.Finish();
}

bool DecryptFile(StepHost& host, const std::string& source, const std::string& destination, const FileKeys& keys,
                 const ZarnHeader& header, SealedMetadata* metadata)
{
    StepRunner runner(host, DecryptText);
    StepFrame& frame = runner.Frame();
    if (!frame.Open(source, destination))
        return false;
    const std::int64_t total = frame.SourceSize();
    host.SetTotal(total);

    // Source bytes the prefix has used up. The reader below advances it, and the piece total and
    // the sink take it over.
    std::int64_t done = 0;
    const ReadExactly read = [&](std::uint8_t* into, std::size_t count) {
        // A source too short for its prefix counts as damaged, not as a read error: with 10 bytes
        // left, a request for 24 ends here without touching the file.
        if (total - done < static_cast<std::int64_t>(count))
            return Failure::Damaged;
        if (!frame.ReadExactly(into, count))
            return Failure::Shown;
        done += static_cast<std::int64_t>(count);
        return Failure::None;
    };
    OpenedKey opened;
    if (Failure fault = OpenFileKey(header.ScramblingMethod, keys, read, opened); fault != Failure::None)
        return Shown(frame, fault);
    DecryptFramer framer;
    if (Failure fault = FaultOf(framer.Begin(opened.key, opened.prefix, HeaderBytes(header), opened.layout,
                                             opened.wrongKeyFirst));
        fault != Failure::None)
        return Shown(frame, fault);
    // Dropped as soon as the framer has begun, so this copy of the key does not live through the
    // whole run.
    opened.key = SecretBytes();
    host.SetPosition(done);
    // A piece for each chunk read, its plaintext written piece by piece.
    FilePieces pieces(runner, std::max<std::int64_t>(total - done, 0), SealedChunkSize, 1, FilePieces::Exact);
    FileSink sink(runner, {}, done);
    stream::DecryptCoder decrypt(framer);
    stream::Coder* coders[] = {&decrypt};
    if (runner.RunCoders(pieces, coders, sink) != Failure::None)
        return false;
    // Reached only after all chunks opened, so a damaged file leaves the caller's metadata as it
    // was.
    if (metadata != nullptr && framer.HasMetadata())
        *metadata = framer.Metadata();
    return frame.Finish();
}

} // namespace zarn

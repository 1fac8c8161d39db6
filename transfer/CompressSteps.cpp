#include "transfer/CompressSteps.h"

#include "codec/Constants.h"
#include "transfer/Coders.h"
#include "transfer/StepRunner.h"

namespace zarn {
namespace {

// The file is the records of codec/Records.h, read and written one at a
// time; a piece codes this many of them at once.
constexpr std::size_t PieceRecords = 64;

} // namespace

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    std::uint32_t crc = 0;
    return CompressFile(host, source, destination, crc);
}

bool CompressFile(StepHost& host, const std::string& source, const std::string& destination, std::uint32_t& crcOut)
{
    StepRunner runner(host, CompressText);
    const std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);
    // Whole chunks, so the records do not depend on how the reads split.
    FilePieces pieces(runner, total, ChunkSize, PieceRecords, FilePieces::Exact);
    FileSink sink(runner);
    stream::CheckCoder check;
    stream::CompressCoder compress;
    stream::Coder* coders[] = {&check, &compress};
    if (runner.RunCoders(pieces, coders, sink) != Failure::None || !runner.Frame().Finish())
        return false;
    crcOut = check.Crc();
    return true;
}

bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination)
{
    std::uint32_t crc = 0;
    return DecompressFile(host, source, destination, crc);
}

bool DecompressFile(StepHost& host, const std::string& source, const std::string& destination, std::uint32_t& crcOut)
{
    StepRunner runner(host, DecompressText);
    const std::int64_t total = runner.Open(source, destination);
    if (total < 0)
        return false;
    host.SetTotal(total);
    RecordFilePieces pieces(runner, total, PieceRecords);
    FileSink sink(runner);
    stream::RestoreCoder restore(stream::RestoreCoder::KeepBeforeDamage);
    stream::CheckCoder check;
    stream::Coder* coders[] = {&restore, &check};
    if (runner.RunCoders(pieces, coders, sink) != Failure::None || !runner.Frame().Finish())
        return false;
    crcOut = check.Crc();
    return true;
}

} // namespace zarn

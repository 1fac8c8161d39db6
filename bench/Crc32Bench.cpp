// CRC-32 (zlib's polynomial and value) over 64 MiB of real files: zlib's
// crc32, ISA-L's crc32_gzip_refl, libdeflate's libdeflate_crc32 and the
// product's UpdateCrc32, each a chunk at a time as the streams call it and
// over the whole buffer at once. Every figure is MB/s; a mismatch with zlib's
// value fails the benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include <isa-l/crc.h>
#include <libdeflate.h>
#include <zlib.h>

#include "codec/Constants.h"
#include "codec/Crc32.h"
#include "support/Corpus.h"

namespace zarn::bench {
namespace {

constexpr std::size_t CrcCorpusBytes = 64u << 20;

const std::vector<std::uint8_t>& CrcPlain()
{
    static const std::vector<std::uint8_t> plain = [] {
        std::string corpus = RealCorpus(CrcCorpusBytes);
        corpus.resize(CrcCorpusBytes);
        return std::vector<std::uint8_t>(corpus.begin(), corpus.end());
    }();
    return plain;
}

std::uint32_t Zlib(std::uint32_t crc, const std::uint8_t* p, std::size_t n)
{
    return static_cast<std::uint32_t>(crc32(crc, p, static_cast<uInt>(n)));
}
std::uint32_t Isal(std::uint32_t crc, const std::uint8_t* p, std::size_t n) { return crc32_gzip_refl(crc, p, n); }
std::uint32_t Deflate(std::uint32_t crc, const std::uint8_t* p, std::size_t n) { return libdeflate_crc32(crc, p, n); }
std::uint32_t Ours(std::uint32_t crc, const std::uint8_t* p, std::size_t n) { return UpdateCrc32(crc, {p, n}); }

using CrcFunction = std::uint32_t (*)(std::uint32_t, const std::uint8_t*, std::size_t);

// `piece` 0: the whole buffer in one call.
void Crc(benchmark::State& state, CrcFunction crc, std::size_t piece)
{
    const auto& plain = CrcPlain();
    const std::size_t step = piece == 0 ? plain.size() : piece;
    std::uint32_t value = 0;
    for (auto _ : state) {
        value = 0;
        for (std::size_t at = 0; at < plain.size(); at += step)
            value = crc(value, plain.data() + at, std::min(step, plain.size() - at));
        benchmark::DoNotOptimize(value);
    }
    if (value != Zlib(0, plain.data(), plain.size()))
        state.SkipWithError("a CRC-32 that differs from zlib's");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(plain.size()));
}

BENCHMARK_CAPTURE(Crc, ZlibChunks, Zlib, ChunkSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, IsalChunks, Isal, ChunkSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, LibdeflateChunks, Deflate, ChunkSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, UpdateCrc32Chunks, Ours, ChunkSize)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, ZlibWhole, Zlib, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, IsalWhole, Isal, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, LibdeflateWhole, Deflate, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crc, UpdateCrc32Whole, Ours, 0)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zarn::bench

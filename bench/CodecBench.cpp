// The block codec and the stream steps on 64 MiB of real files, beside
// lz4 -1 and gzip -1 on the same bytes. Every figure is MB/s of plain data;
// "ratio" is coded size / plain size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "codec/BlockCodec.h"
#include "transfer/CompressedStream.h"
#include "codec/Constants.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace zarn::bench {
namespace {

constexpr std::size_t CorpusBytes = 64u << 20;

const std::vector<std::uint8_t>& Plain()
{
    static const std::vector<std::uint8_t> plain = [] {
        std::string corpus = RealCorpus(CorpusBytes);
        return std::vector<std::uint8_t>(corpus.begin(), corpus.end());
    }();
    return plain;
}

// The corpus as coded blocks, each with its length.
struct Coded {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> lengths;
};

const Coded& CodedCorpus()
{
    static const Coded coded = [] {
        const auto& plain = Plain();
        Coded c;
        std::vector<std::uint8_t> out(BufferSize);
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            std::size_t n = std::min(ChunkSize, plain.size() - at);
            std::size_t len = CompressBlock({plain.data() + at, n}, out);
            c.bytes.insert(c.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len));
            c.lengths.push_back(len);
        }
        return c;
    }();
    return coded;
}

void Finish(benchmark::State& state, double ratio)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Plain().size()));
    state.counters["ratio"] = ratio;
}

double Ratio(const std::string& path)
{
    return static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(Plain().size());
}

std::string Scratch(const std::string& name)
{
    return std::filesystem::path(CorpusFile(CorpusBytes)).parent_path() / ("zarn-bench-" + name);
}

// Bytes that do not compress: every block comes out stored.
const std::vector<std::uint8_t>& Incompressible()
{
    static const std::vector<std::uint8_t> noise = [] {
        std::vector<std::uint8_t> bytes(Plain().size());
        std::mt19937_64 random(25);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    return noise;
}

void CompressBlocks(benchmark::State& state, const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> out(BufferSize);
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            std::size_t n = std::min(ChunkSize, plain.size() - at);
            total += CompressBlock({plain.data() + at, n}, out) + 2;
            benchmark::DoNotOptimize(out.data());
        }
    }
    Finish(state, static_cast<double>(total) / static_cast<double>(plain.size()));
}

void BM_CompressBlock(benchmark::State& state) { CompressBlocks(state, Plain()); }
void BM_CompressBlockIncompressible(benchmark::State& state) { CompressBlocks(state, Incompressible()); }

void BM_DecompressBlock(benchmark::State& state)
{
    const Coded& coded = CodedCorpus();
    std::vector<std::uint8_t> out(BufferSize);
    for (auto _ : state) {
        const std::uint8_t* block = coded.bytes.data();
        for (std::size_t len : coded.lengths) {
            auto n = DecompressBlock({block, len}, out);
            benchmark::DoNotOptimize(n);
            block += len;
        }
        benchmark::ClobberMemory();
    }
    Finish(state, static_cast<double>(coded.bytes.size() + 2 * coded.lengths.size()) /
                      static_cast<double>(Plain().size()));
}

// The whole steps, file to file, as the pipelines run them.
void BM_CompressFile(benchmark::State& state)
{
    const std::string in = CorpusFile(CorpusBytes);
    const std::string out = Scratch("packed");
    zarn::QuietHost host;
    for (auto _ : state)
        if (!CompressFile(host, in, out))
            state.SkipWithError("CompressFile failed");
    Finish(state, Ratio(out));
    std::filesystem::remove(out);
}

void BM_DecompressFile(benchmark::State& state)
{
    const std::string packed = Scratch("packed");
    zarn::QuietHost host;
    if (!CompressFile(host, CorpusFile(CorpusBytes), packed)) {
        state.SkipWithError("CompressFile failed");
        return;
    }
    // To /dev/null, as gzip -d and lz4 -d below.
    for (auto _ : state)
        if (!DecompressFile(host, packed, "/dev/null"))
            state.SkipWithError("DecompressFile failed");
    Finish(state, Ratio(packed));
    std::filesystem::remove(packed);
}

// A peer tool's command on the corpus; `made` is the coded file, removed afterwards.
void RunCommand(benchmark::State& state, const std::string& command, const std::string& made)
{
    for (auto _ : state)
        if (!Shell(command))
            state.SkipWithError(("failed: " + command).c_str());
    Finish(state, Ratio(made));
    std::filesystem::remove(made);
}

void BM_Lz4Compress(benchmark::State& state)
{
    const std::string out = Scratch("corpus.lz4");
    RunCommand(state, "lz4 -1 -q -f '" + CorpusFile(CorpusBytes) + "' '" + out + "'", out);
}

void BM_Lz4Decompress(benchmark::State& state)
{
    const std::string packed = Scratch("corpus.lz4");
    Shell("lz4 -1 -q -f '" + CorpusFile(CorpusBytes) + "' '" + packed + "'");
    RunCommand(state, "lz4 -d -q -c '" + packed + "' > /dev/null", packed);
}

void BM_GzipCompress(benchmark::State& state)
{
    const std::string out = Scratch("corpus.gz");
    RunCommand(state, "gzip -1 -c '" + CorpusFile(CorpusBytes) + "' > '" + out + "'", out);
}

void BM_GzipDecompress(benchmark::State& state)
{
    const std::string packed = Scratch("corpus.gz");
    Shell("gzip -1 -c '" + CorpusFile(CorpusBytes) + "' > '" + packed + "'");
    RunCommand(state, "gzip -d -c '" + packed + "' > /dev/null", packed);
}

BENCHMARK(BM_CompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBlockIncompressible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Compress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4Decompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzipCompress)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GzipDecompress)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zarn::bench

// The block codec and the stream steps on 64 MiB of real files, beside lz4's
// block coder and zlib's deflate -1 in memory on the same chunks (bench/compare
// times the tools as processes). Every figure is MB/s of plain data; "ratio"
// is coded size / plain size.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <lz4.h>
#include <zlib.h>

#include "codec/BlockCodec.h"
#include "transfer/CompressSteps.h"
#include "codec/Constants.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace zarn::bench {
namespace {

constexpr std::size_t CorpusBytes = 64u << 20;

// The static is built on the first call and then shared by the benchmarks. They call this outside
// their timed loops, so loading the corpus does not count in a figure.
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
    // The blocks lie in `bytes` with nothing between them, so these lengths, in the same order,
    // are the only way to find where a block starts.
    std::vector<std::size_t> lengths;
};

const Coded& CodedCorpus()
{
    static const Coded coded = [] {
        const auto& plain = Plain();
        Coded c;
        std::vector<std::uint8_t> out(BufferSize);
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            // The last chunk is shorter when the corpus is not a multiple of ChunkSize.
            std::size_t n = std::min(ChunkSize, plain.size() - at);
            std::size_t len = CompressBlock({plain.data() + at, n}, out);
            // Only the first `len` bytes of `out` belong to this block; what follows may be left
            // from an earlier one.
            c.bytes.insert(c.bytes.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(len));
            c.lengths.push_back(len);
        }
        return c;
    }();
    return coded;
}

// To be called after the timed loop, when the iteration count is final. The rate is worked out
// from the size of Plain() whatever input was coded, so another input must have that same length
// for its MB/s to be right.
void Finish(benchmark::State& state, double ratio)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(Plain().size()));
    state.counters["ratio"] = ratio;
}

double Ratio(const std::string& path)
{
    return static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(Plain().size());
}

// The scratch file goes into the corpus file's own folder, so input and output are on the same
// file system unless that name is a link.
std::string Scratch(const std::string& name)
{
    return std::filesystem::path(CorpusFile(CorpusBytes)).parent_path() / ("zarn-bench-" + name);
}

// Bytes that do not compress: every block comes out stored.
const std::vector<std::uint8_t>& Incompressible()
{
    static const std::vector<std::uint8_t> noise = [] {
        // As long as the real corpus, because Finish counts that many bytes for each pass.
        std::vector<std::uint8_t> bytes(Plain().size());
        std::mt19937_64 random(25);
        for (auto& b : bytes)
            b = static_cast<std::uint8_t>(random());
        return bytes;
    }();
    return noise;
}

// 64 MiB made from a fixed seed, the same on every machine: text of a small
// vocabulary, tables of numbered records, runs, noise, and near repeats of
// earlier bytes, in pieces of up to 2063 bytes. Only the raw output of the
// generator is used, which the standard fixes.
const std::vector<std::uint8_t>& FixedMixed()
{
    static const std::vector<std::uint8_t> mixed = [] {
        std::mt19937_64 random(1996);
        // Gives 0 to bound - 1, and `bound` must not be zero. Each call advances the one
        // generator, so adding, dropping or moving a draw changes all the data made after it.
        const auto below = [&](std::uint64_t bound) { return static_cast<std::size_t>(random() % bound); };
        std::vector<std::string> words(500);
        // A word has 2 to 9 letters, from below(8) + 2.
        for (auto& w : words)
            for (std::size_t k = below(8) + 2; k > 0; --k)
                w += static_cast<char>('a' + below(26));
        std::vector<std::uint8_t> bytes;
        // The last piece may run past CorpusBytes by about 2 KiB before the resize cuts it; the
        // 4096 spare bytes cover that, so the vector does not have to reallocate.
        bytes.reserve(CorpusBytes + 4096);
        // Kept outside the loop, so the numbering goes on from one piece of records to the next.
        std::uint32_t record = 0;
        while (bytes.size() < CorpusBytes) {
            const std::size_t piece = 16 + below(2048);
            const std::size_t start = bytes.size();
            // Of eight equal draws, three give text, one each records, a run and noise, and the
            // last two, 6 and 7, a repeat.
            switch (below(8)) {
            case 0:
            case 1:
            case 2:  // text, common words more often
                while (bytes.size() - start < piece) {
                    // The inner draw sets a limit from 1 to 500 and the outer one picks an index
                    // below it, which favours the low indexes: a limit of 10 leaves only words 0
                    // to 9.
                    const std::string& w = words[below(below(words.size()) + 1)];
                    bytes.insert(bytes.end(), w.begin(), w.end());
                    bytes.push_back(below(12) == 0 ? '\n' : ' ');
                }
                break;
            case 3:  // records: a counter, a small field, a fixed tag
                for (; bytes.size() - start < piece; ++record) {
                    // Only the low 16 bits of the counter are stored, low byte first: record 258
                    // begins 02 01, and record 65536 begins 00 00 again.
                    const std::uint8_t r[12] = {static_cast<std::uint8_t>(record), static_cast<std::uint8_t>(record >> 8),
                                                0, 0, static_cast<std::uint8_t>(below(4)), 0, 0, 0, 'R', 'E', 'C', 0};
                    bytes.insert(bytes.end(), r, r + sizeof r);
                }
                break;
            case 4:  // a run
                bytes.insert(bytes.end(), 16 + below(300), static_cast<std::uint8_t>(below(3) == 0 ? 0xFF : 0));
                break;
            case 5:  // noise
                for (std::size_t k = 0; k < piece; ++k)
                    bytes.push_back(static_cast<std::uint8_t>(random()));
                break;
            default:  // an earlier stretch again, with a few bytes changed
                // `from` reaches back at most 4000 bytes, so this test keeps it inside the data.
                // Earlier than that nothing is added, and the outer loop draws another piece.
                if (start > 4096) {
                    const std::size_t from = start - 1 - below(4000);
                    // from + k may pass `start` and read bytes this loop has just added; it stays
                    // below the end because `from` is less than `start`. With `from` at start - 3,
                    // the copy repeats a three-byte pattern, apart from the changed bytes.
                    for (std::size_t k = 0; k < piece; ++k)
                        bytes.push_back(below(40) == 0 ? static_cast<std::uint8_t>(random()) : bytes[from + k]);
                }
            }
        }
        bytes.resize(CorpusBytes);
        return bytes;
    }();
    return mixed;
}

void CompressBlocks(benchmark::State& state, const std::vector<std::uint8_t>& plain)
{
    std::vector<std::uint8_t> out(BufferSize);
    std::size_t total = 0;
    for (auto _ : state) {
        // Reset on each pass, so that after the loop it holds the coded size of one pass and not
        // the sum of them all.
        total = 0;
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            std::size_t n = std::min(ChunkSize, plain.size() - at);
            // Two more bytes are counted for each block, here and in BM_DecompressBlock, so that
            // the two ratios agree; the lz4 and zlib ratios count the coder's output alone.
            total += CompressBlock({plain.data() + at, n}, out) + 2;
            benchmark::DoNotOptimize(out.data());
        }
    }
    Finish(state, static_cast<double>(total) / static_cast<double>(plain.size()));
}

void BM_CompressBlock(benchmark::State& state) { CompressBlocks(state, Plain()); }
void BM_CompressBlockIncompressible(benchmark::State& state) { CompressBlocks(state, Incompressible()); }
void BM_CompressBlockFixedMixed(benchmark::State& state) { CompressBlocks(state, FixedMixed()); }

void BM_DecompressBlock(benchmark::State& state)
{
    // The coding is done here, before the loop, so that only the decoding is timed.
    const Coded& coded = CodedCorpus();
    std::vector<std::uint8_t> out(BufferSize);
    for (auto _ : state) {
        // Each pass starts again at the first block and steps forward by the coded lengths.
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
    // Has to come before the remove, since the ratio is read from the size of the file.
    Finish(state, Ratio(out));
    std::filesystem::remove(out);
}

void BM_DecompressFile(benchmark::State& state)
{
    const std::string packed = Scratch("packed");
    zarn::QuietHost host;
    // Packed once, outside the timing. On failure the return also keeps Ratio from asking for the
    // size of a file that may not exist, which would throw.
    if (!CompressFile(host, CorpusFile(CorpusBytes), packed)) {
        state.SkipWithError("CompressFile failed");
        return;
    }
    // To /dev/null: the reading and the coder alone.
    for (auto _ : state)
        if (!DecompressFile(host, packed, "/dev/null"))
            state.SkipWithError("DecompressFile failed");
    // The ratio comes from the packed input, as /dev/null keeps no output to measure.
    Finish(state, Ratio(packed));
    std::filesystem::remove(packed);
}

// lz4's block coder in memory, on the same chunks as the block coder above:
// LZ4_compress_default is what lz4 -1 runs on each of its blocks.
void BM_Lz4CompressBlock(benchmark::State& state)
{
    const auto& plain = Plain();
    // The bound is the largest result a full chunk can give, so the coder cannot fail for want of
    // room.
    std::vector<char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(ChunkSize))));
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            const int n = static_cast<int>(std::min(ChunkSize, plain.size() - at));
            const int len = LZ4_compress_default(reinterpret_cast<const char*>(plain.data() + at), out.data(), n,
                                                 static_cast<int>(out.size()));
            if (len <= 0)
                state.SkipWithError("LZ4_compress_default failed");
            total += static_cast<std::size_t>(len);
            benchmark::DoNotOptimize(out.data());
        }
    }
    Finish(state, static_cast<double>(total) / static_cast<double>(plain.size()));
}

void BM_Lz4DecompressBlock(benchmark::State& state)
{
    const auto& plain = Plain();
    std::vector<char> coded;
    std::vector<int> lengths;
    // Used first for the coded block and then for the decoded one; the bound is larger than a
    // chunk, so both fit.
    std::vector<char> out(static_cast<std::size_t>(LZ4_compressBound(static_cast<int>(ChunkSize))));
    for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
        const int n = static_cast<int>(std::min(ChunkSize, plain.size() - at));
        const int len = LZ4_compress_default(reinterpret_cast<const char*>(plain.data() + at), out.data(), n,
                                             static_cast<int>(out.size()));
        coded.insert(coded.end(), out.begin(), out.begin() + len);
        lengths.push_back(len);
    }
    for (auto _ : state) {
        const char* block = coded.data();
        for (int len : lengths) {
            // Returns the number of bytes decoded, or a negative value when the block is malformed
            // or the output does not fit.
            const int n = LZ4_decompress_safe(block, out.data(), len, static_cast<int>(out.size()));
            if (n < 0)
                state.SkipWithError("LZ4_decompress_safe failed");
            benchmark::DoNotOptimize(n);
            block += len;
        }
        benchmark::ClobberMemory();
    }
    Finish(state, static_cast<double>(coded.size()) / static_cast<double>(plain.size()));
}

// zlib's deflate at level 1 (gzip -1's coder) in memory, on the same chunks.
void BM_DeflateBlock(benchmark::State& state)
{
    const auto& plain = Plain();
    std::vector<Bytef> out(compressBound(static_cast<uLong>(ChunkSize)));
    std::size_t total = 0;
    for (auto _ : state) {
        total = 0;
        for (std::size_t at = 0; at < plain.size(); at += ChunkSize) {
            // compress2 reads this as the room in `out` and then overwrites it with the coded
            // length. Set once outside the loop, it would offer the second chunk only as much room
            // as the first one's result took.
            uLongf len = static_cast<uLongf>(out.size());
            if (compress2(out.data(), &len, plain.data() + at, static_cast<uLong>(std::min(ChunkSize, plain.size() - at)),
                          1) != Z_OK)
                state.SkipWithError("compress2 failed");
            // Each chunk is a zlib stream of its own, so its 2-byte header and 4-byte checksum are
            // counted in the ratio.
            total += len;
            benchmark::DoNotOptimize(out.data());
        }
    }
    Finish(state, static_cast<double>(total) / static_cast<double>(plain.size()));
}

BENCHMARK(BM_CompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBlockIncompressible)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressBlockFixedMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressBlock)->Unit(benchmark::kMillisecond);
// Waiting for files uses no CPU time, so the file steps are rated by the wall clock, unlike the
// in-memory coders above.
BENCHMARK(BM_CompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecompressFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lz4CompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lz4DecompressBlock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeflateBlock)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace zarn::bench

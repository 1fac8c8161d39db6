// UuEncodeFile and UuDecodeFile on 64 MiB of real files, next to sharutils'
// uuencode and uudecode of the same file. Every figure is MB/s of plain data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "transfer/Uuencode.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace zarn::bench {
namespace {

constexpr std::size_t CorpusBytes = 64u << 20;

const std::string& Plain()
{
    static const std::string path = CorpusFile(CorpusBytes);
    return path;
}

// The corpus as our uuencoded text, made once and removed at exit.
struct TextFile {
    // Set before the constructor body runs. A failed encode empties it, which is how the decoding
    // benchmarks learn that there is no text.
    std::string path = Plain() + ".uue";
    TextFile()
    {
        zarn::QuietHost host;
        if (!UuEncodeFile(host, Plain(), path, "corpus.bin"))
            path.clear();
    }
    ~TextFile() { std::remove(path.c_str()); }
};

const std::string& Text()
{
    // Built on the first call, so the encoding benchmarks run alone do not pay for it.
    static const TextFile text;
    return text.path;
}

// Every run writes a new file, as a step of a pipeline does.
void Remove(benchmark::State& state, const std::string& scratch)
{
    // Deleting the old output is kept out of the timing. On the first iteration there may be none,
    // and the failed removal is ignored.
    state.PauseTiming();
    std::remove(scratch.c_str());
    state.ResumeTiming();
}

// Counts plain bytes for all four benchmarks, also for the decoders, which read the longer
// uuencoded text.
void Finish(benchmark::State& state, const std::string& scratch)
{
    std::remove(scratch.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(CorpusBytes));
}

void BM_UuEncodeFile(benchmark::State& state)
{
    const std::string out = Plain() + ".ours.uue";
    zarn::QuietHost host;
    for (auto _ : state) {
        Remove(state, out);
        if (!UuEncodeFile(host, Plain(), out, "corpus.bin"))
            state.SkipWithError("UuEncodeFile failed");
    }
    Finish(state, out);
}
BENCHMARK(BM_UuEncodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_UuencodeCommand(benchmark::State& state)
{
    const std::string out = Plain() + ".peer.uue";
    const std::string command = "uuencode '" + Plain() + "' corpus.bin > '" + out + "'";
    for (auto _ : state) {
        Remove(state, out);
        if (!Shell(command))
            state.SkipWithError("uuencode failed (is sharutils installed?)");
    }
    Finish(state, out);
}
// The command runs in child processes, so its work shows only on the wall clock; starting the
// shell and the program is included.
BENCHMARK(BM_UuencodeCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_UuDecodeFile(benchmark::State& state)
{
    const std::string out = Plain() + ".ours.bin";
    zarn::QuietHost host;
    std::string name;
    // A first call to Text makes the text here, before the timing starts. An error at this point
    // leaves the loop with no iterations.
    if (Text().empty())
        state.SkipWithError("no uuencoded corpus");
    for (auto _ : state) {
        Remove(state, out);
        // Success is 0 here, whereas UuEncodeFile returns true for it.
        if (UuDecodeFile(host, Text(), out, name, true) != 0)
            state.SkipWithError("UuDecodeFile failed");
    }
    Finish(state, out);
}
BENCHMARK(BM_UuDecodeFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_UudecodeCommand(benchmark::State& state)
{
    const std::string out = Plain() + ".peer.bin";
    // -o overrides the file name in the text's begin line, so the output lands in `out` and not in
    // corpus.bin in the working directory.
    const std::string command = "uudecode -o '" + out + "' '" + Text() + "'";
    if (Text().empty())
        state.SkipWithError("no uuencoded corpus");
    for (auto _ : state) {
        Remove(state, out);
        if (!Shell(command))
            state.SkipWithError("uudecode failed (is sharutils installed?)");
    }
    Finish(state, out);
}
BENCHMARK(BM_UudecodeCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace
} // namespace zarn::bench

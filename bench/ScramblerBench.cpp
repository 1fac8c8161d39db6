// ScrambleFile and DescrambleFile throughput next to CopyFile of the same
// file in the same run, and the keystream alone in memory.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "transfer/CopyErase.h"
#include "codec/Generator.h"
#include "transfer/Scrambler.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace {

constexpr std::size_t FileBytes = 64u << 20;
const std::string Passphrase = "correct horse battery";

// The other names are built from source, so it must stay declared first. The destructor tries all
// three outputs whichever benchmark ran: removing one that was never made just fails, and the
// result is ignored. The corpus itself is kept.
struct Files {
    std::string source = zarn::bench::CorpusFile(FileBytes);
    std::string copied = source + ".copied";
    std::string scrambled = source + ".scrambled";
    std::string descrambled = source + ".descrambled";
    ~Files()
    {
        for (const auto* name : {&copied, &scrambled, &descrambled})
            std::remove(name->c_str());
    }
};

// Each iteration counts the plain file once, whether it was copied, scrambled or descrambled, so
// the three figures compare directly.
void SetBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}

void BM_ScramblerCopyFile(benchmark::State& state)
{
    Files files;
    zarn::QuietHost host;
    for (auto _ : state)
        if (!zarn::CopyFile(host, files.source, files.copied))
            state.SkipWithError("CopyFile failed");
    SetBytes(state);
}
BENCHMARK(BM_ScramblerCopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_ScrambleFile(benchmark::State& state)
{
    Files files;
    zarn::QuietHost host;
    std::uint16_t salt = 0;
    for (auto _ : state)
        if (!zarn::ScrambleFile(host, files.source, files.scrambled, Passphrase, salt))
            state.SkipWithError("ScrambleFile failed");
    SetBytes(state);
}
BENCHMARK(BM_ScrambleFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_DescrambleFile(benchmark::State& state)
{
    Files files;
    zarn::QuietHost host;
    std::uint16_t salt = 0;
    // Scrambles once, outside the timing, to make the input. The loop hands on the same salt
    // variable, so descrambling uses the value this call left in it. If this fails, the loop runs
    // no iterations.
    if (!zarn::ScrambleFile(host, files.source, files.scrambled, Passphrase, salt))
        state.SkipWithError("ScrambleFile failed");
    for (auto _ : state)
        if (!zarn::DescrambleFile(host, files.scrambled, files.descrambled, Passphrase, salt))
            state.SkipWithError("DescrambleFile failed");
    SetBytes(state);
}
BENCHMARK(BM_DescrambleFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Copy and scramble in turn on each iteration, so both see the same machine
// state; "ratio" is the scrambling time over the copying time.
void BM_ScrambleOverCopy(benchmark::State& state, zarn::Keystream kind)
{
    using Clock = std::chrono::steady_clock;
    // The choice holds beyond this function, so the end of it selects Best again for whatever runs
    // next. A refused variant is reported as an error before a file is touched.
    if (!zarn::SelectKeystream(kind)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    Files files;
    zarn::QuietHost host;
    std::uint16_t salt = 0;
    Clock::duration copying {}, scrambling {};
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!zarn::CopyFile(host, files.source, files.copied))
            state.SkipWithError("CopyFile failed");
        // One clock reading both ends the copy and begins the scramble.
        auto t1 = Clock::now();
        if (!zarn::ScrambleFile(host, files.source, files.scrambled, Passphrase, salt))
            state.SkipWithError("ScrambleFile failed");
        copying += t1 - t0;
        scrambling += Clock::now() - t1;
    }
    auto seconds = [](Clock::duration d) { return std::chrono::duration<double>(d).count(); };
    double bytes = static_cast<double>(state.iterations()) * FileBytes;
    // With 10 iterations, 0.2 s spent copying and 0.5 s scrambling, bytes is 640 MiB: 3200 MiB/s
    // for the copy, 1280 MiB/s for the scramble and a ratio of 2.5. The benchmark's own time
    // covers both operations, so these counters are the way to tell them apart.
    state.counters["copy_MiBps"] = bytes / seconds(copying) / (1 << 20);
    state.counters["scramble_MiBps"] = bytes / seconds(scrambling) / (1 << 20);
    state.counters["ratio"] = seconds(scrambling) / seconds(copying);
    (void)zarn::SelectKeystream(zarn::Keystream::Best);
}
BENCHMARK_CAPTURE(BM_ScrambleOverCopy, Portable, zarn::Keystream::Portable)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);
BENCHMARK_CAPTURE(BM_ScrambleOverCopy, Avx2, zarn::Keystream::Avx2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

// The keystream alone, one chunk at a time in memory, by variant.
void BM_XorWithDraws(benchmark::State& state, zarn::Keystream kind)
{
    if (!zarn::SelectKeystream(kind)) {
        state.SkipWithError("not supported by this processor");
        return;
    }
    std::vector<unsigned char> chunk(29968, 0x5A);
    // The seed is shared state, so setting it makes each variant start from the same point. The
    // chunk is XORed in place and not refilled; later iterations work on the result of earlier
    // ones.
    zarn::RandomSeed = 1;
    for (auto _ : state) {
        zarn::XorWithDraws(chunk);
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
    (void)zarn::SelectKeystream(zarn::Keystream::Best);
}
BENCHMARK_CAPTURE(BM_XorWithDraws, Portable, zarn::Keystream::Portable);
BENCHMARK_CAPTURE(BM_XorWithDraws, Avx2, zarn::Keystream::Avx2);

// One draw per byte, as the generator defines it.
void BM_XorOneDrawPerByte(benchmark::State& state)
{
    // The baseline for BM_XorWithDraws: same chunk size, fill and seed, but a call to the
    // generator for each byte instead of one call for the chunk.
    std::vector<unsigned char> chunk(29968, 0x5A);
    zarn::RandomSeed = 1;
    for (auto _ : state) {
        for (auto& b : chunk)
            b ^= static_cast<unsigned char>(zarn::RandomBelow(256));
        benchmark::DoNotOptimize(chunk.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chunk.size()));
}
BENCHMARK(BM_XorOneDrawPerByte);

} // namespace

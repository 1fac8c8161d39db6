// CopyFile throughput on a large file, next to cp of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "transfer/CopyErase.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace {

constexpr std::size_t CopyBytes = 256u << 20;

void BM_CopyFile(benchmark::State& state)
{
    const std::string source = zarn::bench::CorpusFile(CopyBytes);
    const std::string destination = source + ".copy";
    zarn::QuietHost host;
    for (auto _ : state)
        if (!zarn::CopyFile(host, source, destination))
            state.SkipWithError("CopyFile failed");
    std::remove(destination.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CopyBytes));
}
// Repeats the copy until about two seconds have been measured, by the wall clock, since waiting
// for the disk uses no CPU time.
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CpCommand(benchmark::State& state)
{
    const std::string source = zarn::bench::CorpusFile(CopyBytes);
    // The single quotes keep a space in the path from splitting it into two arguments.
    const std::string command = "cp '" + source + "' '" + source + ".cp'";
    for (auto _ : state)
        if (!zarn::bench::Shell(command))
            state.SkipWithError("cp failed");
    std::remove((source + ".cp").c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * CopyBytes));
}
// The copying happens in another process, whose CPU time is not counted for this thread, so only
// real time gives a true rate; it includes starting the command.
BENCHMARK(BM_CpCommand)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

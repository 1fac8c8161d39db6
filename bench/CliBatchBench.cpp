// zarn-cli encode -e over a batch: every source has its own salt, so its own
// key derivation (256 MiB, about a second); the batch derives them side by
// side. BM_CliEncryptBatch/6 against /1 gives the batch's factor (at most 2.5
// on 8 or more cores with the memory for them).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/Corpus.h"

namespace {

#ifdef ZARN_CLI_PATH
constexpr std::size_t SourceBytes = 1u << 20;

void BM_CliEncryptBatch(benchmark::State& state)
{
    const std::string corpus = zarn::bench::CorpusFile(SourceBytes);
    const std::string folder = corpus + ".batch";
    std::filesystem::create_directories(folder);
    const std::string passphrase = folder + "/passphrase";
    std::ofstream(passphrase) << "correct horse battery\n";
    std::filesystem::permissions(passphrase, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::string sources;
    for (long i = 0; i < state.range(0); ++i) {
        const std::string source = folder + "/source" + std::to_string(i);
        std::filesystem::copy_file(corpus, source, std::filesystem::copy_options::overwrite_existing);
        sources += " '" + source + "'";
    }
    const std::string command = std::string(ZARN_CLI_PATH) + " encode -q -f -e --passphrase-file '" + passphrase +
                                "' -t '" + folder + "/out'" + sources;
    std::filesystem::create_directories(folder + "/out");
    for (auto _ : state)
        if (!zarn::bench::Shell(command))
            state.SkipWithError("zarn-cli encode -e failed");
    std::filesystem::remove_all(folder);
    state.counters["sources"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_CliEncryptBatch)->Arg(1)->Arg(6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
#endif

} // namespace

// The dialog's encode and decode sequences (each step file to temporary, one
// after another or overlapped) next to zarn-cli's one pass for the same
// request, on 256 MiB of real files: compressed, scrambled, with a header and
// uuencoded. Arguments: the steps' threads (0: the default), then 1 for the
// steps overlapped, 0 for one after another.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>

#include "app/StepLine.h"
#include "app/ZarnOperations.h"
#include "transfer/MessageBox.h"
#include "transfer/StepRunner.h"
#include "support/Corpus.h"

namespace {

constexpr std::size_t SequenceBytes = 256u << 20;
const char* const Passphrase = "bench passphrase";

// The sequences' host without a dialog: no items, nothing shown.
class QuietOperations final : public zarn::ZarnOperations {
public:
    void OpenProgress(std::uint16_t) override {}
    void CloseProgress() override {}
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    // Answers any message with OK, so a sequence that asks something goes on without waiting for a
    // user.
    int MessageBox(const std::string&, const std::string&, unsigned) override { return zarn::IDOK; }
};

// The same settings serve encoding and decoding; only the paths differ. The overwrite flag is set
// because each iteration of a benchmark writes to the same destination again.
zarn::TransferRequest Request(const std::string& source, const std::string& destination)
{
    zarn::TransferRequest request;
    request.source = source;
    request.destination = destination;
    request.passphrase = Passphrase;
    request.uuencode = true;
    request.overwrite = true;
    return request;
}

std::string PassphraseFile(const std::string& next)
{
    const std::string path = next + ".passphrase";
    // The stream is a temporary, destroyed at the end of its statement, so the text is flushed and
    // the file closed before a command is given its path. The caller removes the file.
    std::ofstream(path) << Passphrase << "\n";
    return path;
}

// The encoded corpus, made once by the dialog's sequence.
const std::string& EncodedCorpus()
{
    // Built on the first call and kept for the rest of the process. An empty string stands for a
    // failed encode, and it is kept just the same, so later calls do not try again.
    static const std::string encoded = [] {
        const std::string source = zarn::bench::CorpusFile(SequenceBytes);
        QuietOperations host;
        host.ProbeSource(source);
        if (host.Encode(Request(source, source + ".zrn"), host.Source) != zarn::TransferOutcome::Successful)
            return std::string();
        return source + ".zrn";
    }();
    return encoded;
}

// Each iteration runs the whole sequence with a new host, and probes the source first because
// Encode is handed the host's Source member. The probe is therefore part of the measured time.
void BM_DialogEncode(benchmark::State& state)
{
    zarn::SetStepThreads(static_cast<unsigned>(state.range(0)));
    // The second argument becomes 0 for overlapped steps and -1 for steps in turn. Args({1, 0}),
    // for example, calls SetStepThreads(1) and SetOverlapFrom(-1): one thread, no overlap.
    zarn::SetOverlapFrom(state.range(1) == 1 ? 0 : -1);
    const std::string source = zarn::bench::CorpusFile(SequenceBytes);
    const std::string destination = source + ".dialog.zrn";
    for (auto _ : state) {
        QuietOperations host;
        host.ProbeSource(source);
        if (host.Encode(Request(source, destination), host.Source) != zarn::TransferOutcome::Successful)
            state.SkipWithError("encode failed");
    }
    std::remove(destination.c_str());
    // Both settings outlive this function, so they go back to 0 and 0 before the next benchmark
    // runs.
    zarn::SetStepThreads(0);
    zarn::SetOverlapFrom(0);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SequenceBytes));
}
// Wall-clock time, because CPU time is by default that of the benchmark's own thread and would
// leave out the work of the steps' threads.
BENCHMARK(BM_DialogEncode)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

void BM_DialogDecode(benchmark::State& state)
{
    zarn::SetStepThreads(static_cast<unsigned>(state.range(0)));
    zarn::SetOverlapFrom(state.range(1) == 1 ? 0 : -1);
    // Fetched before the loop, so the encode that the first call performs is not timed.
    const std::string& encoded = EncodedCorpus();
    const std::string destination = encoded + ".dialog.back";
    for (auto _ : state) {
        QuietOperations host;
        host.ProbeSource(encoded);
        if (host.Decode(Request(encoded, destination), host.Source) != zarn::TransferOutcome::Successful)
            state.SkipWithError("decode failed");
    }
    std::remove(destination.c_str());
    zarn::SetStepThreads(0);
    zarn::SetOverlapFrom(0);
    // Counts plain bytes, not the size of the encoded file, so that the decode figures compare
    // with the encode ones.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SequenceBytes));
}
BENCHMARK(BM_DialogDecode)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

#ifdef ZARN_CLI_PATH
// -T N, or nothing for every core.
std::string Threads(const benchmark::State& state)
{
    return state.range(0) == 0 ? std::string() : "-T " + std::to_string(state.range(0));
}

void BM_CliEncode(benchmark::State& state)
{
    const std::string source = zarn::bench::CorpusFile(SequenceBytes);
    const std::string destination = source + ".cli.zrn";
    const std::string passphrase = PassphraseFile(destination);
    const std::string command = std::string(ZARN_CLI_PATH) + " encode -q -f -u --passphrase-file '" + passphrase +
                                "' " + Threads(state) + " -o '" + destination + "' '" + source +
                                "'";
    for (auto _ : state)
        if (!zarn::bench::Shell(command))
            state.SkipWithError("zarn-cli encode failed");
    std::remove(destination.c_str());
    std::remove(passphrase.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SequenceBytes));
}
// The work is done in a child process, whose CPU time the benchmark's own clock does not include,
// so the wall clock is used.
BENCHMARK(BM_CliEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

void BM_CliDecode(benchmark::State& state)
{
    // The input is the file the dialog's sequence encoded, so both decoders read the same bytes.
    const std::string& encoded = EncodedCorpus();
    const std::string destination = encoded + ".cli.back";
    const std::string passphrase = PassphraseFile(destination);
    const std::string command = std::string(ZARN_CLI_PATH) + " decode -q -f --passphrase-file '" + passphrase +
                                "' " + Threads(state) + " -o '" + destination + "' '" + encoded +
                                "'";
    for (auto _ : state)
        if (!zarn::bench::Shell(command))
            state.SkipWithError("zarn-cli decode failed");
    std::remove(destination.c_str());
    std::remove(passphrase.c_str());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * SequenceBytes));
}
BENCHMARK(BM_CliDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);
#endif

} // namespace

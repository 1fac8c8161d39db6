// The dialog's temporaries on a disk: what sealing costs a step's writes and
// reads, how long a 256 MiB temporary takes to go when there is time for the
// secure erase and when a signal ends the run, and how long the dialog's
// encode of 256 MiB takes to end once stopped in its third step.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include <chrono>

#include "app/ZarnOperations.h"
#include "transfer/CopyErase.h"
#include "transfer/MessageBox.h"
#include "transfer/SilentHost.h"
#include "transfer/TempName.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"
#include "platform/TempNames.h"
#include "support/Corpus.h"

namespace {

constexpr std::size_t TemporaryBytes = 256u << 20;

// Temporaries in a private folder under $TMPDIR, else /var/tmp: on a disk.
void OnDisk()
{
    static const bool placed = [] {
        if (!std::getenv("TMPDIR"))
            ::setenv("TMPDIR", "/var/tmp", 1);
        zarn::platform::ForgetTempPlaces();
        return true;
    }();
    (void)placed;
}

bool WriteFile(const std::string& path, std::size_t bytes)
{
    const std::vector<unsigned char> piece(1u << 20, 0x5A);
    zarn::platform::FileHandle file = zarn::platform::FileHandle::Create(path);
    for (std::size_t done = 0; done < bytes; done += piece.size())
        if (!file.Write(piece.data(), piece.size()))
            return false;
    return file.Close();
}

// Arg 1: a sealed temporary; 0: a plain file beside it.
void BM_WriteAndReadTemporary(benchmark::State& state)
{
    OnDisk();
    const bool sealed = state.range(0) == 1;
    const std::string path = sealed ? zarn::MakeTempName("CMP") : zarn::platform::TempDirectory() + ".plain";
    std::vector<unsigned char> buffer(1u << 20);
    for (auto _ : state) {
        if (!WriteFile(path, TemporaryBytes)) {
            state.SkipWithError("cannot write the temporary");
            break;
        }
        zarn::platform::FileHandle file = zarn::platform::FileHandle::OpenRead(path);
        while (file.Read(buffer.data(), buffer.size()) > 0)
            benchmark::DoNotOptimize(buffer.data());
    }
    zarn::platform::Files().Delete(path);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * TemporaryBytes * 2));
}
BENCHMARK(BM_WriteAndReadTemporary)->ArgName("sealed")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Arg 1: a signal ends the run; 0: the secure erase has its time.
void BM_EraseSealedTemporary(benchmark::State& state)
{
    OnDisk();
    const bool bySignal = state.range(0) == 1;
    zarn::SilentHost host;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = zarn::MakeTempName("CMP");
        if (!WriteFile(path, TemporaryBytes)) {
            state.SkipWithError("cannot write the temporary");
            break;
        }
        ::sync();
        if (bySignal)
            zarn::platform::RequestStop(SIGTERM);
        state.ResumeTiming();
        benchmark::DoNotOptimize(zarn::EraseFile(host, path));
        zarn::platform::ClearStop();
    }
}
BENCHMARK(BM_EraseSealedTemporary)->ArgName("signal")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The sequences' host without a dialog, stopping the run halfway through its
// `stopIn`th step by `signal` (a number above the signals': the user's stop).
class StoppingOperations final : public zarn::ZarnOperations {
public:
    StoppingOperations(int stopIn, int signal) : stopIn_(stopIn), signal_(signal) {}
    std::chrono::steady_clock::time_point stopped;

    void OpenProgress(std::uint16_t) override { ++steps_; }
    void CloseProgress() override {}
    void SetTotal(std::int64_t amount) override { total_ = amount; }
    void SetPosition(std::int64_t amount) override
    {
        if (steps_ == stopIn_ && amount >= total_ / 2 && !zarn::platform::StopRequested()) {
            stopped = std::chrono::steady_clock::now();
            zarn::platform::RequestStop(signal_);
        }
    }
    int MessageBox(const std::string&, const std::string&, unsigned) override { return zarn::IDOK; }

private:
    int stopIn_;
    int signal_;
    int steps_ = 0;
    std::int64_t total_ = 0;
};

// Arg 1: SIGTERM stops the run; 0: the user does. The time from the stop to
// the run's end, the temporaries gone.
void BM_DialogEndsOnceStopped(benchmark::State& state)
{
    OnDisk();
    const std::string source = zarn::bench::CorpusFile(TemporaryBytes);
    for (auto _ : state) {
        StoppingOperations host(3, state.range(0) == 1 ? SIGTERM : 0x10000);
        host.ProbeSource(source);
        zarn::TransferRequest request;
        request.source = source;
        request.destination = source + ".zrn";
        request.passphrase = "bench passphrase";
        request.uuencode = true;
        request.overwrite = true;
        const bool interrupted = host.Encode(request, host.Source) == zarn::TransferOutcome::Interrupted;
        const auto ended = std::chrono::steady_clock::now();
        zarn::platform::ClearStop();
        if (!interrupted) {
            state.SkipWithError("the run was not stopped");
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(ended - host.stopped).count());
    }
}
BENCHMARK(BM_DialogEndsOnceStopped)
    ->ArgName("signal")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace

// The dialog's temporaries on a disk: what sealing costs a step's writes and
// reads, and how long a 256 MiB temporary takes to go when there is time for
// the secure erase and when a signal ends the run.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "transfer/CopyErase.h"
#include "transfer/SilentHost.h"
#include "transfer/TempName.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"
#include "platform/TempNames.h"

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

} // namespace

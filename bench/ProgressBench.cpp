// The cost of the progress box: steps run through the main dialog, whose box
// is shown on the offscreen platform, next to the same steps through a host
// that shows nothing. The box should cost under 10 % more.

#include <cstdio>
#include <memory>

#include <benchmark/benchmark.h>
#include <QApplication>

#include "support/Corpus.h"
#include "transfer/CopyErase.h"
#include "transfer/Uuencode.h"
#include "fuzz/QuietHost.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"

namespace zarn::bench {
namespace {

constexpr std::size_t Size = 64 << 20;
constexpr std::int64_t LineBytes = 45;

ZarnDialog& MainDialog()
{
    static std::unique_ptr<ZarnApp> app;
    static std::unique_ptr<ZarnDialog> dialog;
    if (!dialog) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The offscreen platform remarks on every window it shows.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app = std::make_unique<ZarnApp>();
        dialog = std::make_unique<ZarnDialog>();
        dialog->Create();
        QApplication::processEvents();
    }
    return *dialog;
}

StepHost& HostOf(bool withBox)
{
    static QuietHost quiet;
    return withBox ? static_cast<StepHost&>(MainDialog()) : quiet;
}

std::string Output() { return CorpusFile(Size) + ".out"; }

// One uuencode of 64 MiB: a position update for every 45-byte line.
void UuEncode(benchmark::State& state)
{
    StepHost& host = HostOf(state.range(0) != 0);
    const std::string in = CorpusFile(Size);
    for (auto _ : state) {
        if (!UuEncodeFile(host, in, Output(), "corpus.bin")) {
            state.SkipWithError("uuencoding is not available in this build");
            break;
        }
    }
    std::remove(Output().c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size));
}

// The progress updates of that uuencode alone, without the files.
void LineUpdates(benchmark::State& state)
{
    StepHost& host = HostOf(state.range(0) != 0);
    for (auto _ : state) {
        host.OpenProgress(UuEncodeText);
        host.SetTotal(static_cast<std::int64_t>(Size));
        for (std::int64_t done = 0; done < static_cast<std::int64_t>(Size); done += LineBytes)
            host.SetPosition(done);
        host.SetPosition(static_cast<std::int64_t>(Size));
        host.CloseProgress();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(Size / LineBytes));
}

// One copy of 64 MiB: a position update for every 30000 bytes.
void Copy(benchmark::State& state)
{
    StepHost& host = HostOf(state.range(0) != 0);
    const std::string in = CorpusFile(Size);
    for (auto _ : state)
        if (!CopyFile(host, in, Output()))
            state.SkipWithError("copy failed");
    std::remove(Output().c_str());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Size));
}

BENCHMARK(UuEncode)->ArgName("box")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LineUpdates)->ArgName("box")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Copy)->ArgName("box")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace zarn::bench

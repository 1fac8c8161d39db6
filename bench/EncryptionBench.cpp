// Method 3 next to the scrambler in the same run: the key derivation on its
// own, the sealing of pieces in memory, and EncryptFile against ScrambleFile
// on the same file (the step's time includes one key derivation).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "codec/EncryptionFramer.h"
#include "transfer/EncryptionSteps.h"
#include "transfer/Scrambler.h"
#include "fuzz/QuietHost.h"
#include "support/Corpus.h"

namespace {

constexpr std::size_t FileBytes = 64u << 20;
const std::string Passphrase = "correct horse battery";

void BM_DeriveKeyStandardCost(benchmark::State& state)
{
    const std::array<std::uint8_t, zarn::KdfSaltSize> salt {};
    const zarn::SecretBytes pass = zarn::SecretBytes::From(Passphrase);
    for (auto _ : state) {
        zarn::SecretBytes key;
        if (!zarn::DeriveKey(pass.View(), salt, zarn::StandardKdfCost, key))
            state.SkipWithError("DeriveKey failed");
    }
}
// Three iterations are fixed here instead of letting the library choose a count from the running
// time.
BENCHMARK(BM_DeriveKeyStandardCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SealPieces(benchmark::State& state)
{
    const std::string corpus = zarn::bench::RealCorpus(FileBytes);
    const std::array<std::uint8_t, zarn::HeaderSize> header {};
    const zarn::SecretBytes pass = zarn::SecretBytes::From(Passphrase);
    std::array<std::uint8_t, zarn::KdfSaltSize> salt {};
    zarn::SecretBytes key;
    // The key is derived once, before the loop, with LeastKdfCost: derivation is not part of this
    // figure. An error reported before the loop makes the library run no iterations at all.
    if (!zarn::DeriveKey(pass.View(), salt, zarn::LeastKdfCost, key))
        state.SkipWithError("DeriveKey failed");
    const std::vector<std::uint8_t> keyPart(25, 0);
    std::vector<std::uint8_t> out;
    // clear() keeps the capacity, so pieces that fit this reserve are sealed without a new
    // allocation of `out`.
    out.reserve(2 * zarn::SealedChunkSize);
    for (auto _ : state) {
        // A framer carries one message from Begin through its Updates to End, so each iteration
        // starts a new one.
        zarn::EncryptFramer framer;
        out.clear();
        if (!framer.Begin(key, keyPart, header, {}, out)) {
            state.SkipWithError("Begin failed");
            break;
        }
        for (std::size_t at = 0; at < FileBytes; at += zarn::PieceSize) {
            const auto* piece = reinterpret_cast<const std::uint8_t*>(corpus.data()) + at;
            // The sealed bytes are thrown away after each piece, those of Begin included; only the
            // work of making them is wanted. What End adds is cleared at the start of the next
            // iteration.
            out.clear();
            framer.Update({piece, zarn::PieceSize}, out);
            benchmark::DoNotOptimize(out.data());
        }
        framer.End(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_SealPieces)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// The output's name is built from source, which must stay declared first, since members are
// initialised in that order. The destructor removes only the output; the corpus file stays for
// CorpusFile to find again.
struct Files {
    std::string source = zarn::bench::CorpusFile(FileBytes);
    std::string output = source + ".protected";
    ~Files() { std::remove(output.c_str()); }
};

void BM_EncryptFile(benchmark::State& state)
{
    Files files;
    zarn::QuietHost host;
    const zarn::ZarnHeader header = zarn::SealedHeader(false, zarn::Encrypted);
    for (auto _ : state)
        if (!zarn::EncryptFile(host, files.source, files.output, zarn::FileKeys {Passphrase}, header, {}))
            state.SkipWithError("EncryptFile failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_EncryptFile)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

// Same corpus size, output name and wall-clock timing as BM_EncryptFile, so the two figures can be
// set side by side.
void BM_ScrambleFileBesideEncryption(benchmark::State& state)
{
    Files files;
    zarn::QuietHost host;
    std::uint16_t salt = 0;
    for (auto _ : state)
        if (!zarn::ScrambleFile(host, files.source, files.output, Passphrase, salt))
            state.SkipWithError("ScrambleFile failed");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FileBytes));
}
BENCHMARK(BM_ScrambleFileBesideEncryption)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

// Arbitrary bytes as a compressed stream file, decoded to another file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "transfer/CompressSteps.h"
#include "fuzz/QuietHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string base = "/tmp/zarn-stream-fuzz-" + std::to_string(::getpid());
    static const std::string in = base + ".zrn";
    static const std::string out = base + ".out";
    // Registered after in is built, so at exit the handler runs while the string still exists.
    static const bool cleanUp = [] { return std::atexit([] { std::remove(in.c_str()); }) == 0; }();
    (void)cleanUp;
    FILE* f = std::fopen(in.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zarn::QuietHost host;
    (void)zarn::DecompressFile(host, in, out);
    // Removed after each run, so that no input finds the output of the one before; the source file
    // is simply overwritten.
    std::remove(out.c_str());
    return 0;
}

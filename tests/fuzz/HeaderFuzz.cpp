// Feeds arbitrary bytes to the header reader as a file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "transfer/HeaderSteps.h"
#include "fuzz/QuietHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The process id in the name keeps fuzzing processes that run side by side off each other's
    // file.
    static const std::string path = "/tmp/zarn-header-fuzz-" + std::to_string(::getpid());
    // Registered after path is built, so at exit the handler runs before path is destroyed.
    static const bool cleanUp = [] { return std::atexit([] { std::remove(path.c_str()); }) == 0; }();
    (void)cleanUp;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zarn::QuietHost host;
    zarn::ZarnHeader header;
    if (zarn::ReadHeader(host, path, header) == 0) {
        // The volatile store keeps the two text reads from being optimised away.
        volatile std::size_t n = header.SourceFileNameText().size() + header.MessageText().size();
        (void)n;
    }
    return 0;
}

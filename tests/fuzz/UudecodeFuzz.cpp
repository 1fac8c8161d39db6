// Feeds arbitrary text to the uudecoder, in probe and in full mode; whatever
// it decodes is encoded again and must decode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "transfer/Uuencode.h"
#include "fuzz/QuietHost.h"

namespace {
// Files in memory where possible: rewriting files on disk is slow.
struct FuzzFiles {
    std::string base = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + "/zarn-uudecode-fuzz-" +
                       std::to_string(::getpid());
    std::string text = base + ".uue", bytes = base + ".bin", again = base + ".again";
    ~FuzzFiles()
    {
        for (const std::string* path : {&text, &bytes, &again})
            std::remove(path->c_str());
    }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzFiles files;
    const std::string &text = files.text, &bytes = files.bytes, &again = files.again;
    FILE* f = std::fopen(text.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    zarn::QuietHost host;
    for (bool fullMode : {false, true}) {
        std::string name;
        int result = zarn::UuDecodeFile(host, text, bytes, name, fullMode);
        if (result < -2 || result > 0 || name.size() > 248)
            std::abort();
        // With a longer name the begin line and its CR LF exceed the 255-byte line window.
        if (result != 0 || !fullMode || name.size() > 243)
            continue;
        std::string decoded = ReadAll(bytes);
        std::string roundName;
        if (!zarn::UuEncodeFile(host, bytes, again, name) ||
            zarn::UuDecodeFile(host, again, bytes, roundName, true) != 0 || roundName != name ||
            ReadAll(bytes) != decoded)
            std::abort();
    }
    return 0;
}

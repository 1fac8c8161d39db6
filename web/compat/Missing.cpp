// The calls emscripten's libc lacks, as a host without them answers: the
// page's files live in memory, and it runs on one thread.

#include "Missing.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sched.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <sodium.h>

extern "C" {

// One thread, files in memory: nothing can come between the look and the rename.
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags)
{
    struct stat st {};
    if ((flags & RENAME_NOREPLACE) != 0 && ::fstatat(toDir, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(fromDir, from, toDir, to);
}

int sync_file_range(int, off_t, off_t, unsigned)
{
    return 0;
}

int sched_getaffinity(pid_t, std::size_t, cpu_set_t*)
{
    errno = ENOSYS;
    return -1;
}

int __sched_cpucount(std::size_t, const cpu_set_t*)
{
    return 1;
}

// libc's gettext maps a catalogue into memory, which emscripten cannot do
// (its stand-in answers -1, which gettext takes for an address): the
// catalogue is read instead, once, and kept.
const unsigned char* __map_file(const char* path, std::size_t* size)
{
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr)
        return nullptr;
    unsigned char* bytes = nullptr;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0 && (length = std::ftell(file)) > 0 && std::fseek(file, 0, SEEK_SET) == 0)
        bytes = static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(length)));
    if (bytes != nullptr && std::fread(bytes, 1, static_cast<std::size_t>(length), file) != static_cast<std::size_t>(length)) {
        std::free(bytes);
        bytes = nullptr;
    }
    std::fclose(file);
    if (bytes != nullptr)
        *size = static_cast<std::size_t>(length);
    return bytes;
}

} // extern "C"

// libsodium built for the web draws its random bytes from the browser
// (crypto.getRandomValues) and has no system generator of its own: the
// system's generator is that one.
namespace {

const char* PageRandomName() { return "page"; }
std::uint32_t PageRandom() { return randombytes_random(); }
std::uint32_t PageUniform(std::uint32_t upperBound) { return randombytes_uniform(upperBound); }
void PageBuffer(void* buffer, std::size_t size) { randombytes_buf(buffer, size); }

} // namespace

randombytes_implementation randombytes_sysrandom_implementation = {
    PageRandomName, PageRandom, nullptr, PageUniform, PageBuffer, nullptr};

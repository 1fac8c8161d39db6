/*
 * Reads the kernel's estimate from /proc/meminfo line by line, and falls back to free pages times
 * page size when the file or the line is missing; 0 means that neither gave a figure.
 */
#include "platform/Memory.h"

#include <cstdio>
#include <unistd.h>

namespace zarn::platform {

std::uint64_t AvailableMemory()
{
    // MemAvailable counts the cache the kernel gives back; free pages alone undercount.
    if (std::FILE* info = std::fopen("/proc/meminfo", "re")) {
        char line[128];
        unsigned long long kib = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, info))
            found = std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1;
        std::fclose(info);
        // The file counts in units of 1024 bytes: 2048 kB gives 2097152.
        if (found)
            return static_cast<std::uint64_t>(kib) * 1024;
    }
    const long pages = ::sysconf(_SC_AVPHYS_PAGES);
    const long size = ::sysconf(_SC_PAGESIZE);
    return pages > 0 && size > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(size) : 0;
}

} // namespace zarn::platform

// The calls emscripten's libc lacks, as a host without them answers: the
// page's files live in memory, and it runs on one thread.

#include <cerrno>
#include <cstddef>
#include <sched.h>
#include <sys/types.h>

extern "C" {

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

} // extern "C"

/*
 * Answers questions about the process on POSIX: its arguments, its dumpable flag and how many
 * processors it may use.
 */
#include "platform/Process.h"

#include <sched.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace zarn::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv)
{
    // With argc at 0 there is no program name to skip: both ends are then argv and the list is
    // empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void KeepMemoryPrivate() { ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0); }

void UseStandardStreamsAsBytes() {}

unsigned ProcessorsAllowed()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask is asked first, because it can allow fewer processors than are online.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
        return static_cast<unsigned>(CPU_COUNT(&allowed));
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

} // namespace zarn::platform

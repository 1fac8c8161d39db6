#include "platform/Interrupt.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/TempNames.h"

namespace zarn::platform {

void EndBySignal(int signal)
{
    RemoveTempDirectories();
    std::signal(signal, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    std::raise(signal);
    // A signal whose default action does not end the process.
    std::_Exit(128 + signal);
}

long ReadUnlessStopped(int fd, void* buffer, unsigned long count)
{
    for (;;) {
        if (StopRequested())
            return 0;
        pollfd ready {fd, POLLIN, 0};
        int n = ::poll(&ready, 1, 100);
        if (n == 0 || (n < 0 && errno == EINTR))
            continue;
        // A descriptor poll cannot watch (a regular file) is read as it is.
        ssize_t got = ::read(fd, buffer, count);
        if (got >= 0 || errno != EINTR) {
            SetFailureReason(got < 0 ? errno : 0);
            return got;
        }
    }
}

} // namespace zarn::platform

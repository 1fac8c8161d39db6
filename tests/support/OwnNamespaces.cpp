/*
 * Isolates a test body behind a chain of forks: an outer child enters the namespaces, its first
 * child becomes their init and mounts the fresh tmpfs, and a worker below that runs the body.
 * Failure text comes back through a pipe, while a refusal travels up as an exit status. The
 * children leave by _exit, so they neither run the test process's exit handlers nor flush its
 * copied stdio buffers.
 */
#include "support/OwnNamespaces.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/TempNames.h"

namespace zarn::test {
namespace {

bool WriteFile(const char* path, const std::string& text)
{
    int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // One write for the whole text, as the kernel takes an id map in a single write only.
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && ok;
}

// A mount and PID namespace; as a user who may not, inside a user namespace
// that maps the same user and group.
bool EnterNamespaces()
{
    if (::unshare(CLONE_NEWNS | CLONE_NEWPID) == 0)
        return true;
    // Read before unshare: inside a new user namespace without a map, both ids would show as the
    // overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWPID) != 0)
        return false;
    // The order matters: without privilege the kernel accepts a gid_map only after setgroups is
    // denied. For user 1000 the uid line is "1000 1000 1".
    return WriteFile("/proc/self/setgroups", "deny") &&
           WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
           WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

int WaitFor(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return status;
}

constexpr int Refused = 77;

} // namespace

std::optional<std::string> InOwnNamespaces(const std::function<std::string()>& body, int seconds)
{
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return "no pipe\n";
    // This extra process is the one that unshares, so the test process keeps its own namespaces.
    // CLONE_NEWPID applies only to children forked afterwards, hence the next fork.
    const pid_t outer = ::fork();
    if (outer == 0) {
        ::close(report[0]);
        if (!EnterNamespaces())
            ::_exit(Refused);
        // The first child is the namespace's init: when it ends, every process in it goes.
        const pid_t init = ::fork();
        if (init == 0) {
            // Made private first, so that the mounts below don't spread to the parent mount
            // namespace.
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0 ||
                ::mount("tmpfs", "/dev/shm", "tmpfs", 0, "mode=1777") != 0)
                ::_exit(Refused);
            // The body can't run as init itself: the kernel drops signals that a namespace's init
            // has no handler for, and the alarm would not end it.
            const pid_t worker = ::fork();
            if (worker == 0) {
                ::unsetenv("TMPDIR");
                ::unsetenv("XDG_RUNTIME_DIR");
                platform::ForgetTempPlaces();
                ::alarm(static_cast<unsigned>(seconds));
                const std::string failures = body();
                [[maybe_unused]] ssize_t n = ::write(report[1], failures.data(), failures.size());
                ::_exit(0);
            }
            const int status = WaitFor(worker);
            // A body that outlives its time dies of SIGALRM, which gives status 0xe in the report.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                char line[64];
                std::snprintf(line, sizeof line, "the body ended with status %#x\n", status);
                [[maybe_unused]] ssize_t n = ::write(report[1], line, std::strlen(line));
            }
            ::_exit(0);
        }
        const int status = WaitFor(init);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    ::close(report[1]);
    std::string failures;
    char buffer[4096];
    // Reads to the end before waiting, because a report larger than the pipe's buffer would block
    // the worker for good. The end comes once every copy of the write end is closed, this
    // process's own included.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        failures.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(report[0]);
    const int status = WaitFor(outer);
    if (WIFEXITED(status) && WEXITSTATUS(status) == Refused)
        return std::nullopt;
    return failures;
}

// Also false when the body is killed or ends its process with a nonzero status.
bool InOtherPidNamespace(const std::function<void()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::unshare(CLONE_NEWPID) != 0)
            ::_exit(Refused);
        const pid_t inner = ::fork();
        if (inner == 0) {
            body();
            ::_exit(0);
        }
        const int status = WaitFor(inner);
        ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
    }
    const int status = WaitFor(child);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace zarn::test

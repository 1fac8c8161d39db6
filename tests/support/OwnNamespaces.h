#pragma once
// Runs a test body in a process with a mount and a PID namespace of its own,
// fresh empty tmpfs on /tmp and /dev/shm and no TMPDIR or XDG_RUNTIME_DIR:
// what it makes, sweeps or kills there touches no other process's files.
//     auto failures = InOwnNamespaces([] { Checks check; ...; return check.text; });
//     if (!failures) GTEST_SKIP() << "no namespaces here";
//     EXPECT_EQ(*failures, "");

#include <functional>
#include <optional>
#include <string>

namespace zarn::test {

// What a body running in another process found wrong, one line a failure.
struct Checks {
    std::string text;
    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
            text += what + "\n";
    }
};

// The failures `body` returned ("" when none; a line of its own when it was
// killed or outlived `seconds`), or nullopt when namespaces are refused here.
std::optional<std::string> InOwnNamespaces(const std::function<std::string()>& body, int seconds = 30);

// Runs `body` in a child in a PID namespace of its own (inside the current
// mount namespace) and waits for it: false when that is refused.
bool InOtherPidNamespace(const std::function<void()>& body);

} // namespace zarn::test

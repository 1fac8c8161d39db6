#pragma once
// The streams and the terminal a command talks to. main() binds them to the
// process; tests bind them to strings and script the terminal.

#include <iosfwd>
#include <optional>
#include <string>

namespace zarn::cli {

class Console {
public:
    Console(std::istream& in, std::ostream& out, std::ostream& err, bool errIsTerminal = false)
        : in(in), out(out), err(err), errIsTerminal(errIsTerminal)
    {
    }
    virtual ~Console() = default;

    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // Progress is drawn only on a terminal.
    bool errIsTerminal;
    // Without operands, encode and decode read standard input unless it is a terminal.
    bool inIsTerminal = true;
    // Encoded data is not written to a terminal unless forced.
    bool outIsTerminal = false;
    // The descriptor behind `out`, or -1 (a stream of the tests).
    int outFd = -1;

    // A line typed on the controlling terminal without echo, its line end
    // removed; nothing when there is no terminal or the input ended.
    virtual std::optional<std::string> ReadSecret(const std::string& prompt);
    // A line of standard input (the answer to a question); nothing at its end.
    virtual std::optional<std::string> ReadAnswer();
};

} // namespace zarn::cli

#pragma once
// Where a passphrase comes from: the first line of a file, of a descriptor, or
// of the terminal without echo. Never from the command line itself.

#include <cstddef>
#include <optional>
#include <string>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "cli/Options.h"

namespace zarn::cli {

// The longest passphrase the dialog's field takes, in bytes.
inline constexpr std::size_t PassphraseLimit = 30;

// The passphrase, without its line end; nothing after a failure printed
// through `host`. With `confirm` the terminal is asked twice and the answers
// must agree; `prompt` asks for the first ("": "Passphrase: "). A passphrase
// file that others may read gets a warning. Every
// buffer the passphrase passed through is wiped; wipe the result with
// WipeSecret once it is used.
// `unanswered`, when given, tells a terminal that gave nothing (none there, or its input ended).
std::optional<std::string> ObtainPassphrase(const Options& options, Console& console, ConsoleHost& host,
                                            bool confirm, const std::string& prompt = "",
                                            bool* unanswered = nullptr);

// Warns, with `warning` (a text of the catalogue with two "%s": the name and
// the mode), that the secret in the regular file `name` can be read by its
// group or by others.
void WarnWhenOthersMayRead(const std::string& name, const char* warning, ConsoleHost& host);

// The passphrase of one command: read at the first source that needs it and
// used for every source after it, so a descriptor or a prompt is read once.
class CommandPassphrase {
public:
    CommandPassphrase(const Options& options, Console& console) : options_(options), console_(console) {}
    ~CommandPassphrase();
    CommandPassphrase(const CommandPassphrase&) = delete;
    CommandPassphrase& operator=(const CommandPassphrase&) = delete;

    // The passphrase ("" when no passphrase option was given); nullptr when
    // it cannot be had, said through `host` at the first call only. An
    // encoding passphrase is asked twice at the terminal, must not be empty
    // and must fit the method.
    const std::string* Get(ConsoleHost& host, bool encoding);

private:
    enum class State { Unread, Read, Failed };
    const Options& options_;
    Console& console_;
    State state_ = State::Unread;
    std::string text_;
};

// Overwrites every byte `text` holds, its spare capacity included, with zeros
// the compiler cannot leave out, then empties it.
void WipeSecret(std::string& text);

} // namespace zarn::cli

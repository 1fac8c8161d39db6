/*
 * Takes answers from the bound input stream but secrets from the terminal, so piped input is not
 * read as a passphrase.
 */
#include "cli/Console.h"

#include <istream>

#include "platform/Terminal.h"

namespace zarn::cli {

std::optional<std::string> Console::ReadSecret(const std::string& prompt) { return platform::ReadSecretLine(prompt); }

std::optional<std::string> Console::ReadAnswer()
{
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    return line;
}

} // namespace zarn::cli

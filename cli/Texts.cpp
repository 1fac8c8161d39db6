#include "cli/Texts.h"

#include <algorithm>
#include <cctype>

#include "platform/Translation.h"

namespace zarn::cli {
namespace {

// Texts made outside this folder's sources (the codec's key problems) or
// kept in constants, for the catalogue.
[[maybe_unused]] const char* const OtherTexts[] = {
    N_("Source is a directory, not a file."),
    N_("not a ZARN key"),
    N_("the key's check is wrong (mistyped or cut)"),
    N_("not an SSH key"),
    N_("only ssh-ed25519 keys can be used; this SSH key is of another type"),
    N_("not a valid ssh-ed25519 key"),
    N_("the SSH key is encrypted with a passphrase; only an unencrypted OpenSSH key can be used"),
};

} // namespace

std::string Tr(const char* english, std::initializer_list<std::string> arguments)
{
    std::string text = platform::Translate(english);
    std::size_t at = 0;
    for (const std::string& argument : arguments) {
        at = text.find("%s", at);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, argument);
        at += argument.size();
    }
    return text;
}

std::string TrKnown(const std::string& english) { return platform::Translate(english); }

bool IsYes(const std::string& answer)
{
    std::string word = answer;
    std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
    // TRANSLATORS: the short and the long yes to a [y/N] question, separated by '|'.
    const std::string own = platform::Translate("y|yes");
    if (word == "y" || word == "yes")
        return true;
    for (std::size_t from = 0; from <= own.size();) {
        const std::size_t end = std::min(own.find('|', from), own.size());
        if (word == own.substr(from, end - from))
            return true;
        from = end + 1;
    }
    return false;
}

} // namespace zarn::cli

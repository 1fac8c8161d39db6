#include "platform/Translation.h"

#include <clocale>
#include <filesystem>
#include <libintl.h>
#include <system_error>

namespace zarn::platform {
namespace {

constexpr const char* Domain = "zarn";

// True when `folder` holds a catalogue of this program for any language.
bool HoldsCatalogue(const std::filesystem::path& folder)
{
    std::error_code error;
    for (const auto& language : std::filesystem::directory_iterator(folder, error))
        if (std::filesystem::exists(language.path() / "LC_MESSAGES" / "zarn.mo", error))
            return true;
    return false;
}

// The catalogues installed relative to the program, else those of its build
// tree (programs and tests sit one folder below the build's top).
std::filesystem::path CatalogueFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        for (const char* relative : {ZARN_LOCALEDIR_FROM_BINDIR, "../locale"}) {
            const std::filesystem::path folder = program.parent_path() / relative;
            if (HoldsCatalogue(folder))
                return folder.lexically_normal();
        }
    }
    return ZARN_INSTALL_LOCALEDIR;
}

} // namespace

void UseUserLanguage()
{
    // Only messages follow the locale: numbers and character classes stay those of C.
    std::setlocale(LC_MESSAGES, "");
    ::bindtextdomain(Domain, CatalogueFolder().c_str());
    // Texts are UTF-8 whatever the locale's character set.
    ::bind_textdomain_codeset(Domain, "UTF-8");
}

std::string UserLanguage()
{
    // A catalogue's entry for "" is its header, which names its language.
    const std::string header = ::dgettext(Domain, "");
    const auto at = header.find("Language: ");
    if (at == std::string::npos)
        return {};
    const auto from = at + 10;
    return header.substr(from, header.find('\n', from) - from);
}

const char* Translate(const char* english)
{
    return english && *english ? ::dgettext(Domain, english) : english;
}

std::string Translate(const std::string& english) { return english.empty() ? english : Translate(english.c_str()); }

} // namespace zarn::platform

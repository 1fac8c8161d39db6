#include "transfer/StringTable.h"

#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/Translation.h"

extern const char ZarnStringsData[];

namespace zarn {
namespace {

std::map<std::uint16_t, std::string> Parse()
{
    std::map<std::uint16_t, std::string> table;
    std::istringstream in(ZarnStringsData);
    std::string line;
    while (std::getline(in, line)) {
        auto tab = line.find('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos)
            continue;
        table[static_cast<std::uint16_t>(std::stoi(line.substr(0, tab)))] = line.substr(tab + 1);
    }
    return table;
}

// Texts written into files keep the same bytes in every language.
bool WrittenIntoFiles(std::uint16_t id) { return id == 2013; }

} // namespace

const std::string& StringText(std::uint16_t id)
{
    static const std::map<std::uint16_t, std::string> table = Parse();
    static const std::string none;
    auto it = table.find(id);
    if (it == table.end())
        return none;
    const char* shown = platform::Translate(it->second.c_str());
    if (shown == it->second.c_str() || WrittenIntoFiles(id))
        return it->second;
    // Every translation is kept once, so the reference stays valid when the language changes.
    static std::mutex mutex;
    static std::set<std::string> translations;
    std::lock_guard lock(mutex);
    return *translations.emplace(shown).first;
}

} // namespace zarn

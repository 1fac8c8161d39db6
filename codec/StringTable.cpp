#include "codec/StringTable.h"

#include <map>
#include <sstream>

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

} // namespace

const std::string& StringText(std::uint16_t id)
{
    static const std::map<std::uint16_t, std::string> table = Parse();
    static const std::string none;
    auto it = table.find(id);
    return it == table.end() ? none : it->second;
}

} // namespace zarn

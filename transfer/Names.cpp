/*
 * Turns paths and stored names into the forms a transfer uses, mostly as plain text; only
 * QualifyPath and SameFile consult the file system. BaseName and ProposedDestination look for '/'
 * alone, the separator QualifyPath leaves, so a Windows path has to pass through it first. A name
 * read from inside a file goes through SafeFileName, which cuts at either slash.
 */
#include "transfer/Names.h"

#include <filesystem>

#include "codec/ZarnHeader.h"
#include "platform/FileStatus.h"

namespace zarn {

std::string QualifyPath(const std::string& name)
{
    if (name.empty())
        return name;
    // UTF-8 in and out, with '/' between the parts on every system.
    std::error_code ec;
    // Building the path from a u8string makes the library read the bytes as UTF-8, whatever the
    // system's narrow encoding is.
    const std::filesystem::path path = std::filesystem::absolute(std::u8string(name.begin(), name.end()), ec);
    if (ec)
        return name;
    const std::u8string generic = path.lexically_normal().generic_u8string();
    std::string normal(generic.begin(), generic.end());
    // "dir/" keeps no trailing separator, but "/" (and a drive's "C:/") stays itself.
    const bool root = normal.size() == 1 || (normal.size() == 3 && normal[1] == ':');
    if (!root && normal.back() == '/')
        normal.pop_back();
    return normal;
}

std::string BaseName(std::string_view path, NameCut cut)
{
    auto slash = path.rfind('/');
    std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (base.size() <= StoredNameLimit || cut == NameCut::FirstBytes)
        return CutAtCharacter(base, StoredNameLimit);
    // The stem gives way, so the name keeps its type; a hidden file's full stop is no extension.
    auto dot = base.rfind('.');
    // The extension counts with its full stop and must stay under 40 bytes, so the stem has at
    // least one byte to use; ".pdf" leaves it 36.
    if (dot != std::string_view::npos && dot > 0 && base.size() - dot < StoredNameLimit)
        return CutAtCharacter(base.substr(0, dot), StoredNameLimit - (base.size() - dot)) +
               std::string(base.substr(dot));
    return CutAtCharacter(base, StoredNameLimit);
}

std::string ProposedDestination(const std::string& qualifiedSource)
{
    auto slash = qualifiedSource.rfind('/');
    std::size_t baseStart = slash == std::string::npos ? 0 : slash + 1;
    auto dot = qualifiedSource.rfind('.');
    // A full stop in a folder's name must not count: in "/data.d/file" it is at 5 and the base
    // starts at 8, so ".zrn" is appended.
    if (dot != std::string::npos && dot > baseStart)
        return qualifiedSource.substr(0, dot) + ".zrn";
    return qualifiedSource + ".zrn";
}

bool SameFile(const std::string& a, const std::string& b)
{
    return platform::StatusOf(a).SameFile(platform::StatusOf(b));
}

namespace {

std::string_view LastComponent(std::string_view name, const char* separators)
{
    auto cut = name.find_last_of(separators);
    return cut == std::string_view::npos ? name : name.substr(cut + 1);
}

} // namespace

std::string SafeFileName(std::string_view fromFile, std::string_view sourceName)
{
    std::string_view last = LastComponent(fromFile, "/\\");
    if (last.empty() || last == "." || last == "..") {
        std::string_view base = LastComponent(sourceName, "/");
        auto dot = base.rfind('.');
        if (dot != std::string_view::npos && dot > 0)
            return std::string(base.substr(0, dot));
        return std::string(base) + ".out";
    }
    std::string safe(last);
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // be replaced too.
    for (char& c : safe)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    return safe;
}

} // namespace zarn

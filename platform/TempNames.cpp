// Where temporaries go: one private folder in memory and one on a disk, each
// made when first used. A system without a folder in memory has only the one
// on a disk.

#include "platform/TempNames.h"

#include <cstdio>
#include <cstdlib>

#include "platform/PrivateFolders.h"
#include "platform/TempPlaces.h"

namespace zarn::platform {

using namespace places;

namespace {

struct Place {
    std::string base;
    std::string directory;  // made on first use
};

Place memory;
Place disk;
// Null until the first choice; then it points at `memory` or `disk`, whose folders may both exist
// after a change of place.
Place* current = nullptr;
// ForgetTempPlaces leaves this set, since atexit would run the handler once for each registration.
bool exitHandlerSet = false;

std::string MemoryBase()
{
    for (const std::string& base : MemoryBases())
        if (IsUsableFolder(base))
            return base;
    return {};
}

void Choose(std::int64_t bytes)
{
    // A chosen base takes the slot of the disk place wherever it lies, so files there count as on
    // a disk for IsTemporaryOnDisk.
    if (std::string chosen = ChosenBase(); !chosen.empty()) {
        disk.base = std::move(chosen);
        current = &disk;
        return;
    }
    disk.base = DiskBase();
    // A folder already made in memory pins its base: the free space measured below must be that of
    // the file system it lies in.
    if (memory.directory.empty())
        memory.base = MemoryBase();
    // With 400 bytes free, 100 bytes go in memory and 101 on the disk. A size of 0 fits even where
    // the free space is unknown and reads as 0.
    const bool fits = !memory.base.empty() && bytes <= FreeBytes(memory.base) / 4;
    current = fits ? &memory : &disk;
}

Place& Current()
{
    if (!current)
        Choose(0);
    return *current;
}

std::string FormName(const std::string& directory, std::string_view prefix, unsigned number)
{
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", number);
    return directory + "/~" + std::string(prefix) + tail;
}

} // namespace

void PlaceTemporaries(std::int64_t bytes) { Choose(bytes); }

std::string TempBase() { return Current().base; }

const std::string& TempDirectory()
{
    Place& place = Current();
    // A failed making leaves the name empty, so the next call tries again.
    if (place.directory.empty() && !place.base.empty()) {
        place.directory = MakePrivateFolder(place.base);
        if (!place.directory.empty()) {
            if (!exitHandlerSet) {
                exitHandlerSet = true;
                std::atexit(RemoveTempDirectories);
            }
        }
    }
    return place.directory;
}

std::vector<std::string> TempDirectories()
{
    std::vector<std::string> made;
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty())
            made.push_back(place->directory);
    return made;
}

void ForgetTempPlaces()
{
    // Must come before the places are cleared, as it takes the folder names from them.
    RemoveTempDirectories();
    memory = {};
    disk = {};
    current = nullptr;
}

bool IsTemporary(const std::string& path)
{
    // The added slash keeps a sibling out: with "/tmp/a" made, "/tmp/ab/x" does not match, nor
    // does "/tmp/a" itself.
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty() && path.rfind(place->directory + "/", 0) == 0)
            return true;
    return false;
}

bool IsTemporaryOnDisk(const std::string& path)
{
    return !disk.directory.empty() && path.rfind(disk.directory + "/", 0) == 0;
}

void RemoveTempDirectories()
{
    for (Place* place : {&memory, &disk})
        if (!place->directory.empty())
            RemovePrivateFolder(place->directory);
}

std::string TempFileName(std::string_view prefix, std::uint16_t number)
{
    const std::string& directory = TempDirectory();
    if (directory.empty())
        return FormName(TempBase(), prefix, number);
    if (number != 0)
        return FormName(directory, prefix, number);
    // The counter is wider than 16 bits, or it would wrap after 0xFFFF and the loop would not end.
    // Any failure of MakeNewFile moves on to the next number, and "" is returned after the last.
    for (unsigned n = 1; n <= 0xFFFF; ++n) {
        std::string name = FormName(directory, prefix, n);
        if (MakeNewFile(name))
            return name;
    }
    return {};
}

// Without a private directory errno keeps the reason its making gave.
bool RecordPendingFile(const std::string& path)
{
    const std::string& directory = TempDirectory();
    return !directory.empty() && WritePendingRecord(directory, Absolute(path), {});
}

bool RecordPendingFile(const std::string& path, Handle made)
{
    const FileIdentity identity = IdentityOf(made);
    if (!identity.known)
        return false;
    const std::string& directory = TempDirectory();
    return !directory.empty() && WritePendingRecord(directory, Absolute(path), identity);
}

void ForgetPendingFile(const std::string& path)
{
    // The current place may have changed since the record was written, so both are tried.
    for (Place* place : {&memory, &disk})
        RemovePendingRecord(place->directory, Absolute(path));
}

} // namespace zarn::platform

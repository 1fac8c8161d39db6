/*
 * Judges a destination name by two independent checks: whether it is refused for a given source,
 * answered with a text number or 0, and what kind of entry holds it now.
 */
#include "transfer/DestinationChecks.h"

#include "platform/FileStatus.h"
#include "transfer/DialogTexts.h"
#include "transfer/Names.h"

namespace zarn {

std::uint16_t DestinationRefusal(const std::string& source, const std::string& destination)
{
    if (destination.empty())
        return NoDestinationText;
    // Equal names are refused without looking at the disk; SameFile catches the source under
    // another name.
    if (source == destination || SameFile(source, destination))
        return SameNamesText;
    return 0;
}

TakenBy DestinationTakenBy(const std::string& destination)
{
    using platform::EntryKind;
    const platform::FileStatus status = platform::EntryStatusOf(destination);
    switch (status.kind) {
    case EntryKind::None:
        return TakenBy::Nothing;
    case EntryKind::Directory:
        return TakenBy::Folder;
    case EntryKind::Fifo:
    case EntryKind::CharacterDevice:
    case EntryKind::Socket:
        return TakenBy::Stream;
    default:
        return TakenBy::File;
    }
}

} // namespace zarn

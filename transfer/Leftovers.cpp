#include "transfer/Leftovers.h"

#include "transfer/CopyErase.h"
#include "transfer/SilentHost.h"
#include "platform/FileStatus.h"
#include "platform/PrivateFolders.h"

namespace zarn {
namespace {

// Erases a recorded new file once it is moved out of reach; the record goes
// unless the file was moved and then could not be erased, when it follows it.
void ErasePending(platform::LeftFolder& left, const platform::LeftFolder::Pending& pending, StepHost& host)
{
    const std::string taken = left.Take(pending);
    if (!taken.empty() && (!EraseFile(host, taken) || platform::EntryExists(taken)) &&
        taken.rfind(left.Folder() + "/", 0) != 0) {
        platform::FileHandle file = platform::FileHandle::OpenRead(taken);
        const platform::FileIdentity identity = platform::IdentityOf(file.Get());
        if (identity.known && platform::WritePendingRecord(left.Folder(), taken, identity)) {
            platform::RemoveEntry(pending.record);
        }
        return;
    }
    platform::RemoveEntry(pending.record);
}

} // namespace

void EraseLeftovers()
{
    SilentHost silent;
    for (platform::LeftFolder& left : platform::ClaimLeftFolders()) {
        for (const platform::LeftFolder::Pending& pending : left.pending)
            ErasePending(left, pending, silent);
        for (const std::string& file : left.files)
            EraseFile(silent, file);
        for (const std::string& other : left.others)
            platform::RemoveEntry(other);
        for (const std::string& folder : left.folders)
            platform::RemoveFolder(folder);
        left.RemoveWhenEmpty();
    }
}

} // namespace zarn

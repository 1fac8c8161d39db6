#include "transfer/NewDestination.h"

#include <cerrno>
#include <random>

#include "transfer/CopyErase.h"
#include "platform/Interrupt.h"
#include "platform/TempNames.h"

namespace zarn {
namespace {


// A hidden name beside `path`, unlikely to be taken: ".<base>.<random>.new".
std::string NameBeside(const std::string& path, std::mt19937_64& random)
{
    auto slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.size() > 200)
        base.resize(200);
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string tag;
    for (std::uint64_t bits = random(); tag.size() < 10; bits /= 36)
        tag += digits[bits % 36];
    return folder + "." + base + "." + tag + ".new";
}

// Where the records of new files go: the private directory, or the folder it
// could not be made in.
std::string RecordsFolder()
{
    const std::string& directory = platform::TempDirectory();
    return directory.empty() ? platform::TempBase() : directory;
}

} // namespace

NewDestination::NewDestination(StepHost& host, std::string path, bool overwrite)
    : host_(host), path_(std::move(path)), overwrite_(overwrite)
{
}

NewDestination::~NewDestination()
{
    if (!committed_)
        Discard();
}

bool NewDestination::Open()
{
    direct_ = !platform::WrittenByRename(path_);
    replaces_ = platform::EntryExists(path_);
    if (direct_) {
        file_ = platform::FileHandle::Create(path_);
    } else {
        std::random_device seed;
        std::mt19937_64 random((static_cast<std::uint64_t>(seed()) << 32) ^ seed());
        for (int attempt = 0; attempt < 100 && !file_.IsOpen(); ++attempt) {
            std::string name = NameBeside(path_, random);
            // Recorded before it is made and again once made, so that a kill at
            // any point leaves nothing a later run cannot prove to be its own.
            if (!platform::RecordPendingFile(name)) {
                const int reason = errno;
                const std::string folder = RecordsFolder();
                platform::SetFailureReason(reason);
                host_.ReportCreateError(folder);
                return false;
            }
            file_ = platform::FileHandle::CreateNew(name);
            if (file_.IsOpen()) {
                newPath_ = name;
                if (!platform::RecordPendingFile(newPath_, file_.Get())) {
                    const int reason = errno;
                    Discard();
                    newPath_.clear();
                    const std::string folder = RecordsFolder();
                    platform::SetFailureReason(reason);
                    host_.ReportCreateError(folder);
                    return false;
                }
            } else {
                const int reason = platform::FailureReason();
                platform::ForgetPendingFile(name);
                platform::SetFailureReason(reason);
                if (reason != EEXIST)
                    break;
            }
        }
    }
    if (!file_.IsOpen()) {
        host_.ReportCreateError(path_);
        return false;
    }
    return true;
}

bool NewDestination::Write(const void* buffer, std::size_t count)
{
    if (count == 0 || file_.Write(buffer, count)) {
        if (SyncsAtCommit() && !direct_)
            writeBehind_.Wrote(file_.Get(), count);
        return true;
    }
    host_.ReportWriteError(path_);
    return false;
}

bool NewDestination::Commit(const platform::FileAttributes& attributes)
{
    // A stop that came after the last write still leaves the old destination;
    // once the rename is done the destination is the new one and the run succeeded.
    if (platform::StopRequested())
        return false;
    if (direct_) {
        committed_ = true;
        if (!file_.Close()) {
            host_.ReportWriteError(path_);
            return false;
        }
        return true;
    }
    bool sync = syncAlways_ || platform::EntryExists(path_);
    if (!platform::ApplyAttributes(file_.Get(), attributes) || (sync && !file_.Sync()) || !file_.Close()) {
        host_.ReportWriteError(path_);
        return false;
    }
    if (platform::StopRequested())
        return false;
    bool renamed = platform::Files().Rename(newPath_, path_, overwrite_ && sync);
    if (!renamed && !sync && overwrite_ && platform::EntryExists(path_)) {
        // A name that appeared meanwhile is replaced only once the new file is on storage.
        sync = true;
        platform::FileHandle written = platform::FileHandle::OpenRead(newPath_);
        if (!written.IsOpen() || !written.Sync()) {
            host_.ReportWriteError(path_);
            return false;
        }
        renamed = platform::Files().Rename(newPath_, path_, true);
    }
    if (!renamed) {
        // Without consent a name that appeared meanwhile stays as it is.
        host_.ReportCreateError(path_);
        return false;
    }
    committed_ = true;
    platform::ForgetPendingFile(newPath_);
    if (sync)
        platform::SyncFolderOf(path_);
    return true;
}

void NewDestination::Discard()
{
    file_.Close();
    if (direct_ || newPath_.empty())
        return;
    // A new file the erase could not remove stays recorded for a later run.
    EraseFile(host_, newPath_);
    if (!platform::EntryExists(newPath_))
        platform::ForgetPendingFile(newPath_);
}

bool PersistFile(StepHost& host, const std::string& path)
{
    if (!platform::WrittenByRename(path))
        return true;
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    if (!file.IsOpen() || !file.Sync() || !platform::SyncFolderOf(path)) {
        host.ReportWriteError(path);
        return false;
    }
    return true;
}

} // namespace zarn

/*
 * Stands between the program and the system's files: each call that can fail is first recorded by
 * Hit, which runs a matching action and looks for a matching fault, and only then goes on to
 * platform::SystemFiles(). Handles carry no name, so the opening calls note the path of each
 * handle in paths_, and later calls look it up to match suffixes. One recursive mutex guards all
 * of these lists, since public methods call each other with it held.
 */
#include "support/FaultyFiles.h"

namespace zarn::test {
namespace {
// Compares plain text, not path parts: "main.bin" ends with "in.bin" as well (compared from
// position 8 - 6 = 2). The size check comes first because the subtraction would wrap for a shorter
// text.
bool EndsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

// Keeps the layer that was installed before, only to put it back; calls are not passed on to it.
// Nested objects must therefore go in reverse order of their making.
FaultyFiles::FaultyFiles() : previous_(platform::SetFiles(this)) {}
FaultyFiles::~FaultyFiles() { platform::SetFiles(previous_); }

void FaultyFiles::Fail(FileOp op, int nth, const std::string& pathSuffix, std::int64_t result)
{
    std::lock_guard lock(mutex_);
    faults_.push_back({op, nth, pathSuffix, result});
}

void FaultyFiles::Before(FileOp op, int nth, const std::string& pathSuffix, std::function<void()> action)
{
    std::lock_guard lock(mutex_);
    actions_.push_back({op, nth, pathSuffix, std::move(action)});
}

// Counts from the making of this object, not from the Fail or Before call that asks, and includes
// calls that were made to fail.
int FaultyFiles::Count(FileOp op, const std::string& pathSuffix) const
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& c : calls_)
        n += c.op == op && EndsWith(c.path, pathSuffix);
    return n;
}

// These are the sizes asked for: a write that was failed or cut short is listed with its full
// count.
std::vector<std::size_t> FaultyFiles::WriteSizes(const std::string& pathSuffix) const
{
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> sizes;
    for (const auto& c : calls_)
        if (c.op == FileOp::Write && EndsWith(c.path, pathSuffix))
            sizes.push_back(c.size);
    return sizes;
}

// Records the call before counting, so nth starts at 1: with Fail(FileOp::Write, 2) the first
// write counts 1 and passes, the second counts 2 and fails, and the third passes again.
const FaultyFiles::Fault* FaultyFiles::Hit(FileOp op, const std::string& path, std::size_t size)
{
    std::lock_guard lock(mutex_);
    calls_.push_back({op, path, size});
    // Actions run before the faults are searched, so a fault that an action adds can still hit
    // this very call. The mutex is held meanwhile: an action may make file calls itself, but must
    // not wait for another thread that makes them.
    for (const auto& a : actions_)
        if (a.op == op && EndsWith(path, a.suffix) && Count(op, a.suffix) == a.nth)
            a.run();
    for (const auto& f : faults_)
        if (f.op == op && EndsWith(path, f.suffix) && Count(op, f.suffix) == f.nth) {
            platform::SetFailureReason(0);  // a failure made up here has no reason
            return &f;
        }
    return nullptr;
}

std::string FaultyFiles::PathOf(platform::Handle handle) const
{
    std::lock_guard lock(mutex_);
    auto it = paths_.find(handle);
    // A handle without an entry, such as one closed already, gives an empty path, which no
    // non-empty suffix matches.
    return it == paths_.end() ? std::string() : it->second;
}

// Opens, seeks and reads may wait for a file still being written (GrowingFiles.h):
// they go on without the lock, so its writer is not held up.
platform::Handle FaultyFiles::OpenRead(const std::string& path)
{
    {
        std::lock_guard lock(mutex_);
        if (Hit(FileOp::OpenRead, path))
            return -1;
    }
    platform::Handle h = platform::SystemFiles().OpenRead(path);
    std::lock_guard lock(mutex_);
    if (h > 0)
        paths_[h] = path;
    return h;
}

platform::Handle FaultyFiles::Create(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (Hit(FileOp::Create, path))
        return -1;
    platform::Handle h = platform::SystemFiles().Create(path);
    if (h > 0)
        paths_[h] = path;
    return h;
}

platform::Handle FaultyFiles::CreateNew(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (Hit(FileOp::CreateNew, path))
        return -1;
    platform::Handle h = platform::SystemFiles().CreateNew(path);
    if (h > 0)
        paths_[h] = path;
    return h;
}

bool FaultyFiles::Rename(const std::string& from, const std::string& to, bool replace)
{
    std::lock_guard lock(mutex_);
    // The entries in paths_ stay as they are, so a handle open across the rename still matches by
    // the name it was opened with.
    if (Hit(FileOp::Rename, to))
        return false;
    return platform::SystemFiles().Rename(from, to, replace);
}

platform::Handle FaultyFiles::OpenReadWrite(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (Hit(FileOp::OpenReadWrite, path))
        return -1;
    platform::Handle h = platform::SystemFiles().OpenReadWrite(path);
    if (h > 0)
        paths_[h] = path;
    return h;
}

bool FaultyFiles::Delete(const std::string& path)
{
    std::lock_guard lock(mutex_);
    if (Hit(FileOp::Delete, path))
        return false;
    return platform::SystemFiles().Delete(path);
}

std::int64_t FaultyFiles::Seek(platform::Handle handle, std::int64_t offset, platform::SeekOrigin origin)
{
    {
        std::lock_guard lock(mutex_);
        // The result is read under the lock because the pointer leads into faults_, which a Fail
        // from another thread may reallocate.
        if (const Fault* f = Hit(FileOp::Seek, PathOf(handle)))
            return f->result;
    }
    return platform::SystemFiles().Seek(handle, offset, origin);
}

std::int64_t FaultyFiles::Read(platform::Handle handle, void* buffer, std::size_t count)
{
    {
        std::lock_guard lock(mutex_);
        if (const Fault* f = Hit(FileOp::Read, PathOf(handle), count))
            return f->result;
    }
    return platform::SystemFiles().Read(handle, buffer, count);
}

std::int64_t FaultyFiles::ReadAt(platform::Handle handle, void* buffer, std::size_t count, std::int64_t offset)
{
    {
        std::lock_guard lock(mutex_);
        if (const Fault* f = Hit(FileOp::Read, PathOf(handle), count))
            return f->result;
    }
    return platform::SystemFiles().ReadAt(handle, buffer, count, offset);
}

std::int64_t FaultyFiles::Write(platform::Handle handle, const void* buffer, std::size_t count)
{
    std::lock_guard lock(mutex_);
    if (const Fault* f = Hit(FileOp::Write, PathOf(handle), count)) {
        // A positive result plays a short write: with a count of 100 and a result of 40, the first
        // 40 bytes reach the file and 40 is returned. With 0 or -1 nothing is stored.
        if (f->result > 0)
            platform::SystemFiles().Write(handle, buffer, static_cast<std::size_t>(f->result));
        return f->result;
    }
    return platform::SystemFiles().Write(handle, buffer, count);
}

std::int64_t FaultyFiles::WriteAt(platform::Handle handle, const void* buffer, std::size_t count,
                                  std::int64_t offset)
{
    std::lock_guard lock(mutex_);
    if (const Fault* f = Hit(FileOp::Write, PathOf(handle), count)) {
        if (f->result > 0)
            platform::SystemFiles().WriteAt(handle, buffer, static_cast<std::size_t>(f->result), offset);
        return f->result;
    }
    return platform::SystemFiles().WriteAt(handle, buffer, count, offset);
}

bool FaultyFiles::Sync(platform::Handle handle)
{
    std::lock_guard lock(mutex_);
    if (Hit(FileOp::Sync, PathOf(handle)))
        return false;
    return platform::SystemFiles().Sync(handle);
}

bool FaultyFiles::Close(platform::Handle handle)
{
    std::lock_guard lock(mutex_);
    // The entry goes while the handle is still open, so a number the system hands out again starts
    // with its new file's path. Closing is neither recorded nor failed.
    paths_.erase(handle);
    return platform::SystemFiles().Close(handle);
}

} // namespace zarn::test

/*
 * Holds the switchable file layer and the helpers built on it. FileHandle sends its calls through
 * Files(), which picks an installed layer or the system's, while the questions about links, kind,
 * attributes and stamps are answered from a FileStatus instead.
 */
#include "platform/Files.h"

#include "platform/Descriptor.h"
#include "platform/FileStatus.h"

namespace zarn::platform {
namespace {

// One per thread, so a failure on one thread does not overwrite the reason another is about to
// report.
thread_local int failureReason = 0;
// Null selects SystemFiles().
FileApi* current = nullptr;

} // namespace

int FailureReason() { return failureReason; }
void SetFailureReason(int reason) { failureReason = reason; }

FileApi& Files() { return current ? *current : SystemFiles(); }

FileApi* SetFiles(FileApi* api)
{
    FileApi* previous = current;
    current = api;
    return previous;
}

bool FileExists(const std::string& path)
{
    FileHandle file = FileHandle::OpenRead(path);
    return file.IsOpen();
}

bool AppendToFile(const std::string& path, const std::string& text)
{
    const Descriptor file(OpenForAppending(path));
    return file.IsOpen() && WriteDescriptor(file.Get(), text.data(), text.size());
}

bool EntryExists(const std::string& path) { return EntryStatusOf(path).Exists(); }

std::int64_t LinkCount(Handle handle)
{
    const FileStatus status = StatusOf(handle);
    return status.Exists() ? status.links : -1;
}

bool HasLength(Handle handle)
{
    const FileStatus status = StatusOf(handle);
    return status.IsRegular() || status.kind == EntryKind::BlockDevice;
}

FileAttributes AttributesOf(const std::string& path)
{
    FileAttributes attributes;
    const FileStatus status = StatusOf(path);
    if (status.IsRegular()) {
        // Drops the set-id and sticky bits: 04755 becomes 0755.
        attributes.mode = status.mode & 0777;
        attributes.keepTime = true;
        attributes.seconds = status.modifiedSeconds;
        attributes.nanoseconds = status.modifiedNanoseconds;
    }
    return attributes;
}

std::optional<FileStamp> StampOf(Handle handle)
{
    const FileStatus status = StatusOf(handle);
    if (handle <= 0 || !status.Exists())
        return std::nullopt;
    // Joins both parts into one count, so 2 s and 5 ns give 2000000005 and stamps compare as
    // single numbers.
    auto nanoseconds = [](std::int64_t seconds, long rest) { return seconds * 1000000000 + rest; };
    return FileStamp {status.device,
                      status.inode,
                      static_cast<std::uint64_t>(status.links),
                      status.size,
                      nanoseconds(status.modifiedSeconds, status.modifiedNanoseconds),
                      nanoseconds(status.changedSeconds, status.changedNanoseconds)};
}

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
    // Without this check a self-move would close the very file it should keep.
    if (this != &other) {
        Close();
        handle_ = other.Release();
    }
    return *this;
}

bool FileHandle::Close()
{
    if (!IsOpen())
        return true;
    // Release() clears the handle before the close, so even a close that fails is not repeated by
    // the destructor.
    return Files().Close(Release());
}

} // namespace zarn::platform

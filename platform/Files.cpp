#include "platform/Files.h"

namespace zarn::platform {
namespace {

thread_local int failureReason = 0;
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

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept
{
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
    return Files().Close(Release());
}

} // namespace zarn::platform

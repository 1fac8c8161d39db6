#pragma once
// Files read while they are still being written: a temporary that one step
// writes and the next step reads at the same time. Once a name is marked
// growing, opening it for reading waits until its writer has made it, a read
// waits until the bytes it asks for are written or the writing has ended, and
// seeking to its end waits for its final length: the one its writer
// announced ahead, or the length it has when the writing ends. A read after
// a writing that failed fails.
//
// Typical use:
//     MarkGrowing(temp);                 // before either side opens it
//     ... writer: Create, Write ..., AnnounceLength(temp, n) once it knows ...
//     ... reader: OpenRead, Seek to the end, Read ... (on another thread)
//     EndGrowing(temp, ok);              // the writer is done, well or not
//     ForgetGrowing(temp);               // once neither side uses it

#include <cstdint>
#include <string>

#include "platform/Files.h"

namespace zarn::platform {

// Passes every call to `inner`; the calls on growing files wait as above.
class GrowingFiles final : public FileApi {
public:
    explicit GrowingFiles(FileApi& inner) : inner_(inner) {}

    Handle OpenRead(const std::string& path) override;
    Handle Create(const std::string& path) override;
    Handle CreateNew(const std::string& path) override { return inner_.CreateNew(path); }
    Handle OpenReadWrite(const std::string& path) override { return inner_.OpenReadWrite(path); }
    bool Delete(const std::string& path) override { return inner_.Delete(path); }
    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        return inner_.Rename(from, to, replace);
    }
    std::int64_t Seek(Handle handle, std::int64_t offset, SeekOrigin origin) override;
    std::int64_t Read(Handle handle, void* buffer, std::size_t count) override;
    std::int64_t ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t Write(Handle handle, const void* buffer, std::size_t count) override;
    // On a growing file, only bytes that join those there already count as written.
    std::int64_t WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset) override;
    bool Sync(Handle handle) override { return inner_.Sync(handle); }
    bool Close(Handle handle) override;

private:
    FileApi& inner_;
};

// Marks `path` growing until ForgetGrowing.
void MarkGrowing(const std::string& path);
// The writer's final length of `path`, told before it is reached.
void AnnounceLength(const std::string& path, std::int64_t length);
// The writer of `path` has ended; `complete` false when it failed.
void EndGrowing(const std::string& path, bool complete);
void ForgetGrowing(const std::string& path);
// True while `path` is marked growing.
bool IsGrowing(const std::string& path);
// Waits for the final length of a growing `path`; -1 when its writing failed.
std::int64_t FinalLength(const std::string& path);
// The final length of a growing `path` when known now, else -1.
std::int64_t KnownLength(const std::string& path);

} // namespace zarn::platform

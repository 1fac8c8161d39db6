#pragma once
// Temporaries on a disk are sealed: a file made in the private directory on
// a disk (TempNames.h; not the one in memory) holds its bytes XORed with an
// XChaCha20 keystream under a key made for the run, held only in locked
// memory, and a nonce of the file's own. The keystream is positioned by the
// byte offset, so reads and writes at any offset see the plain bytes. A run
// that must end at once may then unlink them unerased: without the key,
// which dies with the process, nothing in them is readable.
//
// A file made by Create there is sealed. A new destination (CreateNew) stays
// plain wherever it lies, and the erase's in-place overwrite (OpenReadWrite)
// reaches the disk as it is.

#include <string>

#include "platform/Files.h"

namespace zarn::platform {

// Passes every call to `inner`, sealing the temporaries on a disk.
class SealedTemporaries final : public FileApi {
public:
    explicit SealedTemporaries(FileApi& inner) : inner_(inner) {}

    Handle OpenRead(const std::string& path) override;
    Handle Create(const std::string& path) override;
    Handle CreateNew(const std::string& path) override;
    Handle OpenReadWrite(const std::string& path) override { return inner_.OpenReadWrite(path); }
    bool Delete(const std::string& path) override;
    bool Rename(const std::string& from, const std::string& to, bool replace) override;
    std::int64_t Seek(Handle handle, std::int64_t offset, SeekOrigin origin) override
    {
        return inner_.Seek(handle, offset, origin);
    }
    std::int64_t Read(Handle handle, void* buffer, std::size_t count) override;
    std::int64_t ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t Write(Handle handle, const void* buffer, std::size_t count) override;
    std::int64_t WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset) override;
    bool Sync(Handle handle) override { return inner_.Sync(handle); }
    bool Close(Handle handle) override;

private:
    Handle Made(const std::string& path, Handle handle);

    FileApi& inner_;
};

// True when the file `path` was written sealed by this run and is still there
// under that name.
bool IsSealedTemporary(const std::string& path);

} // namespace zarn::platform

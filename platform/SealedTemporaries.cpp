#include "platform/SealedTemporaries.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <sodium.h>
#include <vector>

#include "platform/TempNames.h"

namespace zarn::platform {
namespace {

using Nonce = std::array<unsigned char, crypto_stream_xchacha20_NONCEBYTES>;
// The bytes of one keystream block: the step of the block counter.
constexpr std::size_t BlockBytes = 64;
// A write is sealed into a buffer of at most this size, piece by piece.
constexpr std::size_t SealPiece = std::size_t {1} << 20;

// Random bytes from the system's generator, whatever generator a test
// installed for the file formats' draws: the sealing draws none of theirs.
void DrawRandom(unsigned char* bytes, std::size_t size) { randombytes_sysrandom_implementation.buf(bytes, size); }

// The run's key, made on first use in sodium_malloc'd memory (guard pages,
// locked where allowed, read-only); nullptr when none can be had.
const unsigned char* RunKey()
{
    static const unsigned char* const key = []() -> const unsigned char* {
        if (sodium_init() < 0)
            return nullptr;
        auto* bytes = static_cast<unsigned char*>(sodium_malloc(crypto_stream_xchacha20_KEYBYTES));
        if (!bytes)
            return nullptr;
        DrawRandom(bytes, crypto_stream_xchacha20_KEYBYTES);
        sodium_mprotect_readonly(bytes);
        return bytes;
    }();
    return key;
}

// The sealed files by name, and the handles open on them. Handles leave the
// table before they are closed, so a number the system hands out again is
// never taken for the old file.
struct Sealed {
    std::mutex mutex;
    std::map<std::string, Nonce> files;
    std::map<Handle, Nonce> handles;
};

Sealed& Table()
{
    static Sealed table;
    return table;
}

std::optional<Nonce> NonceOf(Handle handle)
{
    Sealed& table = Table();
    std::lock_guard lock(table.mutex);
    auto found = table.handles.find(handle);
    if (found == table.handles.end())
        return std::nullopt;
    return found->second;
}

// XORs `count` bytes that lie at `offset` in the file with its keystream.
void Apply(unsigned char* out, const unsigned char* in, std::size_t count, const Nonce& nonce, std::uint64_t offset)
{
    const unsigned char* key = RunKey();
    std::uint64_t block = offset / BlockBytes;
    if (const std::size_t skip = offset % BlockBytes; skip != 0 && count > 0) {
        // A start inside a block: that block whole, of which the bytes in use.
        unsigned char piece[BlockBytes] = {};
        const std::size_t n = std::min(count, BlockBytes - skip);
        std::memcpy(piece + skip, in, n);
        crypto_stream_xchacha20_xor_ic(piece, piece, BlockBytes, nonce.data(), block, key);
        std::memcpy(out, piece + skip, n);
        sodium_memzero(piece, sizeof piece);
        out += n;
        in += n;
        count -= n;
        ++block;
    }
    if (count > 0)
        crypto_stream_xchacha20_xor_ic(out, in, count, nonce.data(), block, key);
}

void Forget(const std::string& path)
{
    Sealed& table = Table();
    std::lock_guard lock(table.mutex);
    table.files.erase(path);
}

// Writes the `count` plain bytes that lie at `at` in the file sealed, a
// piece at a time, through `store(sealed, n, offset)`; the count stored.
template <class Store>
std::int64_t Sealing(const Nonce& nonce, const void* buffer, std::size_t count, std::int64_t at, Store store)
{
    // Holds sealed bytes only.
    thread_local std::vector<unsigned char> sealed;
    sealed.resize(std::min(count, SealPiece));
    const auto* plain = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const std::size_t n = std::min(count - done, SealPiece);
        const std::int64_t offset = at + static_cast<std::int64_t>(done);
        Apply(sealed.data(), plain + done, n, nonce, static_cast<std::uint64_t>(offset));
        const std::int64_t stored = store(sealed.data(), n, offset);
        if (stored < 0)
            return done == 0 ? -1 : static_cast<std::int64_t>(done);
        done += static_cast<std::size_t>(stored);
        if (static_cast<std::size_t>(stored) < n)
            break;
    }
    return static_cast<std::int64_t>(done);
}

} // namespace

Handle SealedTemporaries::Made(const std::string& path, Handle handle)
{
    if (handle <= 0)
        return handle;
    Nonce nonce;
    DrawRandom(nonce.data(), nonce.size());
    Sealed& table = Table();
    std::lock_guard lock(table.mutex);
    table.files[path] = nonce;
    table.handles[handle] = nonce;
    return handle;
}

Handle SealedTemporaries::Create(const std::string& path)
{
    if (!IsTemporaryOnDisk(path)) {
        const Handle handle = inner_.Create(path);
        if (handle > 0)
            Forget(path);
        return handle;
    }
    // Plain bytes never go to a disk: without a key the temporary is not made.
    if (!RunKey()) {
        SetFailureReason(ENOMEM);
        return -1;
    }
    return Made(path, inner_.Create(path));
}

Handle SealedTemporaries::CreateNew(const std::string& path)
{
    const Handle handle = inner_.CreateNew(path);
    if (handle > 0)
        Forget(path);
    return handle;
}

Handle SealedTemporaries::OpenRead(const std::string& path)
{
    const Handle handle = inner_.OpenRead(path);
    if (handle > 0) {
        Sealed& table = Table();
        std::lock_guard lock(table.mutex);
        if (auto found = table.files.find(path); found != table.files.end())
            table.handles[handle] = found->second;
    }
    return handle;
}

bool SealedTemporaries::Delete(const std::string& path)
{
    const bool done = inner_.Delete(path);
    if (done)
        Forget(path);
    return done;
}

bool SealedTemporaries::Rename(const std::string& from, const std::string& to, bool replace)
{
    const bool done = inner_.Rename(from, to, replace);
    if (done) {
        Sealed& table = Table();
        std::lock_guard lock(table.mutex);
        auto found = table.files.find(from);
        if (found != table.files.end()) {
            table.files[to] = found->second;
            table.files.erase(found);
        } else {
            table.files.erase(to);
        }
    }
    return done;
}

std::int64_t SealedTemporaries::Read(Handle handle, void* buffer, std::size_t count)
{
    const std::optional<Nonce> nonce = NonceOf(handle);
    if (!nonce)
        return inner_.Read(handle, buffer, count);
    const std::int64_t at = inner_.Seek(handle, 0, SeekOrigin::Current);
    if (at < 0)
        return -1;
    const std::int64_t got = inner_.Read(handle, buffer, count);
    if (got > 0) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        Apply(bytes, bytes, static_cast<std::size_t>(got), *nonce, static_cast<std::uint64_t>(at));
    }
    return got;
}

std::int64_t SealedTemporaries::ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset)
{
    const std::int64_t got = inner_.ReadAt(handle, buffer, count, offset);
    const std::optional<Nonce> nonce = NonceOf(handle);
    if (nonce && got > 0) {
        auto* bytes = static_cast<unsigned char*>(buffer);
        Apply(bytes, bytes, static_cast<std::size_t>(got), *nonce, static_cast<std::uint64_t>(offset));
    }
    return got;
}

std::int64_t SealedTemporaries::Write(Handle handle, const void* buffer, std::size_t count)
{
    const std::optional<Nonce> nonce = NonceOf(handle);
    if (!nonce)
        return inner_.Write(handle, buffer, count);
    const std::int64_t at = inner_.Seek(handle, 0, SeekOrigin::Current);
    if (at < 0)
        return -1;
    return Sealing(*nonce, buffer, count, at, [&](const unsigned char* sealed, std::size_t n, std::int64_t) {
        return inner_.Write(handle, sealed, n);
    });
}

std::int64_t SealedTemporaries::WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset)
{
    const std::optional<Nonce> nonce = NonceOf(handle);
    if (!nonce)
        return inner_.WriteAt(handle, buffer, count, offset);
    return Sealing(*nonce, buffer, count, offset, [&](const unsigned char* sealed, std::size_t n, std::int64_t at) {
        return inner_.WriteAt(handle, sealed, n, at);
    });
}

bool SealedTemporaries::Close(Handle handle)
{
    {
        Sealed& table = Table();
        std::lock_guard lock(table.mutex);
        table.handles.erase(handle);
    }
    return inner_.Close(handle);
}

bool IsSealedTemporary(const std::string& path)
{
    Sealed& table = Table();
    std::lock_guard lock(table.mutex);
    return table.files.count(path) != 0;
}

} // namespace zarn::platform

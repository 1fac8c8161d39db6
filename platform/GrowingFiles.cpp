/*
 * Lets one thread read a file while another still writes it, by placing waits in front of an inner
 * file layer. Each marked name has a shared record; opening or creating the file ties the handle
 * to that record, writes raise its byte count, and readers sleep until the bytes, the length or
 * the end they need is there. One process-wide table under a single mutex holds all of this, and
 * the mutex is released before a reader's inner call so that slow input does not stall the writer.
 * A name has to be marked before either side opens it.
 */
#include "platform/GrowingFiles.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

namespace zarn::platform {
namespace {

// State of one file being written, guarded by the table's mutex. `complete` means something only
// once `ended` is set, and `announced` stays -1 until a length is told.
struct Growing {
    bool made = false;
    bool ended = false;
    bool complete = false;
    std::int64_t written = 0;    // the bytes from the start that are there
    std::int64_t announced = -1;
    std::condition_variable changed;
    int waiting = 0;  // readers waiting for a change

    // Waits, the table's lock held as `lock`, until `ready`.
    template <class Ready>
    void Wait(std::unique_lock<std::mutex>& lock, Ready ready)
    {
        // Counted under the lock, which lets Changed() skip the notification when nobody sleeps.
        ++waiting;
        changed.wait(lock, ready);
        --waiting;
    }
    // Waits until the `count` bytes from `from` are there (those within the
    // announced length) or the writing ended; false, the reason EIO, once a
    // writing that failed has ended.
    bool WaitForBytes(std::unique_lock<std::mutex>& lock, std::int64_t from, std::size_t count)
    {
        // With 5000 bytes announced, a read of 4096 from 4096 waits for byte 5000, not 8192, which
        // would hold the reader until the writing ended.
        std::int64_t end = from + static_cast<std::int64_t>(count);
        if (announced >= 0)
            end = std::min(end, announced);
        Wait(lock, [&] { return ended || written >= end; });
        // A failed writing refuses even bytes that did arrive.
        if (ended && !complete) {
            SetFailureReason(EIO);
            return false;
        }
        return true;
    }
    // Wakes the readers waiting, the table's lock held.
    void Changed()
    {
        if (waiting > 0)
            changed.notify_all();
    }
};

// Ties an open handle to its record. The shared pointer keeps the record alive after ForgetGrowing
// has dropped the name.
struct Side {
    std::shared_ptr<Growing> file;
    std::int64_t position = 0;
};

// Names are matched as exact strings, so both sides must spell the path alike.
struct Table {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<Growing>> names;
    std::map<Handle, Side> writers;
    std::map<Handle, Side> readers;
};

Table& Growers()
{
    static Table table;
    return table;
}

std::shared_ptr<Growing> Find(Table& table, const std::string& path)
{
    const auto found = table.names.find(path);
    return found == table.names.end() ? nullptr : found->second;
}

// The pointer holds only while the lock is held, since a Close on another thread may erase the
// entry. Callers therefore look it up again after an inner call.
Side* SideOf(std::map<Handle, Side>& sides, Handle handle)
{
    const auto found = sides.find(handle);
    return found == sides.end() ? nullptr : &found->second;
}

// The length a reader may count on: the announced one, or what is there once the writing ended.
bool LengthKnown(const Growing& file) { return file.announced >= 0 || file.ended; }

} // namespace

Handle GrowingFiles::OpenRead(const std::string& path)
{
    Table& table = Growers();
    std::unique_lock lock(table.mutex);
    const std::shared_ptr<Growing> file = Find(table, path);
    if (!file) {
        lock.unlock();
        return inner_.OpenRead(path);
    }
    // Opened before its writer makes it, it would be the old file.
    file->Wait(lock, [&] { return file->made || file->ended; });
    lock.unlock();
    // Also reached when the writing ended before the file was made. Whatever opens then is still
    // tied to the failed record, so its reads fail.
    const Handle handle = inner_.OpenRead(path);
    if (handle > 0) {
        lock.lock();
        table.readers[handle] = Side {file, 0};
    }
    return handle;
}

Handle GrowingFiles::Create(const std::string& path)
{
    const Handle handle = inner_.Create(path);
    Table& table = Growers();
    {
        std::lock_guard lock(table.mutex);
        // Runs after the inner Create, so a waiting reader is let in only once the old contents
        // are truncated.
        if (const std::shared_ptr<Growing> file = Find(table, path); file && handle > 0 && !file->ended) {
            file->made = true;
            file->written = 0;
            table.writers[handle] = Side {file, 0};
            file->Changed();
        }
    }
    return handle;
}

std::int64_t GrowingFiles::Seek(Handle handle, std::int64_t offset, SeekOrigin origin)
{
    Table& table = Growers();
    std::unique_lock lock(table.mutex);
    // The end means different things to the two sides: a reader waits for the final length, a
    // writer gets what is written so far.
    const bool reading = SideOf(table.readers, handle) != nullptr;
    std::map<Handle, Side>& sides = reading ? table.readers : table.writers;
    Side* side = SideOf(sides, handle);
    if (!side) {
        lock.unlock();
        return inner_.Seek(handle, offset, origin);
    }
    // This copy keeps the record and its condition variable alive through the wait.
    const std::shared_ptr<Growing> file = side->file;
    std::int64_t to = offset;
    if (origin == SeekOrigin::Current) {
        to += side->position;
    } else if (origin == SeekOrigin::End && reading) {
        file->Wait(lock, [&] { return LengthKnown(*file); });
        if (file->ended && !file->complete) {
            SetFailureReason(EIO);
            return -1;
        }
        // With 1000 bytes announced, an offset of -10 from the end leads to 990, even if fewer
        // bytes are there yet.
        to += file->announced >= 0 ? file->announced : file->written;
    } else if (origin == SeekOrigin::End) {
        to += file->written;
    }
    lock.unlock();
    // Always seeks from the start, because the inner file's own end may still be moving.
    const std::int64_t at = inner_.Seek(handle, to, SeekOrigin::Start);
    lock.lock();
    if (Side* still = SideOf(sides, handle); still && at >= 0)
        still->position = at;
    return at;
}

std::int64_t GrowingFiles::Read(Handle handle, void* buffer, std::size_t count)
{
    Table& table = Growers();
    std::unique_lock lock(table.mutex);
    Side* side = SideOf(table.readers, handle);
    if (!side) {
        lock.unlock();
        return inner_.Read(handle, buffer, count);
    }
    const std::shared_ptr<Growing> file = side->file;
    // At the announced end no further bytes are awaited, and the inner read then returns 0.
    if (!file->WaitForBytes(lock, side->position, count))
        return -1;
    lock.unlock();
    const std::int64_t got = inner_.Read(handle, buffer, count);
    lock.lock();
    if (got > 0)
        if (Side* still = SideOf(table.readers, handle))
            still->position += got;
    return got;
}

std::int64_t GrowingFiles::ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset)
{
    Table& table = Growers();
    std::unique_lock lock(table.mutex);
    Side* side = SideOf(table.readers, handle);
    if (!side) {
        lock.unlock();
        return inner_.ReadAt(handle, buffer, count, offset);
    }
    const std::shared_ptr<Growing> file = side->file;
    // Waits by `offset`; the position kept for Read is neither used nor moved.
    if (!file->WaitForBytes(lock, offset, count))
        return -1;
    lock.unlock();
    return inner_.ReadAt(handle, buffer, count, offset);
}

std::int64_t GrowingFiles::Write(Handle handle, const void* buffer, std::size_t count)
{
    // The bytes are stored before the count rises, so a reader woken by the change finds them.
    const std::int64_t stored = inner_.Write(handle, buffer, count);
    Table& table = Growers();
    {
        std::lock_guard lock(table.mutex);
        Side* side = SideOf(table.writers, handle);
        if (!side)
            return stored;
        if (stored > 0)
            side->position += stored;
        // The maximum keeps the count from shrinking when the writer goes back to rewrite an
        // earlier part.
        side->file->written = std::max(side->file->written, side->position);
        side->file->Changed();
    }
    return stored;
}

std::int64_t GrowingFiles::WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset)
{
    const std::int64_t stored = inner_.WriteAt(handle, buffer, count, offset);
    Table& table = Growers();
    std::lock_guard lock(table.mutex);
    // With 100 bytes there, 50 stored at 80 raise the count to 130, while 50 stored at 200 leave a
    // gap and are not counted, nor remembered once the gap is filled. Blocks have to join up in
    // order to count.
    if (Side* side = SideOf(table.writers, handle); side && stored > 0 && offset <= side->file->written) {
        side->file->written = std::max(side->file->written, offset + stored);
        side->file->Changed();
    }
    return stored;
}

bool GrowingFiles::Close(Handle handle)
{
    {
        Table& table = Growers();
        std::lock_guard lock(table.mutex);
        // Erased before the inner close: afterwards the system may give the same number to another
        // open, whose new entry would be lost.
        table.readers.erase(handle);
        table.writers.erase(handle);
    }
    return inner_.Close(handle);
}

void MarkGrowing(const std::string& path)
{
    Table& table = Growers();
    std::lock_guard lock(table.mutex);
    // Marking a name again starts a fresh record; handles already open stay with the old one.
    table.names[path] = std::make_shared<Growing>();
}

void AnnounceLength(const std::string& path, std::int64_t length)
{
    Table& table = Growers();
    {
        std::lock_guard lock(table.mutex);
        if (const std::shared_ptr<Growing> file = Find(table, path); file && !file->ended) {
            file->announced = length;
            file->Changed();
        }
    }
}

void EndGrowing(const std::string& path, bool complete)
{
    Table& table = Growers();
    {
        std::lock_guard lock(table.mutex);
        const std::shared_ptr<Growing> file = Find(table, path);
        // The first end stands, so a later call cannot turn a success into a failure.
        if (!file || file->ended)
            return;
        file->ended = true;
        // A length told ahead that the writing did not reach is no complete file.
        file->complete = complete && file->made && (file->announced < 0 || file->announced == file->written);
        file->Changed();
    }
}

void ForgetGrowing(const std::string& path)
{
    // Releases readers still waiting before the name goes. After a regular EndGrowing this changes
    // nothing.
    EndGrowing(path, false);
    Table& table = Growers();
    std::lock_guard lock(table.mutex);
    table.names.erase(path);
}

bool IsGrowing(const std::string& path)
{
    Table& table = Growers();
    std::lock_guard lock(table.mutex);
    return Find(table, path) != nullptr;
}

std::int64_t KnownLength(const std::string& path)
{
    Table& table = Growers();
    std::lock_guard lock(table.mutex);
    const std::shared_ptr<Growing> file = Find(table, path);
    // An announced length is given while bytes are still missing, but not after the writing has
    // failed.
    if (!file || !LengthKnown(*file) || (file->ended && !file->complete))
        return -1;
    return file->announced >= 0 ? file->announced : file->written;
}

std::int64_t FinalLength(const std::string& path)
{
    Table& table = Growers();
    std::unique_lock lock(table.mutex);
    const std::shared_ptr<Growing> file = Find(table, path);
    if (!file)
        return -1;
    // Returns only after AnnounceLength or EndGrowing, so the writing thread must not call this
    // before either. An announced length ends the wait early, and a later failure is then not seen
    // here.
    file->Wait(lock, [&] { return LengthKnown(*file); });
    if (file->ended && !file->complete)
        return -1;
    return file->announced >= 0 ? file->announced : file->written;
}

} // namespace zarn::platform

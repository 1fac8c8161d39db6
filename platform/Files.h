#pragma once
// The file functions the transfer steps use, with the semantics they rely on:
// an open yields a handle above 0 or a failure (0 or below); a read yields the
// count read, 0 at the end of the file or -1; a write stores all its bytes or
// has failed; seeking to the end yields the length.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zarn::platform {

using Handle = int;
inline constexpr Handle NoHandle = 0;

enum class SeekOrigin { Start = 0, Current = 1, End = 2 };

// The interface behind every file call; tests install one that fails a chosen call.
class FileApi {
public:
    virtual ~FileApi() = default;
    virtual Handle OpenRead(const std::string& path) = 0;
    // Creates the file, or truncates an existing one to length 0.
    virtual Handle Create(const std::string& path) = 0;
    // Creates a file that did not exist, mode 0600, never through a link.
    virtual Handle CreateNew(const std::string& path) = 0;
    // A regular file only, not through a symbolic link.
    virtual Handle OpenReadWrite(const std::string& path) = 0;
    virtual bool Delete(const std::string& path) = 0;
    // Moves `from` to `to`; with `replace` false it fails when `to` exists.
    virtual bool Rename(const std::string& from, const std::string& to, bool replace) = 0;
    // The new position from the start, or -1.
    virtual std::int64_t Seek(Handle handle, std::int64_t offset, SeekOrigin origin) = 0;
    virtual std::int64_t Read(Handle handle, void* buffer, std::size_t count) = 0;
    // Reads `count` bytes at `offset` from the file's start, fewer only at its
    // end, while other threads read elsewhere in the file; -1 after a failed
    // read. The position it leaves is unspecified.
    virtual std::int64_t ReadAt(Handle handle, void* buffer, std::size_t count, std::int64_t offset) = 0;
    // The count stored; anything below `count` is a failed write.
    virtual std::int64_t Write(Handle handle, const void* buffer, std::size_t count) = 0;
    // Writes at `offset` from the file's start, as Write does, while other
    // threads write elsewhere in the file. The position it leaves is unspecified.
    virtual std::int64_t WriteAt(Handle handle, const void* buffer, std::size_t count, std::int64_t offset) = 0;
    // Forces written data to storage.
    virtual bool Sync(Handle handle) = 0;
    virtual bool Close(Handle handle) = 0;
};

// The system's reason (an errno value) for the failure of the most recent
// file call of this thread; 0 after one that succeeded or failed without
// one (a short read is no failure). Reports end with its text.
int FailureReason();
void SetFailureReason(int reason);
// strerror of `reason`; "" for 0.
std::string ReasonText(int reason);

// The file functions in use (the system's unless a test replaced them).
FileApi& Files();
// Installs `api` (nullptr restores the system's); returns the previous one.
FileApi* SetFiles(FileApi* api);
// The system's file functions, the temporaries on a disk sealed
// (SealedTemporaries.h) and a file still being written read as it grows
// (GrowingFiles.h); a test's file layer passes its calls on to them.
FileApi& SystemFiles();

// True when `path` opens for reading as a file.
bool FileExists(const std::string& path);
// True when `path` names any directory entry (lstat): a dangling link, a FIFO or
// a file nobody may read included.
bool EntryExists(const std::string& path);
// The number of directory entries (hard links) of the open file, or -1.
std::int64_t LinkCount(Handle handle);
// What tells one state of an open file from another: the file itself (device
// and inode), its names, its size and its modification and change times.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t links = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
    std::int64_t changed = 0;

    // Every field the same: nothing touched the file, its data or its names.
    bool operator==(const FileStamp&) const = default;
    // The same size and modification time: the data reads as it did.
    bool SameData(const FileStamp& other) const { return size == other.size && modified == other.modified; }
};
// The stamp of the open file; none when it cannot be taken.
std::optional<FileStamp> StampOf(Handle handle);
// True when the open file has a length to take: a regular file or a block
// device (a pipe has none, and a character device seeks to 0 whatever it holds).
bool HasLength(Handle handle);

// What a destination takes over from its source: permission bits and modification time.
struct FileAttributes {
    unsigned mode = 0600;
    bool keepTime = false;  // false: the current time
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};
// The attributes of a regular file `path`; a pipe, a device or a name that
// does not exist gives mode 0600 and the current time. Set-id and sticky bits
// are never taken.
FileAttributes AttributesOf(const std::string& path);

// Renames `from` to `to` unless `to` exists (a file, a link or anything else),
// atomically where the file system allows it.
bool MoveWithoutReplacing(const std::string& from, const std::string& to);
// Appends `text` to the file `path`, made with mode 0600 when new, never
// through a symbolic link; false with FailureReason() set when it cannot.
bool AppendToFile(const std::string& path, const std::string& text);
// Applies `attributes` to an open file, without waiting for the disk.
bool ApplyAttributes(Handle handle, const FileAttributes& attributes);
// Asks the system to start writing `length` bytes of the open file from
// `offset` to storage, without waiting for it; a hint that may do nothing.
void StartWriteback(Handle handle, std::int64_t offset, std::int64_t length);

// Waits until the `length` bytes at `offset` of an open file are on storage,
// starting what is not written yet; failures are left to a later sync.
void FinishWriteback(Handle handle, std::int64_t offset, std::int64_t length);

// Starts the writeback of a file written from its start on, every
// WriteBehindStep bytes, and waits for the step before, so that writing keeps
// pace with the storage and a sync at its end finds little left to write,
// however busy the disk is.
inline constexpr std::int64_t WriteBehindStep = std::int64_t {8} << 20;
class WriteBehind {
public:
    // Records `count` more bytes written to the end of the file of `handle`.
    void Wrote(Handle handle, std::size_t count)
    {
        written_ += static_cast<std::int64_t>(count);
        if (written_ - started_ >= WriteBehindStep) {
            StartWriteback(handle, started_, written_ - started_);
            if (started_ > finished_)
                FinishWriteback(handle, finished_, started_ - finished_);
            finished_ = started_;
            started_ = written_;
        }
    }

private:
    std::int64_t written_ = 0;
    std::int64_t started_ = 0;
    std::int64_t finished_ = 0;
};
// Starts writing the `length` bytes at `offset` of an open file to storage and
// waits for the same length before them, so that writing keeps pace with the
// storage and a final sync has little left. Failures are left to that sync.
void WriteBehindPaced(Handle handle, std::int64_t offset, std::int64_t length);
// Forces the directory entry changes of `path`'s folder to storage.
bool SyncFolderOf(const std::string& path);
// True when a destination `path` is replaced by a rename: it names no entry,
// a regular file or a link (the link itself is replaced, never followed).
bool WrittenByRename(const std::string& path);

// An open file, closed when the object goes; move-only.
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(Handle handle) : handle_(handle) {}
    FileHandle(FileHandle&& other) noexcept : handle_(other.Release()) {}
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    ~FileHandle() { Close(); }

    static FileHandle OpenRead(const std::string& path) { return FileHandle(Files().OpenRead(path)); }
    static FileHandle Create(const std::string& path) { return FileHandle(Files().Create(path)); }
    static FileHandle CreateNew(const std::string& path) { return FileHandle(Files().CreateNew(path)); }
    static FileHandle OpenReadWrite(const std::string& path)
    {
        return FileHandle(Files().OpenReadWrite(path));
    }

    bool IsOpen() const { return handle_ > 0; }
    Handle Get() const { return handle_; }

    std::int64_t Read(void* buffer, std::size_t count) { return Files().Read(handle_, buffer, count); }
    // True when all `count` bytes were stored.
    bool Write(const void* buffer, std::size_t count)
    {
        return Files().Write(handle_, buffer, count) == static_cast<std::int64_t>(count);
    }
    std::int64_t Seek(std::int64_t offset, SeekOrigin origin = SeekOrigin::Start)
    {
        return Files().Seek(handle_, offset, origin);
    }
    // The length, leaving the position at the end.
    std::int64_t SeekEnd() { return Seek(0, SeekOrigin::End); }
    bool Sync() { return Files().Sync(handle_); }
    // Closes an open file; returns false when the close reported an error.
    bool Close();

private:
    Handle Release()
    {
        Handle h = handle_;
        handle_ = NoHandle;
        return h;
    }
    Handle handle_ = NoHandle;
};

} // namespace zarn::platform

#pragma once
// A file layer that fails chosen calls: installed while the object lives.
//     FaultyFiles faults;
//     faults.Fail(FileOp::Write, 2);            // the second write of any file
//     faults.Fail(FileOp::Read, 1, "in.bin");   // the first read of a file ending in "in.bin"
// A failed open yields -1, a failed seek or read -1, a failed write stores nothing (-1);
// with `result` given, that value is returned instead (e.g. 0 for a read at
// the end of a file that shrank, or a short count for a write). A write at an
// offset counts as a Write, a read at an offset as a Read.
//     faults.Before(FileOp::Read, 3, "in.bin", [] { ... });  // runs, then the read goes on

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace zarn::test {

enum class FileOp { OpenRead, Create, OpenReadWrite, Read, Write, Sync, Delete, Seek, CreateNew, Rename };

class FaultyFiles : public platform::FileApi {
public:
    FaultyFiles();
    ~FaultyFiles() override;

    void Fail(FileOp op, int nth, const std::string& pathSuffix = "", std::int64_t result = -1);
    // Runs `action` right before the nth call of `op` (on a file matching
    // `pathSuffix`), which then goes on as usual.
    void Before(FileOp op, int nth, const std::string& pathSuffix, std::function<void()> action);
    // How many calls of `op` were made (on files matching `pathSuffix`).
    int Count(FileOp op, const std::string& pathSuffix = "") const;
    // The sizes of the writes made to files matching `pathSuffix`, in order.
    std::vector<std::size_t> WriteSizes(const std::string& pathSuffix = "") const;

    platform::Handle OpenRead(const std::string& path) override;
    platform::Handle Create(const std::string& path) override;
    platform::Handle CreateNew(const std::string& path) override;
    platform::Handle OpenReadWrite(const std::string& path) override;
    bool Delete(const std::string& path) override;
    // A rename is recorded under the path it moves to.
    bool Rename(const std::string& from, const std::string& to, bool replace) override;
    std::int64_t Seek(platform::Handle handle, std::int64_t offset, platform::SeekOrigin origin) override;
    std::int64_t Read(platform::Handle handle, void* buffer, std::size_t count) override;
    std::int64_t ReadAt(platform::Handle handle, void* buffer, std::size_t count, std::int64_t offset) override;
    std::int64_t Write(platform::Handle handle, const void* buffer, std::size_t count) override;
    std::int64_t WriteAt(platform::Handle handle, const void* buffer, std::size_t count,
                         std::int64_t offset) override;
    bool Sync(platform::Handle handle) override;
    bool Close(platform::Handle handle) override;

private:
    struct Fault {
        FileOp op;
        int nth;
        std::string suffix;
        std::int64_t result;
    };
    struct Action {
        FileOp op;
        int nth;
        std::string suffix;
        std::function<void()> run;
    };
    struct Call {
        FileOp op;
        std::string path;
        std::size_t size;
    };
    // Records the call; returns the fault that hits it, if any.
    const Fault* Hit(FileOp op, const std::string& path, std::size_t size = 0);
    std::string PathOf(platform::Handle handle) const;

    // Steps call the file layer from several threads.
    mutable std::recursive_mutex mutex_;
    platform::FileApi* previous_;
    std::vector<Fault> faults_;
    std::vector<Action> actions_;
    std::vector<Call> calls_;
    std::map<platform::Handle, std::string> paths_;
};

} // namespace zarn::test

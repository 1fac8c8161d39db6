#pragma once
// Small files for tests, in a fresh directory removed at the end of the test.

#include <string>
#include <vector>

namespace zarn::test {

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    // The full path of `name` inside the directory.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to `name`; returns its full path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    const std::string& Root() const { return path_; }

private:
    std::string path_;
};

// Makes `directory` the current one while it lives.
class InDirectory {
public:
    explicit InDirectory(const std::string& directory);
    ~InDirectory();
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::string previous_;
    bool ok_ = false;
};

// The whole file as bytes; "" for a missing file (see Exists).
std::string ReadBytes(const std::string& path);
// The file as the program reads it: a temporary sealed on a disk comes back unsealed.
std::string ReadThroughFileLayer(const std::string& path);
bool Exists(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Deterministic pseudo-random bytes (incompressible).
std::string RandomBytes(std::size_t n, unsigned seed = 1);
// Text-like bytes that compress well.
std::string TextBytes(std::size_t n);
// Names of the files in the program's private temporary directory.
std::vector<std::string> TempFilesLeft();

} // namespace zarn::test

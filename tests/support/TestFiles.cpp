/*
 * Prepares files for tests and looks at what the code under test left on disk. ReadBytes and
 * WriteBytes use the standard streams and not the platform file layer, so they show the raw bytes;
 * ReadThroughFileLayer takes the program's own way in. Generated data comes from seeded
 * generators, so each run sees the same bytes.
 */
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/PrivateFolders.h"
#include "platform/TempNames.h"

namespace zarn::test {

TestDir::TestDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zarn-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern holds the real name afterwards. path_ stays
    // empty if that fails.
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
}

TestDir::~TestDir()
{
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TestDir::Write(const std::string& name, const std::string& bytes) const
{
    WriteBytes(Path(name), bytes);
    return Path(name);
}

InDirectory::InDirectory(const std::string& directory)
{
    // With a null buffer getcwd allocates the result itself, hence the free below.
    char* here = ::getcwd(nullptr, 0);
    previous_ = here ? here : "/";
    ::free(here);
    ok_ = ::chdir(directory.c_str()) == 0;
}

InDirectory::~InDirectory()
{
    if (ok_ && ::chdir(previous_.c_str()) != 0)
        ok_ = false;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string ReadThroughFileLayer(const std::string& path)
{
    platform::FileHandle file = platform::FileHandle::OpenRead(path);
    std::string bytes;
    char buffer[64 * 1024];
    // A failed read ends the loop just as the end of the file does, and the bytes read so far are
    // returned.
    for (std::int64_t n; (n = file.Read(buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::string bytes(n, '\0');
    for (auto& b : bytes)
        b = static_cast<char>(gen() & 0xFF);
    return bytes;
}

std::string TextBytes(std::size_t n)
{
    static const std::string words[] = {"alpha ", "beta ", "gamma ", "delta\n", "zarn ", "file ", "data "};
    std::string text;
    std::mt19937 gen(7);
    // The seed fixes the order of the words, so a shorter text is a prefix of a longer one.
    while (text.size() < n)
        text += words[gen() % 7];
    text.resize(n);
    return text;
}

std::vector<std::string> TempFilesLeft()
{
    std::vector<std::string> names;
    std::error_code ec;
    // A directory that cannot be opened sets ec and adds no names.
    for (const std::string& directory : platform::TempDirectories())
        for (const auto& entry : std::filesystem::directory_iterator(directory, ec))
            if (std::string name = entry.path().filename().string();
                name != platform::MarkerName && name != platform::LockName)
                names.push_back(name);
    return names;
}

} // namespace zarn::test

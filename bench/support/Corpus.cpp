/*
 * Builds a benchmark corpus of a given size from files already installed on the system and keeps
 * it on disk. CorpusFile looks for the size in its map, then for a file of exactly that size, and
 * only then has RealCorpus gather one. Shell runs a command and reduces it to success or failure.
 */
#include "support/Corpus.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>
#include <algorithm>

namespace zarn::bench {

std::string RealCorpus(std::size_t bytes)
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* root : {"/usr/share/doc", "/usr/share", "/usr/bin", "/usr/lib"}) {
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            // is_regular_file follows links, hence the separate symlink test.
            if (it->is_regular_file(ec) && !it->is_symlink(ec) && it->file_size(ec) < (8u << 20))
                files.push_back(it->path());
            if (files.size() > 200000)
                break;
        }
    }
    // Directory order is unspecified; sorting makes the same files give the same corpus.
    std::sort(files.begin(), files.end());
    std::string corpus;
    corpus.reserve(bytes);
    // Take every 7th file so the corpus mixes text, binaries and data.
    for (std::size_t pass = 0; pass < 7 && corpus.size() < bytes; ++pass)
        for (std::size_t i = pass; i < files.size() && corpus.size() < bytes; i += 7) {
            std::ifstream in(files[i], std::ios::binary);
            corpus.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    // The last file may run past `bytes`; when the files run out first, the corpus stays shorter.
    corpus.resize(std::min(bytes, corpus.size()));
    return corpus;
}

std::string CorpusFile(std::size_t bytes)
{
    static std::map<std::size_t, std::string> made;
    auto it = made.find(bytes);
    if (it != made.end())
        return it->second;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/zarn-bench-corpus-" + std::to_string(bytes);
    // A file of another size, such as one cut short by an interrupted run, is made again.
    if (!std::filesystem::exists(path) || std::filesystem::file_size(path) != bytes) {
        std::string corpus = RealCorpus(bytes);
        std::ofstream(path, std::ios::binary).write(corpus.data(), static_cast<std::streamsize>(corpus.size()));
    }
    made[bytes] = path;
    return path;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

} // namespace zarn::bench

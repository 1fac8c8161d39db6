#pragma once
// Files the console needs beside the pipelines' own temporaries: the copy of a
// source read from standard input (or a pipe), and the result staged for
// standard output. Each lives under its own name in a directory of its own
// inside the program's private temporary directory, and is securely erased
// with that directory when the object goes.

#include <iosfwd>
#include <string>

#include "engine/StepHost.h"

namespace zarn::cli {

class PrivateFile {
public:
    // Makes the directory; Made() tells whether that worked. `name` is one component.
    PrivateFile(StepHost& host, const std::string& name);
    ~PrivateFile();
    PrivateFile(const PrivateFile&) = delete;
    PrivateFile& operator=(const PrivateFile&) = delete;

    bool Made() const { return !directory_.empty(); }
    const std::string& Path() const { return path_; }

private:
    StepHost& host_;
    std::string directory_;
    std::string path_;
};

// Copies all of `in` into a new file `path`. A failed read is reported as a
// read error of `inName`, a failed create or write through the host's reports.
[[nodiscard]] bool CopyStreamToFile(StepHost& host, std::istream& in, const std::string& inName,
                                    const std::string& path);

// Copies the file `path` to `out` and flushes it. Failures are reported as a
// read error of `path` or a write error of `outName`; a broken pipe is not.
[[nodiscard]] bool CopyFileToStream(StepHost& host, const std::string& path, std::ostream& out,
                                    const std::string& outName);

} // namespace zarn::cli

#pragma once
// A source operand made readable twice (once to probe, once to process): a
// regular file is used where it lies; standard input ("-") or a pipe is first
// copied into a private file of the same base name ("stdin" for "-"). A
// character or block device is refused.

#include <optional>
#include <string>
#include <sys/stat.h>

#include "cli/Console.h"
#include "cli/ConsoleHost.h"
#include "cli/PrivateFile.h"

namespace zarn::cli {

// What is said of a directory given as a source, after its name.
inline constexpr const char* DirectorySourceText = "Source is a directory, not a file.";

class SourceFile {
public:
    // False after a failure printed through `host` ("x: Source file does not
    // exist." for a name that cannot be opened, another text for a directory
    // or a device).
    [[nodiscard]] bool Open(const std::string& operand, Console& console, ConsoleHost& host);

    // The file the steps read.
    const std::string& Path() const { return path_; }
    // The name shown in messages: the qualified path, or "standard input".
    const std::string& Shown() const { return shown_; }
    bool FromStandardInput() const { return fromStandardInput_; }
    // The qualified path of the operand; "" for standard input.
    const std::string& Qualified() const { return qualified_; }

private:
    std::string path_;
    std::string shown_;
    std::string qualified_;
    bool fromStandardInput_ = false;
    std::optional<PrivateFile> copy_;
};

// Says why an operand that is a directory or a device is no source; true then.
bool RefusedAsSource(const std::string& operand, const struct stat& st, ConsoleHost& host);

// The last component of a path.
std::string LastComponent(const std::string& path);

} // namespace zarn::cli

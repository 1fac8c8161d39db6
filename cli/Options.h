#pragma once
// The command line: a command, its options and its operands.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace zarn::cli {

enum class Command { Encode, Decode, Info, Dump, Erase, Help, Version };

enum class PassphraseFrom { None, File, Descriptor, Terminal };

struct Options {
    Command command = Command::Help;
    bool compress = true;
    bool uuencode = false;
    bool header = true;  // the answer to the header question
    bool encrypt = false;  // method 3 in place of the scrambler
    std::string message;
    PassphraseFrom passphraseFrom = PassphraseFrom::None;
    std::string passphraseFile;
    int passphraseFd = -1;
    bool force = false;
    bool quiet = false;
    std::optional<std::size_t> lines;
    std::optional<std::string> output;           // -o: the DEST of a single SOURCE
    std::optional<std::string> targetDirectory;  // -t: the folder every SOURCE goes to
    unsigned threads = 0;  // 0: every online core
    bool sync = false;     // sync a new DEST even when it replaces nothing
    std::vector<std::string> operands;
};

struct ParsedArguments {
    Options options;
    std::string error;  // empty when the command line is usable
};

// Parses the arguments after the program name.
ParsedArguments ParseArguments(const std::vector<std::string>& args);

// The text of --help.
std::string UsageText();

} // namespace zarn::cli

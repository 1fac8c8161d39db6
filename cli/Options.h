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
    std::string message;
    PassphraseFrom passphraseFrom = PassphraseFrom::None;
    std::string passphraseFile;
    int passphraseFd = -1;
    bool force = false;
    bool quiet = false;
    std::optional<std::size_t> lines;
    unsigned threads = 0;  // 0: every online core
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

#pragma once
// The command line: a command, its options and its operands.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "codec/KeyText.h"

namespace zarn::cli {

enum class Command { Encode, Decode, Info, Dump, Erase, Keygen, Pubkey, Help, Version };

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

    // Public keys: -r KEY and -R FILE to encode to (method 4), -i FILE to
    // decode with, --no-passphrase for an unprotected identity (keygen).
    std::vector<std::string> recipients;
    std::vector<std::string> recipientsFiles;
    std::vector<std::string> identities;
    bool noPassphrase = false;
    std::vector<PublicKey> recipientKeys;  // -r and -R resolved (cli/Keys.h)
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

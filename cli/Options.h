#pragma once
// The command line: a command, its options and its operands.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "codec/KeyText.h"

namespace zarn::cli {

enum class Command { Encode, Decode, Test, Info, Dump, Erase, Keygen, Pubkey, Help, Version };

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
    bool quiet = false;    // nothing on standard error but failures
    bool verbose = false;  // a line on standard error for every source done
    bool remove = false;   // --rm: erase each source once its output is in place and checked
    bool json = false;     // info as one JSON object a line
    std::optional<std::size_t> lines;
    std::optional<std::string> output;           // -o: the output of the single source
    std::optional<std::string> outputDirectory;  // -t: the folder every output goes to
    unsigned threads = 0;  // 0: every online core
    bool sync = false;     // sync a new DEST even when it replaces nothing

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

// Parses the arguments after the program name. Without a SOURCE, encode and
// decode are filters of standard input unless `inputIsTerminal`.
ParsedArguments ParseArguments(const std::vector<std::string>& args, bool inputIsTerminal = true);

// One option of the command line, as --help, the manual page, the README and
// the completion describe it.
struct OptionRow {
    char shortName;         // 0 when there is none
    const char* longName;
    const char* value;      // the value's name, or nullptr when it takes none
    int flag;               // what getopt_long returns for it
    unsigned commands;      // the commands that accept it, one bit per Command
    int section;            // where --help lists it (OptionSection)
    const char* help;       // its --help text; '\n' continues on the next line
};

enum OptionSection { GeneralOptions, PassphraseOptions };

// Every option, in the order --help lists them.
const std::vector<OptionRow>& OptionTable();

// The text of --help.
std::string UsageText();

} // namespace zarn::cli

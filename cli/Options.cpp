#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <map>

namespace zarn::cli {
namespace {

enum class Flag {
    Compress, NoCompress, Uuencode, Header, NoHeader, Message, PassphraseFile, PassphraseFd,
    AskPassphrase, Force, Quiet, Lines, Threads, Help, Version
};

struct FlagSpec {
    Flag flag;
    bool takesValue;
};

const std::map<std::string, FlagSpec> longFlags = {
    {"compress", {Flag::Compress, false}},          {"no-compress", {Flag::NoCompress, false}},
    {"uuencode", {Flag::Uuencode, false}},          {"header", {Flag::Header, false}},
    {"no-header", {Flag::NoHeader, false}},         {"message", {Flag::Message, true}},
    {"passphrase-file", {Flag::PassphraseFile, true}}, {"passphrase-fd", {Flag::PassphraseFd, true}},
    {"ask-passphrase", {Flag::AskPassphrase, false}}, {"force", {Flag::Force, false}},
    {"quiet", {Flag::Quiet, false}},                {"lines", {Flag::Lines, true}},
    {"threads", {Flag::Threads, true}},
    {"help", {Flag::Help, false}},                  {"version", {Flag::Version, false}},
};

const std::map<char, FlagSpec> shortFlags = {
    {'c', {Flag::Compress, false}}, {'u', {Flag::Uuencode, false}}, {'m', {Flag::Message, true}},
    {'p', {Flag::AskPassphrase, false}}, {'f', {Flag::Force, false}}, {'q', {Flag::Quiet, false}},
    {'n', {Flag::Lines, true}}, {'T', {Flag::Threads, true}}, {'h', {Flag::Help, false}},
};

const std::map<std::string, Command> commands = {
    {"encode", Command::Encode}, {"decode", Command::Decode}, {"info", Command::Info},
    {"dump", Command::Dump},     {"erase", Command::Erase},
};

// The flags each command accepts; --help and --version go with every one.
bool Accepts(Command command, Flag flag)
{
    if (flag == Flag::Help || flag == Flag::Version)
        return true;
    switch (command) {
    case Command::Encode:
        return flag != Flag::Lines;
    case Command::Decode:
        return flag == Flag::PassphraseFile || flag == Flag::PassphraseFd || flag == Flag::AskPassphrase ||
               flag == Flag::Force || flag == Flag::Quiet || flag == Flag::Threads;
    case Command::Dump:
        return flag == Flag::Lines;
    case Command::Erase:
        return flag == Flag::Force;
    default:
        return false;
    }
}

std::optional<long long> Number(const std::string& text)
{
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

class Parser {
public:
    explicit Parser(Options& options) : o_(options) {}

    // Applies one flag; returns an error text or "".
    std::string Apply(Flag flag, const std::string& name, const std::string& value)
    {
        if (!Accepts(o_.command, flag))
            return "option '" + name + "' does not apply to this command";
        switch (flag) {
        case Flag::Compress: o_.compress = true; break;
        case Flag::NoCompress: o_.compress = false; break;
        case Flag::Uuencode: o_.uuencode = true; break;
        case Flag::Header: o_.header = true; break;
        case Flag::NoHeader: o_.header = false; break;
        case Flag::Message: o_.message = value; break;
        case Flag::Force: o_.force = true; break;
        case Flag::Quiet: o_.quiet = true; break;
        case Flag::Help: help_ = true; break;
        case Flag::Version: version_ = true; break;
        case Flag::Lines: {
            auto n = Number(value);
            if (!n)
                return "option '" + name + "' needs a number of lines, not '" + value + "'";
            o_.lines = static_cast<std::size_t>(*n);
            break;
        }
        case Flag::Threads: {
            auto n = Number(value);
            if (!n || *n < 1 || *n > 1024)
                return "option '" + name + "' needs a number of threads from 1 to 1024, not '" + value + "'";
            o_.threads = static_cast<unsigned>(*n);
            break;
        }
        case Flag::PassphraseFile:
        case Flag::PassphraseFd:
        case Flag::AskPassphrase: {
            if (o_.passphraseFrom != PassphraseFrom::None)
                return "give the passphrase one way only";
            if (flag == Flag::PassphraseFile) {
                o_.passphraseFrom = PassphraseFrom::File;
                o_.passphraseFile = value;
            } else if (flag == Flag::PassphraseFd) {
                auto fd = Number(value);
                if (!fd || *fd > 1 << 20)
                    return "option '" + name + "' needs a descriptor number, not '" + value + "'";
                o_.passphraseFrom = PassphraseFrom::Descriptor;
                o_.passphraseFd = static_cast<int>(*fd);
            } else {
                o_.passphraseFrom = PassphraseFrom::Terminal;
            }
            break;
        }
        }
        return {};
    }

    bool help_ = false;
    bool version_ = false;

private:
    Options& o_;
};

std::string CheckOperands(const Options& o)
{
    const std::size_t n = o.operands.size();
    switch (o.command) {
    case Command::Encode:
    case Command::Decode:
        if (n == 0)
            return "missing SOURCE";
        if (n > 2)
            return "too many operands: give SOURCE and at most one DEST";
        if (o.passphraseFrom == PassphraseFrom::Descriptor && o.passphraseFd == 0 && o.operands[0] == "-")
            return "standard input cannot carry both the source and the passphrase";
        return {};
    case Command::Info:
    case Command::Erase:
        if (n == 0)
            return "missing FILE";
        if (o.command == Command::Info && std::count(o.operands.begin(), o.operands.end(), "-") > 1)
            return "standard input can be read only once";
        if (o.command == Command::Erase && std::count(o.operands.begin(), o.operands.end(), "-") > 0)
            return "erase needs the name of a file, not '-'";
        return {};
    case Command::Dump:
        return n == 1 ? std::string() : "dump takes exactly one FILE";
    default:
        return {};
    }
}

} // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& args)
{
    ParsedArguments result;
    Options& o = result.options;
    if (args.empty()) {
        result.error = "missing command";
        return result;
    }
    std::size_t i = 0;
    if (args[0] == "--help" || args[0] == "-h") {
        o.command = Command::Help;
        return result;
    }
    if (args[0] == "--version") {
        o.command = Command::Version;
        return result;
    }
    auto command = commands.find(args[0]);
    if (command == commands.end()) {
        result.error = "unknown command '" + args[0] + "'";
        return result;
    }
    o.command = command->second;
    Parser parser(o);
    bool optionsEnd = false;
    for (i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnd || arg == "-" || arg.empty() || arg[0] != '-') {
            o.operands.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        std::string error;
        if (arg.rfind("--", 0) == 0) {
            std::string name = arg.substr(2);
            std::optional<std::string> value;
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name.resize(eq);
            }
            auto known = longFlags.find(name);
            if (known == longFlags.end()) {
                result.error = "unknown option '--" + name + "'";
                return result;
            }
            if (known->second.takesValue && !value) {
                if (i + 1 >= args.size()) {
                    result.error = "option '--" + name + "' needs a value";
                    return result;
                }
                value = args[++i];
            } else if (!known->second.takesValue && value) {
                result.error = "option '--" + name + "' takes no value";
                return result;
            }
            error = parser.Apply(known->second.flag, "--" + name, value.value_or(""));
        } else {
            // Bundled short flags; one that takes a value takes the rest or the next argument.
            for (std::size_t k = 1; k < arg.size() && error.empty(); ++k) {
                auto known = shortFlags.find(arg[k]);
                std::string name = std::string("-") + arg[k];
                if (known == shortFlags.end()) {
                    result.error = "unknown option '" + name + "'";
                    return result;
                }
                std::string value;
                if (known->second.takesValue) {
                    if (k + 1 < arg.size()) {
                        value = arg.substr(k + 1);
                    } else if (i + 1 < args.size()) {
                        value = args[++i];
                    } else {
                        result.error = "option '" + name + "' needs a value";
                        return result;
                    }
                    k = arg.size();
                }
                error = parser.Apply(known->second.flag, name, value);
            }
        }
        if (!error.empty()) {
            result.error = error;
            return result;
        }
    }
    if (parser.help_) {
        o.command = Command::Help;
        return result;
    }
    if (parser.version_) {
        o.command = Command::Version;
        return result;
    }
    result.error = CheckOperands(o);
    return result;
}

std::string UsageText()
{
    return "Usage:\n"
           "  zarn-cli encode [-c|--compress | --no-compress] [-u|--uuencode]\n"
           "                  [--header | --no-header] [-m MESSAGE] [PASSPHRASE] [-f] [-q]\n"
           "                  SOURCE [DEST]\n"
           "  zarn-cli decode [PASSPHRASE] [-f] [-q] SOURCE [DEST]\n"
           "  zarn-cli info SOURCE...\n"
           "  zarn-cli dump [-n LINES] FILE\n"
           "  zarn-cli erase [-f] FILE...\n"
           "  zarn-cli --help | --version\n"
           "\n"
           "Commands:\n"
           "  encode   compress, scramble, add a header and uuencode SOURCE into DEST\n"
           "           (default DEST: SOURCE with the extension .zrn)\n"
           "  decode   undo an encoding; a uuencoded plain file is uudecoded\n"
           "           (default DEST: the stored name, or the begin line's name,\n"
           "           in the current directory)\n"
           "  info     kind of file, methods, stored name, date, message, begin line\n"
           "  dump     hex dump, eight bytes a line\n"
           "  erase    overwrite with 0xFF bytes, then delete; asks first unless -f\n"
           "\n"
           "Options:\n"
           "  -c, --compress           compress (the default)\n"
           "      --no-compress        do not compress\n"
           "  -u, --uuencode           uuencode the result\n"
           "      --header             add a header to an otherwise plain result (default)\n"
           "      --no-header          leave an uncompressed, unscrambled result plain\n"
           "  -m, --message MESSAGE    store MESSAGE (up to 80 bytes) in the header\n"
           "  -f, --force              overwrite an existing DEST; erase without asking\n"
           "  -q, --quiet              no progress bars\n"
           "  -n, --lines LINES        dump at most LINES lines\n"
           "  -T, --threads N          encode or decode on N threads (default: every core)\n"
           "\n"
           "PASSPHRASE (scrambles on encode; never on the command line itself):\n"
           "      --passphrase-file FILE   the first line of FILE\n"
           "      --passphrase-fd N        the first line read from descriptor N\n"
           "  -p, --ask-passphrase         ask on the terminal without echo\n"
           "\n"
           "'-' as SOURCE reads standard input, as DEST writes standard output; with\n"
           "SOURCE '-' and no DEST the result goes to standard output.\n"
           "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";
}

} // namespace zarn::cli

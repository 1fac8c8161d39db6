#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <map>

namespace zarn::cli {
namespace {

// The value getopt_long returns for each option; the short ones are their letters.
enum Flag : int {
    Compress = 'c', Uuencode = 'u', Message = 'm', AskPassphrase = 'p', Force = 'f', Quiet = 'q',
    Lines = 'n', Help = 'h', Version = 'V', Output = 'o', TargetDirectory = 't', Encrypt = 'e',
    Threads = 'T',
    NoCompress = 256, Header, NoHeader, PassphraseFile, PassphraseFd, SyncAlways,
};

const char shortFlags[] = ":cum:pfqn:hVo:t:eT:";

const option longFlags[] = {
    {"compress", no_argument, nullptr, Compress},
    {"no-compress", no_argument, nullptr, NoCompress},
    {"uuencode", no_argument, nullptr, Uuencode},
    {"header", no_argument, nullptr, Header},
    {"no-header", no_argument, nullptr, NoHeader},
    {"message", required_argument, nullptr, Message},
    {"passphrase-file", required_argument, nullptr, PassphraseFile},
    {"passphrase-fd", required_argument, nullptr, PassphraseFd},
    {"ask-passphrase", no_argument, nullptr, AskPassphrase},
    {"force", no_argument, nullptr, Force},
    {"quiet", no_argument, nullptr, Quiet},
    {"lines", required_argument, nullptr, Lines},
    {"output", required_argument, nullptr, Output},
    {"target-directory", required_argument, nullptr, TargetDirectory},
    {"encrypt", no_argument, nullptr, Encrypt},
    {"threads", required_argument, nullptr, Threads},
    {"sync", no_argument, nullptr, SyncAlways},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

const std::map<std::string, Command> commands = {
    {"encode", Command::Encode}, {"decode", Command::Decode}, {"info", Command::Info},
    {"dump", Command::Dump},     {"erase", Command::Erase},
};

// The flags each command accepts; --help and --version go with every one.
bool Accepts(Command command, int flag)
{
    if (flag == Help || flag == Version)
        return true;
    const bool transfer = flag == PassphraseFile || flag == PassphraseFd || flag == AskPassphrase ||
                          flag == Force || flag == Quiet || flag == Output || flag == TargetDirectory ||
                          flag == SyncAlways;
    switch (command) {
    case Command::Encode:
        return flag != Lines;
    case Command::Decode:
        return transfer || flag == Threads;
    case Command::Dump:
        return flag == Lines;
    case Command::Erase:
        return flag == Force;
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

// The long options that `name` (without "--" and "=value") abbreviates, or
// names exactly.
std::vector<const option*> LongMatches(const std::string& name)
{
    std::vector<const option*> found;
    for (const option* o = longFlags; o->name; ++o) {
        if (name == o->name)
            return {o};
        if (std::string_view(o->name).starts_with(name))
            found.push_back(o);
    }
    return found;
}

// Why getopt_long refused the long option `arg` ("--name" or "--name=value").
std::string LongOptionError(const std::string& arg)
{
    std::string name = arg.substr(2);
    const bool hasValue = name.find('=') != std::string::npos;
    name.resize(std::min(name.size(), name.find('=')));
    const auto found = LongMatches(name);
    if (found.empty())
        return "unknown option '--" + name + "'";
    if (found.size() > 1) {
        std::string error = "option '--" + name + "' is ambiguous; possibilities:";
        for (const option* o : found)
            error += std::string(" '--") + o->name + "'";
        return error;
    }
    const std::string full = std::string("--") + found[0]->name;
    return hasValue ? "option '" + full + "' takes no value" : "option '" + full + "' needs a value";
}

// The name an option was given by, for messages: "-x" or the long name in full.
std::string FlagName(int flag, int longIndex)
{
    if (longIndex >= 0)
        return std::string("--") + longFlags[longIndex].name;
    return std::string("-") + static_cast<char>(flag);
}

class Parser {
public:
    explicit Parser(Options& options) : o_(options) {}

    // Applies one flag; returns an error text or "".
    std::string Apply(int flag, const std::string& name, const std::string& value)
    {
        if (!Accepts(o_.command, flag))
            return "option '" + name + "' does not apply to this command";
        switch (flag) {
        case Compress: o_.compress = true; break;
        case NoCompress: o_.compress = false; break;
        case Uuencode: o_.uuencode = true; break;
        case Header: o_.header = true; break;
        case NoHeader: o_.header = false; break;
        case Message: o_.message = value; break;
        case Force: o_.force = true; break;
        case Quiet: o_.quiet = true; break;
        case SyncAlways: o_.sync = true; break;
        case Encrypt: o_.encrypt = true; break;
        case Help: help_ = true; break;
        case Version: version_ = true; break;
        case Output:
            if (o_.output)
                return "give DEST once only";
            o_.output = value;
            break;
        case TargetDirectory:
            if (o_.targetDirectory)
                return "give the target directory once only";
            o_.targetDirectory = value;
            break;
        case Lines: {
            auto n = Number(value);
            if (!n)
                return "option '" + name + "' needs a number of lines, not '" + value + "'";
            o_.lines = static_cast<std::size_t>(*n);
            break;
        }
        case Threads: {
            auto n = Number(value);
            if (!n || *n < 1 || *n > 1024)
                return "option '" + name + "' needs a number of threads from 1 to 1024, not '" + value + "'";
            o_.threads = static_cast<unsigned>(*n);
            break;
        }
        case PassphraseFile:
        case PassphraseFd:
        case AskPassphrase: {
            if (o_.passphraseFrom != PassphraseFrom::None)
                return "give the passphrase one way only";
            if (flag == PassphraseFile) {
                o_.passphraseFrom = PassphraseFrom::File;
                o_.passphraseFile = value;
            } else if (flag == PassphraseFd) {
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
        default:
            return "unknown option '" + name + "'";
        }
        return {};
    }

    bool help_ = false;
    bool version_ = false;

private:
    Options& o_;
};

// -o names the DEST of a single SOURCE; it becomes the second operand.
std::string FoldOutput(Options& o)
{
    if (!o.output)
        return {};
    if (o.targetDirectory)
        return "give either -o or -t, not both";
    if (o.operands.size() != 1)
        return o.operands.empty() ? "missing SOURCE" : "-o takes a single SOURCE and no DEST operand";
    o.operands.push_back(*o.output);
    return {};
}

std::string CheckOperands(const Options& o)
{
    const std::size_t n = o.operands.size();
    const auto standardInputs = std::count(o.operands.begin(), o.operands.end(), "-");
    switch (o.command) {
    case Command::Encode:
    case Command::Decode: {
        if (n == 0)
            return "missing SOURCE";
        if (o.targetDirectory && o.targetDirectory->empty())
            return "the target directory needs a name";
        // The sources: every operand with -t, all but the last folder of three or more.
        const auto sources = o.targetDirectory ? n : n > 2 ? n - 1 : 1;
        const auto sourceInputs = std::count(o.operands.begin(), o.operands.begin() + sources, "-");
        if (sourceInputs > 1)
            return "standard input can be read only once";
        if (o.passphraseFrom == PassphraseFrom::Descriptor && o.passphraseFd == 0 && sourceInputs > 0)
            return "standard input cannot carry both the source and the passphrase";
        if (o.encrypt && o.passphraseFrom == PassphraseFrom::None)
            return "option '-e' needs a passphrase: give it with --passphrase-file, --passphrase-fd or -p";
        return {};
    }
    case Command::Info:
    case Command::Erase:
        if (n == 0)
            return "missing FILE";
        if (o.command == Command::Info && standardInputs > 1)
            return "standard input can be read only once";
        if (o.command == Command::Erase && standardInputs > 0)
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
    if (args[0] == "--help" || args[0] == "-h") {
        o.command = Command::Help;
        return result;
    }
    if (args[0] == "--version" || args[0] == "-V") {
        o.command = Command::Version;
        return result;
    }
    auto command = commands.find(args[0]);
    if (command == commands.end()) {
        result.error = "unknown command '" + args[0] + "'";
        return result;
    }
    o.command = command->second;

    // getopt_long permutes its vector: it works on copies, behind a program name.
    std::vector<std::string> words(args);
    words[0] = "zarn-cli";
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Parser parser(o);
    ::opterr = 0;
    ::optind = 0;  // a fresh scan, also after an earlier parse
    for (;;) {
        int longIndex = -1;
        const int flag = ::getopt_long(argc, argv.data(), shortFlags, longFlags, &longIndex);
        if (flag == -1)
            break;
        const int at = std::min(::optind, argc) - 1;
        const std::string arg = at > 0 ? argv[at] : "";
        std::string error;
        if (flag == '?' || flag == ':') {
            if (arg.starts_with("--"))
                error = LongOptionError(arg);
            else if (flag == ':')
                error = std::string("option '-") + static_cast<char>(::optopt) + "' needs a value";
            else
                error = std::string("unknown option '-") + static_cast<char>(::optopt) + "'";
        } else {
            error = parser.Apply(flag, FlagName(flag, longIndex), ::optarg ? ::optarg : "");
        }
        if (!error.empty()) {
            result.error = error;
            return result;
        }
    }
    for (int i = ::optind; i < argc; ++i)
        o.operands.emplace_back(argv[i]);
    if (parser.help_) {
        o.command = Command::Help;
        return result;
    }
    if (parser.version_) {
        o.command = Command::Version;
        return result;
    }
    result.error = FoldOutput(o);
    if (result.error.empty())
        result.error = CheckOperands(o);
    return result;
}

std::string UsageText()
{
    return "Usage:\n"
           "  zarn-cli encode [-c|--compress | --no-compress] [-u|--uuencode]\n"
           "                  [--header | --no-header] [-m MESSAGE] [PASSPHRASE [-e]] [-T N] [-f] [-q]\n"
           "                  SOURCE [DEST]   or   SOURCE... DIRECTORY   or   -t DIRECTORY SOURCE...\n"
           "  zarn-cli decode [PASSPHRASE] [-T N] [-f] [-q]\n"
           "                  SOURCE [DEST]   or   SOURCE... DIRECTORY   or   -t DIRECTORY SOURCE...\n"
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
           "  -e, --encrypt            encrypt with the passphrase instead of scrambling\n"
           "  -o, --output DEST        write the single SOURCE to DEST\n"
           "  -t, --target-directory DIRECTORY\n"
           "                           write every SOURCE into DIRECTORY under its default name\n"
           "  -f, --force              overwrite an existing DEST; write encoded data to a\n"
           "                           terminal; erase without asking\n"
           "  -q, --quiet              no progress line\n"
           "  -n, --lines LINES        dump at most LINES lines\n"
           "  -T, --threads N          encode or decode on N threads (default: every core)\n"
           "      --sync               put DEST on storage before ending, even when it\n"
           "                           replaces no file (a replaced DEST always is)\n"
           "  -h, --help               this text\n"
           "  -V, --version            the version\n"
           "Long options may be abbreviated where that is unambiguous.\n"
           "\n"
           "PASSPHRASE (scrambles on encode, encrypts with -e; never on the command line):\n"
           "      --passphrase-file FILE   the first line of FILE\n"
           "      --passphrase-fd N        the first line read from descriptor N\n"
           "  -p, --ask-passphrase         ask on the terminal without echo\n"
           "\n"
           "Scrambling is not encryption: anyone can undo it in seconds.\n"
           "-e encrypts (Argon2id, XChaCha20-Poly1305), passphrases of 1 to 1024 bytes.\n"
           "\n"
           "'-' as SOURCE reads standard input, as DEST writes standard output; with\n"
           "SOURCE '-' and no DEST the result goes to standard output.\n"
           "Exit status: 0 success, 1 the operation failed, 2 usage error.\n";
}

} // namespace zarn::cli

/*
 * Turns the words after the program name into an Options value or one error text, and builds the
 * --help text from the same table of options. FlagTables translates optionTable for getopt_long.
 * ParseArguments settles the command first, because Parser::Apply asks Accepts whether that
 * command takes each flag. Apply judges options one at a time; CheckOperands then judges the
 * finished set together with the operands, so its rules do not depend on the order of typing.
 * Error texts travel up as return values, empty meaning none, and the first one ends the parse.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <getopt.h>
#include <map>

#include "cli/Texts.h"
#include "platform/Translation.h"

namespace zarn::cli {
namespace {

// The value getopt_long returns for each option; the short ones are their letters.
enum Flag : int {
    Compress = 'c', Uuencode = 'u', Message = 'm', AskPassphrase = 'p', Force = 'f', Quiet = 'q',
    Lines = 'n', Help = 'h', Version = 'V', Output = 'o', OutputDirectory = 't', Encrypt = 'e',
    Threads = 'T', Verbose = 'v', Keep = 'k', Recipient = 'r', RecipientsFile = 'R', Identity = 'i',
    // Options without a letter start at 256, above every character, so they clash neither with a
    // short option nor with the ':' and '?' that getopt_long returns for a refusal. Header is 257,
    // NoHeader 258 and so on.
    NoCompress = 256, Header, NoHeader, PassphraseFile, PassphraseFd, Remove, Json, NoPassphrase, SyncAlways,
};

// Each command owns the bit at its position in the enum: Encode is 0 and gives 1, Decode is 1 and
// gives 2, Keygen is 6 and gives 64. Accepts tests the same bit, so the enum may be reordered but
// not grow past the width of unsigned int.
constexpr unsigned Bit(Command command) { return 1u << static_cast<unsigned>(command); }
// These masks keep the table rows short: E | D | K is 1 | 2 | 64 = 67, the commands that take -o.
constexpr unsigned E = Bit(Command::Encode);
constexpr unsigned D = Bit(Command::Decode);
constexpr unsigned T = Bit(Command::Test);
constexpr unsigned I = Bit(Command::Info);
constexpr unsigned K = Bit(Command::Keygen);
constexpr unsigned P = Bit(Command::Pubkey);
// With every bit set, a command added later accepts these options without a change here.
constexpr unsigned All = ~0u;

// A row feeds the getopt_long tables, the check in Accepts and the --help listing. A new option
// needs a row here, a Flag value and a case in Parser::Apply; without the case it is listed in the
// help but refused as unknown. UsageText translates the help texts when it is called, not while
// this table is built at program start.
const std::vector<OptionRow> optionTable = {
    {'c', "compress", nullptr, Compress, E, GeneralOptions, N_("compress (the default)")},
    {0, "no-compress", nullptr, NoCompress, E, GeneralOptions, N_("do not compress")},
    {'u', "uuencode", nullptr, Uuencode, E, GeneralOptions, N_("uuencode the result")},
    {0, "header", nullptr, Header, E, GeneralOptions, N_("add a header to a plain result (the default)")},
    {0, "no-header", nullptr, NoHeader, E, GeneralOptions, N_("leave an uncompressed, unscrambled result plain")},
    {'m', "message", "MESSAGE", Message, E, GeneralOptions, N_("store MESSAGE (up to 80 bytes) in the header")},
    {'e', "encrypt", nullptr, Encrypt, E, GeneralOptions, N_("encrypt with the passphrase, not scramble")},
    {'o', "output", "FILE", Output, E | D | K, GeneralOptions,
     N_("write the single SOURCE's output (keygen: the\nidentity) to FILE ('-': standard output)")},
    {'t', "output-dir", "DIR", OutputDirectory, E | D, GeneralOptions,
     N_("write every output into DIR, default names")},
    {'f', "force", nullptr, Force, E | D | K | Bit(Command::Erase), GeneralOptions,
     N_("overwrite an existing output; write encoded\ndata to a terminal; erase without asking")},
    {0, "rm", nullptr, Remove, E | D, GeneralOptions,
     N_("erase each SOURCE once its output is in place\nand read back")},
    {'k', "keep", nullptr, Keep, E | D, GeneralOptions, N_("keep every SOURCE (the default)")},
    {0, "sync", nullptr, SyncAlways, E | D, GeneralOptions,
     N_("put the output on storage before ending, even\nwhen it replaces no file")},
    {'q', "quiet", nullptr, Quiet, All, GeneralOptions, N_("nothing on standard error but failures")},
    {'v', "verbose", nullptr, Verbose, E | D | T, GeneralOptions,
     N_("a line on standard error for every SOURCE done")},
    {'T', "threads", "N", Threads, E | D | T, GeneralOptions, N_("run on N threads (default: the free cores)")},
    {0, "json", nullptr, Json, Bit(Command::Info), GeneralOptions, N_("info as one JSON object per FILE")},
    {'n', "lines", "LINES", Lines, Bit(Command::Dump), GeneralOptions, N_("dump at most LINES lines")},
    {'r', "recipient", "KEY", Recipient, E, GeneralOptions,
     N_("encrypt to the public key KEY (zarn1... or\n\"ssh-ed25519 AAAA...\"); repeatable")},
    {'R', "recipients-file", "FILE", RecipientsFile, E, GeneralOptions,
     N_("encrypt to every key in FILE (also .pub and\nauthorized_keys files; '-': standard input)")},
    {'i', "identity", "FILE", Identity, D | T | I, GeneralOptions,
     N_("decode with the identity in FILE (also\n~/.ssh/id_ed25519; '-': standard input;\ndefault: yours); repeatable")},
    {0, "no-passphrase", nullptr, NoPassphrase, K, GeneralOptions,
     N_("keygen: leave the identity unprotected\n(mode 0600)")},
    {'h', "help", nullptr, Help, All, GeneralOptions, N_("this text")},
    {'V', "version", nullptr, Version, All, GeneralOptions, N_("the version")},
    {0, "passphrase-file", "FILE", PassphraseFile, E | D | T | I | K | P, PassphraseOptions, N_("the first line of FILE")},
    {0, "passphrase-fd", "N", PassphraseFd, E | D | T | I | K | P, PassphraseOptions, N_("the first line read from descriptor N")},
    {'p', "ask-passphrase", nullptr, AskPassphrase, E | D | T | I | K | P, PassphraseOptions,
     N_("ask on the terminal without echo (twice when\nencoding)")},
};

// The getopt_long tables, made from optionTable.
struct FlagTables {
    // The leading colon makes getopt_long return ':' for a missing value and '?' for other
    // refusals; without it both would be '?'.
    std::string shortFlags = ":";
    std::vector<option> longFlags;
    FlagTables()
    {
        // Rows are taken in table order, so an index into longFlags is also the index of the row
        // in optionTable.
        for (const OptionRow& row : optionTable) {
            if (row.shortName) {
                shortFlags += row.shortName;
                // A colon behind a letter says that the option takes a value: the rows for -c, -u
                // and -m add up to "cum:".
                if (row.value)
                    shortFlags += ':';
            }
            // The null third member tells getopt_long to return row.flag itself rather than store
            // it somewhere and return 0.
            longFlags.push_back({row.longName, row.value ? required_argument : no_argument, nullptr, row.flag});
        }
        // An entry of zeros ends the array, for getopt_long as well as for the loop in
        // LongMatches, which stops at the null name.
        longFlags.push_back({nullptr, 0, nullptr, 0});
    }
};

// Built on the first call, when optionTable has been filled; as a plain global it would depend on
// the order of definitions. The pointers into both tables stay valid until the program ends.
const FlagTables& Tables()
{
    static const FlagTables tables;
    return tables;
}

// Command names must match in full; only long options may be shortened. Help and Version have no
// entry because ParseArguments recognises them by their option spellings.
const std::map<std::string, Command> commands = {
    {"encode", Command::Encode}, {"decode", Command::Decode}, {"test", Command::Test},
    {"info", Command::Info},     {"dump", Command::Dump},     {"erase", Command::Erase},
    {"keygen", Command::Keygen}, {"pubkey", Command::Pubkey},
};

// Whether `command` accepts `flag`, by the table.
bool Accepts(Command command, int flag)
{
    // The first row with the flag decides, so a flag must not be split over two rows with
    // different commands.
    for (const OptionRow& row : optionTable)
        if (row.flag == flag)
            return (row.commands & Bit(command)) != 0;
    // A flag without a row is accepted by no command.
    return false;
}

// Reads a whole number from 0 up, in decimal digits alone. "12" gives 12; "", "12x", " 12", "+12"
// and "-1" give no value, and neither does a number too large for long long.
std::optional<long long> Number(const std::string& text)
{
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character it cannot use, so `end` has to be compared
    // with the end of the text: for "12x" it points at the x.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

// The long options that `name` (without "--" and "=value") abbreviates, or
// names exactly.
std::vector<const option*> LongMatches(const std::string& name)
{
    // Follows the rule getopt_long uses itself, so that the error text agrees with the refusal.
    // "no-" finds no-compress, no-header and no-passphrase.
    std::vector<const option*> found;
    for (const option* o = Tables().longFlags.data(); o->name; ++o) {
        // An exact name wins over longer ones: "output" means --output although --output-dir
        // begins the same way. Candidates found before it are dropped.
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
    // The two dashes are cut off unchecked, so the caller must pass a word that begins with them.
    std::string name = arg.substr(2);
    const bool hasValue = name.find('=') != std::string::npos;
    // Without a '=' find gives npos, the largest size_t, and min keeps the whole name.
    // "message=hi" is cut to "message".
    name.resize(std::min(name.size(), name.find('=')));
    const auto found = LongMatches(name);
    if (found.empty())
        return Tr("unknown option '--%s'", {name});
    if (found.size() > 1) {
        std::string error = Tr("option '--%s' is ambiguous; possibilities:", {name});
        for (const option* o : found)
            error += std::string(" '--") + o->name + "'";
        return error;
    }
    // One match means that the name itself was understood, which leaves the value as the reason
    // for the refusal. "--json=1" has one too many; "--mess" at the end of the line lacks one and
    // is reported as --message.
    const std::string full = std::string("--") + found[0]->name;
    return hasValue ? Tr("option '%s' takes no value", {full}) : Tr("option '%s' needs a value", {full});
}

// The name an option was given by, for messages: "-x" or the long name in full.
std::string FlagName(int flag, int longIndex)
{
    // longIndex is an index into longFlags, or -1 for a short option. The full name is shown even
    // when the user abbreviated it.
    if (longIndex >= 0)
        return std::string("--") + Tables().longFlags[static_cast<std::size_t>(longIndex)].name;
    // Flags from 256 up exist only as long options and come with an index, so what arrives here is
    // a letter and the cast loses nothing.
    return std::string("-") + static_cast<char>(flag);
}

// Writes into the caller's Options by reference, so that object must outlive the parser, and its
// command must be set before the first Apply.
class Parser {
public:
    explicit Parser(Options& options) : o_(options) {}

    // Applies one flag; returns an error text or "".
    std::string Apply(int flag, const std::string& name, const std::string& value)
    {
        // Checked before anything is stored, so an option of another command changes nothing. It
        // also lets CheckOperands leave out combinations that cannot arise, such as -r with info.
        if (!Accepts(o_.command, flag))
            return Tr("option '%s' does not apply to this command", {name});
        switch (flag) {
        // Paired switches write the same field, so the last one given wins: --no-compress -c
        // compresses. The same goes for --header with --no-header and for --rm with -k.
        case Compress: o_.compress = true; break;
        case NoCompress: o_.compress = false; break;
        case Uuencode: o_.uuencode = true; break;
        case Header: o_.header = true; break;
        case NoHeader: o_.header = false; break;
        case Message: o_.message = value; break;
        case Force: o_.force = true; break;
        // -q and -v clear each other, so both are never set together; after -q -v the command is
        // verbose.
        case Quiet: o_.quiet = true; o_.verbose = false; break;
        case Verbose: o_.verbose = true; o_.quiet = false; break;
        case Remove: o_.remove = true; break;
        case Keep: o_.remove = false; break;
        case Json: o_.json = true; break;
        case SyncAlways: o_.sync = true; break;
        case Encrypt: o_.encrypt = true; break;
        // Repeatable options collect their values in the order given, and duplicates are kept.
        case Recipient: o_.recipients.push_back(value); break;
        case RecipientsFile: o_.recipientsFiles.push_back(value); break;
        case Identity: o_.identities.push_back(value); break;
        case NoPassphrase: o_.noPassphrase = true; break;
        // Only noted here, so scanning goes on and a bad option after --help is still reported.
        case Help: help_ = true; break;
        case Version: version_ = true; break;
        case Output:
            // A second -o is an error, not a replacement, since the first name would otherwise be
            // dropped without a word. The optional tells "not given" from an empty name.
            if (o_.output)
                return Tr("give -o once only");
            o_.output = value;
            break;
        case OutputDirectory:
            if (o_.outputDirectory)
                return Tr("give the output directory once only");
            o_.outputDirectory = value;
            break;
        case Lines: {
            auto n = Number(value);
            // Zero passes, so -n 0 is a valid limit and differs from no limit, which leaves
            // o_.lines empty.
            if (!n)
                return Tr("option '%s' needs a number of lines, not '%s'", {name, value});
            o_.lines = static_cast<std::size_t>(*n);
            break;
        }
        case Threads: {
            auto n = Number(value);
            // Zero is refused because Options::threads uses it for "not given". The upper bound
            // also makes the cast to unsigned lossless.
            if (!n || *n < 1 || *n > 1024)
                return Tr("option '%s' needs a number of threads from 1 to 1024, not '%s'", {name, value});
            o_.threads = static_cast<unsigned>(*n);
            break;
        }
        case PassphraseFile:
        case PassphraseFd:
        case AskPassphrase: {
            // The three options share one field, so any second one is refused, even the same
            // option with the same value.
            if (o_.passphraseFrom != PassphraseFrom::None)
                return Tr("give the passphrase one way only");
            if (flag == PassphraseFile) {
                o_.passphraseFrom = PassphraseFrom::File;
                o_.passphraseFile = value;
            } else if (flag == PassphraseFd) {
                auto fd = Number(value);
                // The shift binds tighter than the comparison, so the bound is 1048576, which
                // keeps the cast to int in range. Whether the descriptor is open is not checked
                // here.
                if (!fd || *fd > 1 << 20)
                    return Tr("option '%s' needs a descriptor number, not '%s'", {name, value});
                o_.passphraseFrom = PassphraseFrom::Descriptor;
                o_.passphraseFd = static_cast<int>(*fd);
            } else {
                o_.passphraseFrom = PassphraseFrom::Terminal;
            }
            break;
        }
        default:
            return Tr("unknown option '%s'", {name});
        }
        return {};
    }

    bool help_ = false;
    bool version_ = false;

private:
    Options& o_;
};

// Recipients replace the passphrase; a recipients file on standard input
// leaves it to no source.
std::string CheckKeyOptions(const Options& o, bool sourceFromStandardInput)
{
    // Only encode accepts -r and -R, so for decode, test and info this is false and just the rules
    // on standard input remain.
    const bool recipients = !o.recipients.empty() || !o.recipientsFiles.empty();
    if (recipients && o.encrypt)
        return Tr("recipients (-r, -R) encrypt by themselves: they need no -e");
    if (recipients && o.passphraseFrom != PassphraseFrom::None)
        return Tr("recipients (-r, -R) take the place of a passphrase: give one or the other");
    // Each "-" is one reader of standard input. "-R - -i key" would count 1 and "-i - -i -" counts
    // 2, which is refused, because the first reader leaves nothing for the second.
    const auto stdinFiles = std::count(o.recipientsFiles.begin(), o.recipientsFiles.end(), "-") +
                            std::count(o.identities.begin(), o.identities.end(), "-");
    if (stdinFiles > 1 || (stdinFiles > 0 && sourceFromStandardInput))
        return Tr("standard input can be read only once");
    // Descriptor 0 is standard input under another name, so --passphrase-fd 0 competes with a key
    // file given as "-".
    if (stdinFiles > 0 && o.passphraseFrom == PassphraseFrom::Descriptor && o.passphraseFd == 0)
        return Tr("standard input cannot carry both a key and the passphrase");
    return {};
}

// Runs after the whole line has been scanned and after the implied "-" has been added. It returns
// the first broken rule; the order matters where a later check builds on an earlier one.
std::string CheckOperands(const Options& o)
{
    const std::size_t n = o.operands.size();
    const auto standardInputs = std::count(o.operands.begin(), o.operands.end(), "-");
    switch (o.command) {
    case Command::Encode:
    case Command::Decode:
    case Command::Test: {
        if (n == 0)
            return o.command == Command::Test ? Tr("missing FILE") : Tr("missing SOURCE");
        // Test refuses -o and -t in Apply, so the checks on outputs simply pass for it.
        if (o.output && o.outputDirectory)
            return Tr("give either -o or -t, not both");
        // Several sources written to one name would overwrite each other.
        if (o.output && n != 1)
            return Tr("-o names the output of a single SOURCE; -t DIR puts every output in DIR");
        if (o.outputDirectory && o.outputDirectory->empty())
            return Tr("the output directory needs a name");
        if (standardInputs > 1)
            return Tr("standard input can be read only once");
        if (o.passphraseFrom == PassphraseFrom::Descriptor && o.passphraseFd == 0 && standardInputs > 0)
            return Tr("standard input cannot carry both the source and the passphrase");
        if (const std::string error = CheckKeyOptions(o, standardInputs > 0); !error.empty())
            return error;
        // Stands behind CheckKeyOptions, which has already refused -e together with recipients;
        // otherwise "-e -r KEY" would be told to add a passphrase.
        if (o.encrypt && o.passphraseFrom == PassphraseFrom::None)
            return Tr("option '-e' needs a passphrase: give it with --passphrase-file, --passphrase-fd or -p");
        if (o.remove && standardInputs > 0)
            return Tr("--rm erases source files; standard input is none");
        // An output that was not given compares unequal to "-", so this catches only an explicit
        // -o -. Data sent to standard output cannot be read back.
        if (o.remove && o.output == "-")
            return Tr("--rm reads the output back before it erases: give -o a file, not '-'");
        return {};
    }
    case Command::Keygen:
        if (n > 0)
            return Tr("keygen takes no operand; -o names the identity's file");
        if (o.noPassphrase && o.passphraseFrom != PassphraseFrom::None)
            return Tr("give either --no-passphrase or a passphrase, not both");
        return {};
    case Command::Pubkey:
        if (n > 1)
            return Tr("pubkey takes at most one IDENTITY");
        // With no operand nothing reads a key from standard input, so --passphrase-fd 0 is then
        // allowed.
        if (n == 1 && o.operands[0] == "-" && o.passphraseFrom == PassphraseFrom::Descriptor && o.passphraseFd == 0)
            return Tr("standard input cannot carry both a key and the passphrase");
        return {};
    case Command::Info:
    case Command::Erase:
        if (n == 0)
            return Tr("missing FILE");
        if (o.command == Command::Info && standardInputs > 1)
            return Tr("standard input can be read only once");
        // Info takes identities, so an -i - beside a FILE of "-" must be caught here too.
        if (o.command == Command::Info)
            return CheckKeyOptions(o, standardInputs > 0);
        // Erasing works on a named file, and standard input offers no name to overwrite and
        // delete.
        if (o.command == Command::Erase && standardInputs > 0)
            return Tr("erase needs the name of a file, not '-'");
        return {};
    case Command::Dump:
        return n == 1 ? std::string() : Tr("dump takes exactly one FILE");
    default:
        return {};
    }
}

} // namespace

// The command has to come first: "-f encode" ends as unknown command '-f'. Callers must look at
// `error` before using the options, which may be half filled when it is set.
ParsedArguments ParseArguments(const std::vector<std::string>& args, bool inputIsTerminal)
{
    ParsedArguments result;
    Options& o = result.options;
    if (args.empty()) {
        result.error = Tr("missing command");
        return result;
    }
    // Help or version in first place ends the parse at once, and whatever follows is ignored, even
    // a mistake.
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
        result.error = Tr("unknown command '%s'", {args[0]});
        return result;
    }
    // Must be set before the scan, since Apply checks every option against it.
    o.command = command->second;

    // getopt_long permutes its vector: it works on copies, behind a program name.
    std::vector<std::string> words(args);
    // getopt_long skips element 0, so the slot of the command serves as the program name and no
    // index shifts.
    words[0] = "zarn-cli";
    // The pointers lead into the strings of `words`, which must not be resized or changed from
    // here on. Permuting moves the pointers, not the strings.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());

    Parser parser(o);
    ::opterr = 0;
    ::optind = 0;  // a fresh scan, also after an earlier parse
    for (;;) {
        // Reset for every option, because getopt_long writes the index for long options only; a
        // value left from the last round would give a short option the wrong name.
        int longIndex = -1;
        const int flag = ::getopt_long(argc, argv.data(), Tables().shortFlags.c_str(), Tables().longFlags.data(),
                                       &longIndex);
        if (flag == -1)
            break;
        const int at = std::min(::optind, argc) - 1;
        const std::string arg = at > 0 ? argv[at] : "";
        std::string error;
        if (flag == '?' || flag == ':') {
            if (arg.starts_with("--"))
                error = LongOptionError(arg);
            else if (flag == ':')
                error = Tr("option '-%s' needs a value", {std::string(1, static_cast<char>(::optopt))});
            else
                error = Tr("unknown option '-%s'", {std::string(1, static_cast<char>(::optopt))});
        } else {
            // optarg is null for an option without a value, and a std::string must not be made
            // from null.
            error = parser.Apply(flag, FlagName(flag, longIndex), ::optarg ? ::optarg : "");
        }
        if (!error.empty()) {
            result.error = error;
            return result;
        }
    }
    // After the scan the permuted operands stand together from optind on, in the order typed, so
    // "encode a -f b" gives a and b. Words behind "--" are among them even when they begin with a
    // dash.
    for (int i = ::optind; i < argc; ++i)
        o.operands.emplace_back(argv[i]);
    // Help and version return before CheckOperands, so "encode --help" does not complain about a
    // missing SOURCE. Help wins when both are given.
    if (parser.help_) {
        o.command = Command::Help;
        return result;
    }
    if (parser.version_) {
        o.command = Command::Version;
        return result;
    }
    // As gzip does: no SOURCE and a pipe or a file as input make a filter.
    if (o.operands.empty() && !inputIsTerminal && (o.command == Command::Encode || o.command == Command::Decode))
        o.operands.emplace_back("-");
    // The "-" added above is judged like a typed one, so --rm with piped input and no SOURCE is
    // refused.
    result.error = CheckOperands(o);
    return result;
}

// Hands out the table the parser itself uses, so descriptions made from it cannot drift from what
// is accepted. It must not be called from another file's static initialiser, which may run before
// the table is filled.
const std::vector<OptionRow>& OptionTable() { return optionTable; }

std::string UsageText()
{
    std::string text = platform::Translate(
        "Usage:\n"
        "  zarn-cli encode [OPTIONS] [PASSPHRASE [-e] | -r KEY... | -R FILE...] [SOURCE...]\n"
        "  zarn-cli decode [OPTIONS] [PASSPHRASE] [-i IDENTITY]... [SOURCE...]\n"
        "  zarn-cli test [PASSPHRASE] [-i IDENTITY]... [-T N] [-q | -v] FILE...\n"
        "  zarn-cli info [--json] [PASSPHRASE] [-i IDENTITY]... FILE...\n"
        "  zarn-cli dump [-n LINES] FILE\n"
        "  zarn-cli erase [-f] FILE...\n"
        "  zarn-cli keygen [-o FILE] [-f] [PASSPHRASE | --no-passphrase]\n"
        "  zarn-cli pubkey [PASSPHRASE] [IDENTITY]\n"
        "  zarn-cli --help | --version\n"
        "encode and decode take [-o FILE | -t DIR] [-f] [--rm | -k] [-q | -v] [-T N];\n"
        "every command takes -q. Without SOURCE, encode and decode read standard\n"
        "input and write standard output, unless standard input is a terminal.\n"
        "\n"
        "Commands:\n"
        "  encode   compress, scramble, add a header and uuencode each SOURCE\n"
        "           (default output: SOURCE with the extension .zrn)\n"
        "  decode   undo an encoding; a uuencoded plain file is uudecoded\n"
        "           (default output: the stored name, or the begin line's name,\n"
        "           in the current directory)\n"
        "  test     decode each FILE without writing anything and check it\n"
        "  info     kind of file, methods, stored name, date, message, sizes\n"
        "  dump     hex dump, eight bytes a line\n"
        "  erase    overwrite with 0xFF bytes, then delete; asks first unless -f\n"
        "  keygen   make your identity (a key pair) and print its public key\n"
        "           (default FILE: $XDG_CONFIG_HOME/zarn/identity.zrn; '-': standard\n"
        "           output, the public key then on standard error)\n"
        "  pubkey   print the public key of IDENTITY (default: yours; '-': standard\n"
        "           input)\n");
    // Indexed by OptionSection, so the order must be that of the enum. A new section needs a
    // heading here and a place in the loop below, or its options are not listed.
    const char* headings[] = {
        N_("\nOptions:\n"),
        N_("\nPASSPHRASE (scrambles on encode, encrypts with -e; never on the command line):\n"),
    };
    for (int section : {GeneralOptions, PassphraseOptions}) {
        text += platform::Translate(headings[section]);
        for (const OptionRow& row : optionTable) {
            if (row.section != section)
                continue;
            // Both forms are eight characters wide, so long names line up whether or not there is
            // a letter.
            std::string names = row.shortName ? std::string("  -") + row.shortName + ", --" : "      --";
            names += row.longName;
            if (row.value)
                names += std::string(" ") + row.value;
            const std::size_t column = 31;
            // Leaves at least two spaces before the help text. "  -c, --compress" has 16
            // characters and gets 15 spaces; names of 30 or more would put the help on a line of
            // its own, indented by 31.
            names += names.size() + 2 <= column ? std::string(column - names.size(), ' ')
                                                : "\n" + std::string(column, ' ');
            std::string help = platform::Translate(row.help);
            // Indents every continuation line to the help column. For a newline at 10 the spaces
            // go in at 11 and the search resumes at 42, the first character of the next line, so
            // inserted text is not searched again.
            for (std::size_t at = 0; (at = help.find('\n', at)) != std::string::npos; at += column + 1)
                help.insert(at + 1, column, ' ');
            text += names + help + "\n";
        }
    }
    text += platform::Translate(
            "\n"
            "Long options may be abbreviated where that is unambiguous.\n"
            "\n"
            "Scrambling is not encryption: anyone can undo it in seconds.\n"
            "-e encrypts (Argon2id, XChaCha20-Poly1305), passphrases of 1 to 1024 bytes.\n"
            "A passphrase is read once and serves every SOURCE. A protected IDENTITY's\n"
            "passphrase is asked at the terminal when standard input is one.\n"
            "KEY and the lines of -R FILE are zarn1... keys or SSH keys (ssh-ed25519\n"
            "AAAA..., as in .pub and authorized_keys files); IDENTITY is a ZARN identity\n"
            "or an unencrypted OpenSSH ed25519 key (~/.ssh/id_ed25519).\n"
            "\n"
            "'-' as SOURCE reads standard input; its output goes to standard output\n"
            "unless -o or -t names another. A command never writes two outputs under\n"
            "one name.\n"
            "Exit status: 0 success, 1 the operation failed, 2 usage error,\n"
            "128+N ended by signal N.\n");
    return text;
}

} // namespace zarn::cli

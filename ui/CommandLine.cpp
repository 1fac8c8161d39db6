/*
 * Turns the program's arguments into a StartRequest and answers those that need no dialog.
 * ParseStartArguments sorts the arguments in one pass into toolkit options, the program's own
 * options and a single file. AnswerStartRequest then prints what was asked for and gives an exit
 * code, or lets the dialog run.
 */
#include "ui/CommandLine.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <unistd.h>

#include "platform/Translation.h"
#include "transfer/Names.h"

namespace zarn::ui {

using platform::Translate;

namespace {

// The toolkit's display options that take a value, and those that take none.
constexpr const char* ToolkitOptionsWithValue[] = {"-style", "-stylesheet", "-platform", "-platformtheme",
                                                   "-display", "-qwindowgeometry", "-qwindowtitle", "-session"};
constexpr const char* ToolkitFlags[] = {"-reverse"};

bool IsOneOf(const std::string& arg, std::span<const char* const> names)
{
    for (const char* name : names)
        if (arg == name)
            return true;
    return false;
}

} // namespace

StartRequest ParseStartArguments(const std::vector<std::string>& args)
{
    StartRequest request;
    // Gives up parsing with an error; the file is dropped so that a failed request never names a
    // source.
    auto fail = [&request](std::string error) {
        request.action = StartRequest::Action::UsageError;
        request.error = std::move(error);
        request.file.clear();
        return request;
    };
    bool options = true;
    bool named = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && IsOneOf(arg, ToolkitOptionsWithValue)) {
            // The next argument is the value whatever it looks like, so "-style --help" asks for
            // no help; only a missing one is an error.
            if (i + 1 == args.size())
                return fail(std::string(Translate("missing value for")) + " '" + arg + "'");
            // The increment skips the value: for "-style fusion a.txt" the index goes from 0 to 1
            // here, and the loop goes on with a.txt at 2.
            request.toolkitOptions.insert(request.toolkitOptions.end(), {arg, args[++i]});
            continue;
        }
        if (options && (IsOneOf(arg, ToolkitFlags) || arg.rfind("-style=", 0) == 0)) {
            request.toolkitOptions.push_back(arg);
            continue;
        }
        // The length test lets a lone "-" fall through to the file name, as does any dashed
        // argument after "--".
        if (options && arg.size() > 1 && arg[0] == '-') {
            // Parsing goes on after these, so the later of --help and --version wins, and a bad
            // argument after them still ends in a usage error.
            if (arg == "--help" || arg == "-h")
                request.action = StartRequest::Action::Help;
            else if (arg == "--version")
                request.action = StartRequest::Action::Version;
            else
                return fail(std::string(Translate("unknown option")) + " '" + arg + "'");
            continue;
        }
        if (named)
            return fail(Translate("only one FILE may be given"));
        if (arg.empty())
            return fail(Translate("empty FILE name"));
        request.file = arg;
        named = true;
    }
    return request;
}

std::string StartUsageText()
{
    return "Usage: zarn [FILE]\n"
           "       zarn --help | --version\n"
           "\n"
           "Opens the ZARN dialog, which compresses, scrambles with a passphrase and\n"
           "uuencodes one file into another in one pass, and decodes what it encoded.\n"
           "FILE, when given, is the source, as if typed into the source field.\n"
           "\n"
           "Options:\n"
           "  -h, --help     show this text and exit\n"
           "      --version  show the version and exit\n"
           "\n"
           "For scripts and terminals, see zarn-cli(1).\n";
}

std::string StartVersionText() { return "zarn " ZARN_VERSION "\n"; }

std::string EnterFolderOf(const std::string& file)
{
    // Qualified before the directory changes, since a relative name would afterwards be read
    // against the new folder.
    const std::string qualified = QualifyPath(file);
    const std::string folder = std::filesystem::path(qualified).parent_path().string();
    [[maybe_unused]] const bool entered = !folder.empty() && ::chdir(folder.c_str()) == 0;
    return qualified;
}

int AnswerStartRequest(const StartRequest& request)
{
    switch (request.action) {
    case StartRequest::Action::Help:
        // The text may still sit in the buffer after fputs, so a full disk may show only at the
        // flush; either failure gives exit code 1.
        return std::fputs(Translate(StartUsageText()).c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case StartRequest::Action::Version:
        return std::fputs(StartVersionText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    // Usage errors go to standard error with code 2, which keeps them apart from failed output.
    case StartRequest::Action::UsageError:
        std::fprintf(stderr, "zarn: %s\n%s\n", request.error.c_str(), Translate("Try 'zarn --help'."));
        return 2;
    case StartRequest::Action::Run:
        break;
    }
    return -1;
}

} // namespace zarn::ui

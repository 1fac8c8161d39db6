#include "ui/CommandLine.h"

#include <cstdio>
#include <filesystem>
#include <unistd.h>

#include "platform/Translation.h"
#include "transfer/Names.h"

namespace zarn::ui {

using platform::Translate;

StartRequest ParseStartArguments(const std::vector<std::string>& args)
{
    StartRequest request;
    auto fail = [&request](std::string error) {
        request.action = StartRequest::Action::UsageError;
        request.error = std::move(error);
        request.file.clear();
        return request;
    };
    bool options = true;
    bool named = false;
    for (const std::string& arg : args) {
        if (options && arg == "--") {
            options = false;
            continue;
        }
        if (options && arg.size() > 1 && arg[0] == '-') {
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
    const std::string qualified = QualifyPath(file);
    const std::string folder = std::filesystem::path(qualified).parent_path().string();
    [[maybe_unused]] const bool entered = !folder.empty() && ::chdir(folder.c_str()) == 0;
    return qualified;
}

int AnswerStartRequest(const StartRequest& request)
{
    switch (request.action) {
    case StartRequest::Action::Help:
        return std::fputs(Translate(StartUsageText()).c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case StartRequest::Action::Version:
        return std::fputs(StartVersionText().c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    case StartRequest::Action::UsageError:
        std::fprintf(stderr, "zarn: %s\n%s\n", request.error.c_str(), Translate("Try 'zarn --help'."));
        return 2;
    case StartRequest::Action::Run:
        break;
    }
    return -1;
}

} // namespace zarn::ui

// The web page's engine: zarn-cli's commands run on files of the in-memory
// file system, called from JavaScript. What a command writes to standard
// output and standard error is kept for the page; progress lines go to the
// page as they are drawn.

#include <emscripten.h>

#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/Cli.h"
#include "cli/Console.h"
#include "platform/Translation.h"

namespace {

// Hands a drawn progress line ("\r" text "\033[K") to the page's
// ZarnProgress(text) and keeps everything else.
class ErrorBuffer : public std::streambuf {
public:
    std::string kept;

protected:
    int overflow(int c) override
    {
        if (c == traits_type::eof())
            return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        if (ch == '\r') {
            line_.clear();
            inLine_ = true;
        } else if (!inLine_) {
            kept += ch;
        } else {
            line_ += ch;
            if (line_.size() >= 3 && line_.compare(line_.size() - 3, 3, "\033[K") == 0) {
                line_.resize(line_.size() - 3);
                if (!line_.empty())
                    EM_ASM({ if (typeof ZarnProgress === 'function') ZarnProgress(UTF8ToString($0)); },
                           line_.c_str());
                inLine_ = false;
            }
        }
        return c;
    }

private:
    std::string line_;
    bool inLine_ = false;
};

// A page has no terminal to ask on: a passphrase comes from a file or not at all.
class PageConsole : public zarn::cli::Console {
public:
    using Console::Console;
    std::optional<std::string> ReadSecret(const std::string&) override { return std::nullopt; }
    std::optional<std::string> ReadAnswer() override { return std::nullopt; }
};

std::string output;
std::string errors;

} // namespace

extern "C" {

// Takes the texts' language ("de") before the first run; its catalogue lies
// in the installed place (the page writes it there).
EMSCRIPTEN_KEEPALIVE void ZarnUseLanguage(const char* language)
{
    if (language == nullptr || *language == '\0')
        return;
    ::setenv("LANGUAGE", language, 1);
    ::setenv("LC_ALL", language, 1);
    zarn::platform::UseUserLanguage();
}

// Runs zarn-cli with `arguments` (one a line) and returns its exit status;
// ZarnOutput and ZarnErrors give what it wrote.
EMSCRIPTEN_KEEPALIVE int ZarnRun(const char* arguments)
{
    std::vector<std::string> args;
    std::istringstream lines(arguments);
    for (std::string arg; std::getline(lines, arg);)
        args.push_back(arg);
    std::istringstream in;
    std::ostringstream out;
    ErrorBuffer errorBuffer;
    std::ostream err(&errorBuffer);
    PageConsole console(in, out, err, true);
    const int status = zarn::cli::RunCli(args, console);
    err.flush();
    output = out.str();
    errors = errorBuffer.kept;
    return status;
}

EMSCRIPTEN_KEEPALIVE const char* ZarnOutput() { return output.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* ZarnErrors() { return errors.c_str(); }

} // extern "C"

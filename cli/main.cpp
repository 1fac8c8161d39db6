// zarn-cli: encode, decode, inspect and erase files from a terminal or a script.

#include <iostream>
#include <sys/prctl.h>
#include <unistd.h>

#include "cli/Cli.h"
#include "cli/Signals.h"

int main(int argc, char** argv)
{
    // No core dump and no debugger of the same user sees a passphrase or plaintext.
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    std::ios::sync_with_stdio(false);
    zarn::cli::DeferInterrupts();
    zarn::cli::Console console(std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
    int status = zarn::cli::RunCli(std::vector<std::string>(argv + 1, argv + argc), console);
    std::cout.flush();
    return zarn::cli::FinishInterrupts(status);
}

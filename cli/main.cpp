// zarn-cli: encode, decode, inspect and erase files from a terminal or a script.

#include <exception>
#include <iostream>
#include <new>

#include "cli/Cli.h"
#include "cli/Commands.h"
#include "cli/DescriptorInput.h"
#include "cli/DescriptorStream.h"
#include "cli/Signals.h"
#include "platform/Descriptor.h"
#include "platform/Process.h"
#include "platform/Translation.h"

int main(int argc, char** argv)
{
    // No core dump and no debugger of the same user sees a passphrase or plaintext.
    zarn::platform::KeepMemoryPrivate();
    zarn::platform::UseStandardStreamsAsBytes();
    zarn::platform::UseUserLanguage();
    std::ios::sync_with_stdio(false);
    zarn::cli::DeferInterrupts();
    // Standard input stops at an interrupt; std::cin would restart the read.
    zarn::cli::DescriptorInput inputBuffer(zarn::platform::StandardInput);
    std::istream input(&inputBuffer);
    zarn::cli::DescriptorBuffer outBuffer(zarn::platform::StandardOutput);
    std::ostream out(&outBuffer);
    zarn::cli::Console console(input, out, std::cerr, zarn::platform::IsTerminal(zarn::platform::StandardError));
    console.inIsTerminal = zarn::platform::IsTerminal(zarn::platform::StandardInput);
    console.outIsTerminal = zarn::platform::IsTerminal(zarn::platform::StandardOutput);
    console.outFd = zarn::platform::StandardOutput;
    int status = zarn::cli::ExitFailed;
    // The last resort: an exception unwinds (the new files go with their owners) and fails the command.
    try {
        status = zarn::cli::RunCli(zarn::platform::ProgramArguments(argc, argv), console);
    } catch (const std::bad_alloc&) {
        std::cerr << "zarn-cli: out of memory" << std::endl;
    } catch (const std::exception& e) {
        std::cerr << "zarn-cli: the operation failed: " << e.what() << std::endl;
    } catch (...) {
        std::cerr << "zarn-cli: the operation failed" << std::endl;
    }
    out.flush();
    return zarn::cli::FinishInterrupts(status);
}

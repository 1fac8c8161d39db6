// dump: the dialog's hex dump lines, for the whole file or its first lines.

#include "cli/Commands.h"

#include <algorithm>
#include <functional>
#include <istream>
#include <limits>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/Texts.h"
#include "cli/Signals.h"
#include "cli/StreamSource.h"
#include "transfer/DialogTexts.h"
#include "app/HexDump.h"
#include "platform/FileStatus.h"

namespace zarn::cli {
// Reads the file (or standard input) as it comes, so that a pipe or a device
// is dumped without being copied first and only as far as the lines asked for.
int RunDump(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    const bool standardInput = o.operands[0] == "-";
    const std::string shown = standardInput ? Tr("standard input") : o.operands[0];
    platform::FileHandle file;
    std::function<std::int64_t(unsigned char*, std::size_t)> read;
    if (standardInput) {
        read = [&](unsigned char* buffer, std::size_t count) -> std::int64_t {
            console.in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(count));
            return console.in.bad() ? -1 : static_cast<std::int64_t>(console.in.gcount());
        };
    } else {
        if (platform::StatusOf(shown).IsDirectory()) {
            host.Say(o.operands[0] + ": " + Tr(DirectorySourceText));
            return ExitFailed;
        }
        file = platform::FileHandle::OpenRead(shown);
        if (!file.IsOpen()) {
            // A name that is there but does not open is reported with the system's reason.
            if (platform::EntryExists(shown))
                host.ReportOpenReadError(shown);
            else
                host.Say(o.operands[0] + ": " + host.LoadString(SourceMissingText));
            return ExitFailed;
        }
        read = [&](unsigned char* buffer, std::size_t count) { return file.Read(buffer, count); };
    }

    const std::size_t limit = o.lines.value_or(std::numeric_limits<std::size_t>::max());
    unsigned char buffer[BytesPerLine * 4096];
    std::size_t lines = 0;
    std::size_t have = 0;
    std::string text;
    bool atEnd = false;
    // An endless source (/dev/zero) is dumped until the lines asked for, or an interrupt.
    while (lines < limit && !atEnd && !Interrupted()) {
        std::int64_t n = read(buffer + have, sizeof buffer - have);
        if (n < 0) {
            host.ReportReadError(shown);
            return ExitFailed;
        }
        atEnd = n == 0;
        have += static_cast<std::size_t>(n);
        std::size_t at = 0;
        text.clear();
        while (lines < limit && (have - at >= BytesPerLine || (atEnd && at < have))) {
            std::size_t count = std::min(BytesPerLine, have - at);
            text += HexDumpLine(buffer + at, count);
            text += '\n';
            at += count;
            ++lines;
        }
        if (!(console.out << text))
            break;
        have -= at;
        std::copy(buffer + at, buffer + at + have, buffer);
    }
    if (!console.out.flush()) {
        if (!PipeBroken())
            host.ReportWriteError(Tr("standard output"));
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace zarn::cli

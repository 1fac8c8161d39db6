// dump: the dialog's hex dump lines, for the whole file or its first lines.

#include "cli/Commands.h"

#include <algorithm>
#include <limits>
#include <ostream>

#include "cli/ConsoleHost.h"
#include "cli/SourceFile.h"
#include "pipeline/HexDump.h"
#include "platform/Files.h"

namespace zarn::cli {

int RunDump(const Options& o, Console& console)
{
    ConsoleHost host(console, false);
    SourceFile source;
    if (!source.Open(o.operands[0], console, host))
        return ExitFailed;
    platform::FileHandle file = platform::FileHandle::OpenRead(source.Path());
    if (!file.IsOpen()) {
        host.ReportOpenReadError(source.Shown());
        return ExitFailed;
    }
    const std::size_t limit = o.lines.value_or(std::numeric_limits<std::size_t>::max());
    unsigned char buffer[BytesPerLine * 4096];
    std::size_t lines = 0;
    std::size_t have = 0;
    std::string text;
    bool atEnd = false;
    while (lines < limit && !atEnd) {
        std::int64_t n = file.Read(buffer + have, sizeof buffer - have);
        if (n < 0) {
            host.ReportReadError(source.Shown());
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
        console.out << text;
        have -= at;
        std::copy(buffer + at, buffer + at + have, buffer);
    }
    if (!console.out.flush()) {
        host.ReportWriteError("standard output");
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace zarn::cli

#pragma once
// The one analysis of a source, for the dialog and for zarn-cli: what the
// source is, told from its first bytes over a replayable input (a header at
// byte 0, a uuencoded text, a header inside the uuencoded body). The bytes
// looked at stay in memory and are read again by the transfer.

#include <cstdint>
#include <string>

#include "transfer/StepHost.h"
#include "transfer/Uuencode.h"
#include "codec/ZarnHeader.h"
#include "transfer/StreamIo.h"

namespace zarn {

struct SourceAnalysis {
    bool hasHeader = false;   // at byte 0, or at the start of the uuencoded body
    bool uuencoded = false;   // a begin line opens the text
    bool damaged = false;     // a begin line, but the text is damaged within its first 150 bytes,
                              // or a header starts in them after leading bytes
    bool unreadable = false;  // the analysis stopped on a failure it reported
    std::string beginLineName;
    ZarnHeader header {};     // texts in plain form, when hasHeader

    // A header opens the source itself, not its uuencoded body.
    bool HeaderAtStart() const { return hasHeader && !uuencoded; }
};

// Analyses the file `path` through a replayable input; false after a failure
// reported through `host` (the file cannot be opened or read).
[[nodiscard]] bool AnalyseFile(StepHost& host, const std::string& path, SourceAnalysis& analysis);

namespace stream {

// Probes `input` and rewinds it for the transfer (Replay). False after a
// failed read (not reported).
[[nodiscard]] bool ProbeStream(ReplayInput& input, SourceAnalysis& kind);

} // namespace stream
} // namespace zarn

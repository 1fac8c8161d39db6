#include "app/ZarnOperations.h"

#include "transfer/Plan.h"

namespace zarn {

// The analysis zarn-cli makes, over the file; the draws stay those of the
// temporary the steps once decoded the start of a uuencoded body into.
bool ZarnOperations::ProbeSource(const std::string& source, ZarnHeader& header)
{
    SourceAnalysis analysis;
    (void)AnalyseFile(*this, source, analysis);
    if (ProbeNamesTemporary(analysis))
        DrawTemporaryNames(Temporaries::Probe);
    SourceUuencoded = analysis.uuencoded;
    SourceUnreadable = analysis.unreadable;
    if (analysis.uuencoded || analysis.damaged)
        BeginLineName = analysis.beginLineName;
    if (analysis.hasHeader)
        header = analysis.header;
    return analysis.hasHeader;
}

} // namespace zarn

#include "app/ZarnOperations.h"

#include "transfer/Plan.h"

namespace zarn {

// The analysis zarn-cli makes, over the file; the draws stay those of the
// temporary the steps once decoded the start of a uuencoded body into.
bool ZarnOperations::ProbeSource(const std::string& source)
{
    (void)AnalyseFile(*this, source, Source);
    if (ProbeNamesTemporary(Source))
        DrawTemporaryNames(Temporaries::Probe);
    return Source.hasHeader;
}

} // namespace zarn

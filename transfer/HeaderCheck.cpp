#include "transfer/HeaderCheck.h"

#include "transfer/MessageBox.h"
#include "transfer/PipelineTexts.h"

namespace zarn {
namespace {

bool KnownMethod(std::uint8_t method) { return method == 1 || method == 2; }
bool KnownScrambling(std::uint8_t method)
{
    return KnownMethod(method) || method == Encrypted || method == ToRecipients;
}

} // namespace

bool CheckDecodable(StepHost& host, const ZarnHeader& header)
{
    struct Check {
        bool failed;
        std::uint16_t text;
        std::uint16_t caption;
    };
    const Check checks[] = {
        {header.FormatId != CurrentFormatId, UnknownFormatText, UnknownFormatCaption},
        {!KnownMethod(header.CompressionMethod), UnknownCompressionText, UnknownCompressionCaption},
        {!KnownScrambling(header.ScramblingMethod), UnknownScramblingText, UnknownScramblingCaption},
    };
    for (const Check& check : checks)
        if (check.failed) {
            host.MessageBox(host.LoadString(check.text), host.LoadString(check.caption), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    return true;
}

} // namespace zarn

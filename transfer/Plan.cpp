#include "transfer/Plan.h"

#include "codec/Generator.h"
#include "transfer/CompressedStream.h"
#include "transfer/CopyErase.h"
#include "transfer/EncryptionSteps.h"
#include "transfer/Names.h"
#include "transfer/Scrambler.h"
#include "transfer/TempName.h"
#include "transfer/Uuencode.h"

namespace zarn {

Plan EncodePlan(const TransferRequest& request, const SourceAnalysis& analysis)
{
    Plan plan;
    plan.uudecode = analysis.uuencoded;
    plan.compress = request.compress;
    plan.encrypt = !request.passphrase.empty() && request.protection == Protection::Encrypt;
    plan.scramble = !request.passphrase.empty() && !plan.encrypt;
    plan.uuencode = request.uuencode;
    const bool needed = plan.compress || plan.scramble || plan.encrypt;
    plan.askHeader = !needed && request.askHeader;
    plan.header = needed || request.headerAnswer;
    plan.headerName = request.storesNoName ? std::string() : BaseName(request.source);
    plan.sourceBase = BaseName(request.source);
    plan.destinationBase = BaseName(request.destination);
    const std::pair<bool, Stage> stages[] = {
        {plan.uudecode, Stage::UuDecode},  {plan.compress, Stage::Compress},
        {plan.scramble, Stage::Scramble},  {plan.encrypt, Stage::Encrypt},
        {plan.header || plan.askHeader, Stage::AddHeader}, {plan.uuencode, Stage::UuEncode},
    };
    for (const auto& [taken, stage] : stages)
        if (taken)
            plan.stages.push_back(stage);
    plan.progressText = plan.compress   ? CompressText
                        : plan.scramble ? ScrambleText
                        : plan.encrypt  ? EncryptText
                        : plan.uuencode ? UuEncodeText
                                        : CopyText;
    return plan;
}

Plan DecodePlan(const SourceAnalysis& analysis)
{
    const ZarnHeader& header = analysis.header;
    Plan plan;
    plan.uudecode = analysis.uuencoded;
    plan.compress = header.CompressionMethod == Compressed;
    plan.scramble = header.ScramblingMethod == Scrambled;
    plan.encrypt = header.ScramblingMethod == Encrypted;
    plan.header = true;
    plan.checked = header.StoredCheck().has_value();
    const std::pair<bool, Stage> stages[] = {
        {plan.uudecode, Stage::UuDecode}, {true, Stage::StripHeader},        {plan.scramble, Stage::Descramble},
        {plan.encrypt, Stage::Decrypt},   {plan.compress, Stage::Decompress},
    };
    for (const auto& [taken, stage] : stages)
        if (taken)
            plan.stages.push_back(stage);
    plan.progressText = plan.compress   ? DecompressText
                        : plan.scramble ? DescrambleText
                        : plan.encrypt  ? DecryptText
                        : plan.uudecode ? UuDecodeText
                                        : CopyText;
    return plan;
}

std::span<const std::string_view> TemporaryPrefixes(Temporaries run)
{
    static constexpr std::string_view probe[] = {"UUE"};
    static constexpr std::string_view encode[] = {"CMP", "ENC", "HEA", "UUE", "UUF"};
    static constexpr std::string_view decode[] = {"CMP", "ENC", "HEA", "UUD"};
    switch (run) {
    case Temporaries::Probe: return probe;
    case Temporaries::Encode: return encode;
    case Temporaries::Decode: break;
    }
    return decode;
}

bool ProbeNamesTemporary(const SourceAnalysis& analysis) { return !analysis.unreadable && !analysis.HeaderAtStart(); }

std::vector<std::string> NameTemporaries(Temporaries run)
{
    std::vector<std::string> names;
    for (std::string_view prefix : TemporaryPrefixes(run))
        names.push_back(MakeTempName(prefix));
    return names;
}

void DrawTemporaryNames(Temporaries run)
{
    for (std::size_t name = 0; name < TemporaryPrefixes(run).size(); ++name)
        (void)DrawTempNumber();
}

} // namespace zarn

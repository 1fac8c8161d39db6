/*
 * Decides what a transfer will do before any data moves. EncodePlan works from the request and the
 * source's analysis, DecodePlan from the analysis alone, and both fill a Plan with flags, the
 * stages in running order and a progress text. TemporaryPeak then walks the same flags to estimate
 * the disk space for temporaries, so a change to the stages has to be matched there. The remaining
 * functions settle which temporary names each kind of run uses.
 */
#include "transfer/Plan.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "transfer/CompressSteps.h"
#include "transfer/CopyErase.h"
#include "transfer/EncryptionSteps.h"
#include "transfer/Names.h"
#include "transfer/Scrambler.h"
#include "transfer/TempName.h"
#include "transfer/Uuencode.h"

namespace zarn {
namespace {

// The stages whose flag is set, in the order given.
std::vector<Stage> Taken(std::initializer_list<std::pair<bool, Stage>> stages)
{
    std::vector<Stage> taken;
    for (const auto& [on, stage] : stages)
        if (on)
            taken.push_back(stage);
    return taken;
}

// The progress text of the first coding whose flag is set; a copy's when none is.
std::uint16_t FirstText(std::initializer_list<std::pair<bool, std::uint16_t>> texts)
{
    for (const auto& [on, text] : texts)
        if (on)
            return text;
    return CopyText;
}

} // namespace

Plan EncodePlan(const TransferRequest& request, const SourceAnalysis& analysis)
{
    Plan plan;
    plan.uudecode = analysis.uuencoded;
    plan.compress = request.compress;
    plan.encrypt = (!request.passphrase.empty() && request.protection == Protection::Encrypt) ||
                   !request.recipients.empty();
    // Scrambling and encryption exclude each other: a passphrase without Protection::Encrypt
    // scrambles, unless recipients are given, in which case the data is encrypted.
    plan.scramble = !request.passphrase.empty() && !plan.encrypt;
    plan.uuencode = request.uuencode;
    const bool needed = plan.compress || plan.scramble || plan.encrypt;
    // The question comes up only when no coding needs a header. Its answer is still open here, so
    // AddHeader joins the stages below on askHeader as well.
    plan.askHeader = !needed && request.askHeader;
    plan.header = needed || request.headerAnswer;
    plan.headerName = request.storesNoName ? std::string() : BaseName(request.source, request.nameCut);
    plan.sourceBase = BaseName(request.source, request.nameCut);
    plan.destinationBase = BaseName(request.destination, request.nameCut);
    plan.stages = Taken({
        {plan.uudecode, Stage::UuDecode},  {plan.compress, Stage::Compress},
        {plan.scramble, Stage::Scramble},  {plan.encrypt, Stage::Encrypt},
        {plan.header || plan.askHeader, Stage::AddHeader}, {plan.uuencode, Stage::UuEncode},
    });
    plan.progressText = FirstText({{plan.compress, CompressText}, {plan.scramble, ScrambleText},
                                   {plan.encrypt, EncryptText}, {plan.uuencode, UuEncodeText}});
    return plan;
}

Plan DecodePlan(const SourceAnalysis& analysis)
{
    const ZarnHeader& header = analysis.header;
    Plan plan;
    plan.decoding = true;
    plan.uudecode = analysis.uuencoded;
    // When decoding, the flags name the coding to undo, so compress here leads to
    // Stage::Decompress.
    plan.compress = header.CompressionMethod == Compressed;
    plan.scramble = header.ScramblingMethod == Scrambled;
    plan.encrypt = header.ScramblingMethod == Encrypted || header.ScramblingMethod == ToRecipients;
    plan.header = true;
    plan.checked = header.StoredCheck().has_value();
    plan.stages = Taken({
        {plan.uudecode, Stage::UuDecode}, {true, Stage::StripHeader},        {plan.scramble, Stage::Descramble},
        {plan.encrypt, Stage::Decrypt},   {plan.compress, Stage::Decompress},
    });
    // The order sets the priority: data both compressed and encrypted shows the decompression
    // text.
    plan.progressText = FirstText({{plan.compress, DecompressText}, {plan.scramble, DescrambleText},
                                   {plan.encrypt, DecryptText}, {plan.uudecode, UuDecodeText}});
    return plan;
}

namespace {

// The most a step adds to what it reads: record heads and slack, check bytes,
// the chunks' tags, the header.
std::int64_t Grown(std::int64_t n) { return n + n / 1024 + 4096; }
// Data lines of 45 bytes in 63 characters, and the begin and end lines.
std::int64_t Uuencoded(std::int64_t n) { return n / 45 * 63 + 63 + 1024; }

} // namespace

// Follows the sizes from step to step and returns the largest sum that exists at once. Compressing
// 1048576 bytes and adding a header gives temporaries of at most 1053696 and then 1058821 bytes;
// the second is written while the first is read, so the peak is 2112517.
std::int64_t TemporaryPeak(const Plan& plan, std::int64_t sourceBytes)
{
    std::int64_t peak = 0;
    std::int64_t current = 0;  // the temporary read next; the source itself is none
    std::int64_t kept = 0;     // the uudecoded data, kept for the header's check
    // A step writes `result` while what it reads, and what is kept, are there.
    auto step = [&](std::int64_t result, bool keepRead = false) {
        // The peak is taken before `kept` changes, because the data being read already counts as
        // `current` and would otherwise be added twice.
        peak = std::max(peak, current + kept + result);
        if (keepRead)
            kept = current;
        current = result;
    };
    const std::int64_t source = std::max<std::int64_t>(sourceBytes, 0);
    if (plan.uudecode)
        step(source);
    // Copied now, since later steps overwrite `current`.
    const std::int64_t data = plan.uudecode ? current : source;
    if (plan.decoding) {
        step(data);
        if (plan.scramble || plan.encrypt)
            step(current);
        // The decompressed size is not known yet, so this part is an estimate and not an upper
        // bound.
        if (plan.compress)
            step(current * DecompressedEstimate);
        return peak;
    }
    const bool keepData = plan.uudecode && !plan.encrypt && (plan.header || plan.askHeader);
    if (plan.compress)
        step(Grown(data), keepData);
    // Only the first coding reads the uudecoded data. After compression `current` is the
    // compressed file, and keeping that would put the wrong size in `kept`.
    if (plan.scramble || plan.encrypt)
        step(Grown(plan.compress ? current : data), keepData && !plan.compress);
    kept = 0;
    // A `current` of 0 means no temporary was written yet and the step reads the source itself. A
    // coding step cannot leave 0, as Grown adds at least 4096.
    if (plan.header || plan.askHeader)
        step(Grown(current == 0 ? data : current));
    // Whole lines are counted with one to spare for a partial line: 450 bytes give 10 * 63 + 63 +
    // 1024 = 1717.
    if (plan.uuencode)
        step(Uuencoded(current == 0 ? data : current));
    return peak;
}

// The arrays are static, so the returned span stays valid after the call.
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

// The names come in the order of TemporaryPrefixes, so a name's position tells its prefix.
std::vector<std::string> NameTemporaries(Temporaries run)
{
    std::vector<std::string> names;
    for (std::string_view prefix : TemporaryPrefixes(run))
        names.push_back(MakeTempName(prefix));
    return names;
}

// Draws and drops one number for each prefix, as many as NameTemporaries would make names for the
// same run.
void DrawTemporaryNames(Temporaries run)
{
    for (std::size_t name = 0; name < TemporaryPrefixes(run).size(); ++name)
        (void)DrawTempNumber();
}

} // namespace zarn

/*
 * Decides from three header bytes whether a decode can go ahead; the decision itself is free of
 * output, and the host is told separately.
 */
#include "transfer/HeaderCheck.h"

namespace zarn {
namespace {

bool KnownMethod(std::uint8_t method) { return method == 1 || method == 2; }
// Encrypted data carries its own values here, so testing KnownMethod alone would refuse it as
// unknown scrambling.
bool KnownScrambling(std::uint8_t method)
{
    return KnownMethod(method) || method == Encrypted || method == ToRecipients;
}

} // namespace

Failure FirstUndecodable(const ZarnHeader& header)
{
    if (header.FormatId != CurrentFormatId)
        return Failure::UnknownFormat;
    if (!KnownMethod(header.CompressionMethod))
        return Failure::UnknownCompression;
    if (!KnownScrambling(header.ScramblingMethod))
        return Failure::UnknownScrambling;
    return Failure::None;
}

bool CheckDecodable(StepHost& host, const ZarnHeader& header)
{
    const Failure failure = FirstUndecodable(header);
    ShowFailure(host, failure, {}, {});
    return failure == Failure::None;
}

} // namespace zarn

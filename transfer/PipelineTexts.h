/*
 * Names the numbers of the pipelines' message strings. Where a message has a caption, its number
 * directly follows the text's, as 4001 and 4002 do; the three outcomes have none.
 */
#pragma once
// String numbers of the pipelines' own messages.

#include <cstdint>

namespace zarn {

inline constexpr std::uint16_t UnknownFormatText = 4001;
inline constexpr std::uint16_t UnknownFormatCaption = 4002;
inline constexpr std::uint16_t UnknownCompressionText = 4003;
inline constexpr std::uint16_t UnknownCompressionCaption = 4004;
inline constexpr std::uint16_t UnknownScramblingText = 4005;
inline constexpr std::uint16_t UnknownScramblingCaption = 4006;
inline constexpr std::uint16_t DamagedUuencodeText = 4007;
inline constexpr std::uint16_t DamagedUuencodeCaption = 4008;
inline constexpr std::uint16_t HeaderQuestionText = 9500;
inline constexpr std::uint16_t HeaderQuestionCaption = 9501;
inline constexpr std::uint16_t FailedOutcome = 2009;
inline constexpr std::uint16_t SuccessfulOutcome = 2010;
inline constexpr std::uint16_t StoppedOutcome = 2016;

} // namespace zarn

/*
 * Names the string numbers under which the dialog and console texts are looked up, so code refers
 * to a text without holding its wording. The numbers here are distinct, and other headers draw on
 * the same numbering, such as CopyText at 2001 and OtherLinksText at 1020, so a new one must be
 * free there too.
 */
#pragma once
// String numbers of the texts the dialog and the console show about files and
// their commands.

#include <cstdint>

namespace zarn {

inline constexpr std::uint16_t NoMessageText = 1001;
inline constexpr std::uint16_t DestinationBoxTitle = 1002;
inline constexpr std::uint16_t SourceBoxTitle = 1003;
inline constexpr std::uint16_t EncodedAtPrefix = 3006;
inline constexpr std::uint16_t NoSizeText = 3007;
inline constexpr std::uint16_t AddMessageLabel = 3008;
inline constexpr std::uint16_t ScrambleLabel = 3009;
inline constexpr std::uint16_t MessageFromFileLabel = 3010;
inline constexpr std::uint16_t UnscrambleLabel = 3011;
inline constexpr std::uint16_t IdentityPassphraseLabel = 3017;  // decoding a file encrypted to recipients
inline constexpr std::uint16_t EncryptLabel = 3018;
inline constexpr std::uint16_t RecipientsPassphraseLabel = 3019;  // encoding to recipients
inline constexpr std::uint16_t SourceMissingText = 6500;
inline constexpr std::uint16_t OverwriteQuestion = 6502;
inline constexpr std::uint16_t OverwriteCaption = 6503;
// DestinationRefusal returns this or NoDestinationText as its result and uses 0 for acceptance, so
// neither may become 0.
inline constexpr std::uint16_t SameNamesText = 6504;
inline constexpr std::uint16_t OopsCaption = 6505;
inline constexpr std::uint16_t NoSourceText = 6506;
inline constexpr std::uint16_t NoDestinationText = 6507;
inline constexpr std::uint16_t RepeatPassphrasePrompt = 6510;
inline constexpr std::uint16_t RepeatPassphraseCaption = 6511;
inline constexpr std::uint16_t PassphrasesDifferText = 6512;
inline constexpr std::uint16_t ScramblePassphraseTooLongText = 6513;
inline constexpr std::uint16_t EraseCaption = 7500;
inline constexpr std::uint16_t EraseQuestion = 7501;
inline constexpr std::uint16_t ErasedText = 7502;

} // namespace zarn

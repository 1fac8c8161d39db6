#pragma once
// How the five file reports are composed and shown.

#include <cstdint>
#include <string>

#include "transfer/StepHost.h"

namespace zarn {

// String numbers of the report formats; each holds one "%s" for the file name.
inline constexpr std::uint16_t OpenReadErrorText = 1010;
inline constexpr std::uint16_t CreateErrorText = 1011;
inline constexpr std::uint16_t OpenEraseErrorText = 1012;
inline constexpr std::uint16_t ReadErrorText = 1007;
inline constexpr std::uint16_t WriteErrorText = 1008;
inline constexpr std::uint16_t OperationFailedText = 1006;
inline constexpr std::uint16_t WrongPassphraseText = 1009;
inline constexpr std::uint16_t DamagedFileText = 1013;
inline constexpr std::uint16_t NoMemoryText = 8602;
inline constexpr std::uint16_t NotForUsText = 1014;
inline constexpr std::uint16_t NoIdentityText = 1015;
inline constexpr std::uint16_t ChangedWhileReadText = 1021;  // "%s changed while it was read."

// `format` with its first "%s" replaced by `argument`, whole, however long.
std::string FormatText(const std::string& format, const std::string& argument);

// Shows report `formatId` about `name`: caption 1006, flags MB_OK | MB_ICONHAND.
// The text ends with the system's reason for the failure, when it gave one.
void ShowReport(StepHost& host, std::uint16_t formatId, const std::string& name);

// `text` followed by the reason of the file call that just failed (see
// platform::FailureReason), which is then forgotten; `text` alone without one.
std::string WithReason(const std::string& text);

// Shows string `textId` under the caption "Operation failed." (MB_OK | MB_ICONHAND):
// a wrong passphrase, a damaged file (a stored check failed), too little memory.
void ShowFailure(StepHost& host, std::uint16_t textId);

} // namespace zarn

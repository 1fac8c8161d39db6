/*
 * Gives the main dialog's controls fixed numbers as inline constants, so that several sources can
 * include them without a source file to define them.
 */
#pragma once
// Item numbers of the main dialog that the pipelines and their hosts share.

namespace zarn::item {

// Equals IDOK of Win32, apart from the numbers from 101 on.
inline constexpr int Ok = 1;
// From here on the numbers rise but leave gaps, such as 106 and 110, so they must not be counted
// through or used as array indexes.
inline constexpr int SourceName = 101;
inline constexpr int SourceBrowse = 102;
inline constexpr int SourceClipboard = 103;
inline constexpr int Passphrase = 104;
inline constexpr int Message = 105;
inline constexpr int Uuencode = 107;
inline constexpr int KillSource = 108;
inline constexpr int SourceDump = 109;
inline constexpr int DestinationName = 111;
inline constexpr int DestinationBrowse = 112;
inline constexpr int DestinationClipboard = 113;
inline constexpr int AlwaysEmpty = 114;
// EndRun sets this item's text when a run closes, to the successful, stopped or failed one.
inline constexpr int Outcome = 115;
inline constexpr int EncodingDate = 117;
inline constexpr int DestinationDump = 118;
inline constexpr int About = 119;
inline constexpr int Perform = 120;
inline constexpr int FileType = 121;
inline constexpr int Compress = 122;
inline constexpr int SourceSize = 123;
inline constexpr int DestinationSize = 124;
inline constexpr int PassphraseLabel = 130;
inline constexpr int MessageLabel = 131;
inline constexpr int Reset = 141;
inline constexpr int KillDestination = 149;
inline constexpr int Encrypt = 150;

} // namespace zarn::item

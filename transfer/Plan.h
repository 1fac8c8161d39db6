#pragma once
// What a run does, made once from the request and the analysis and followed
// by both runners: the stages in order, the header decision, the text of the
// stream's progress box, and the temporaries the dialog's steps name.
//
// Typical use:
//     Plan plan = EncodePlan(request, analysis);
//     std::vector<std::string> temps = NameTemporaries(Temporaries::Encode);  // the steps
//     DrawTemporaryNames(Temporaries::Encode);                                // the stream

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/SourceAnalysis.h"
#include "transfer/TransferRequest.h"

namespace zarn {

enum class Stage { UuDecode, Compress, Scramble, Encrypt, AddHeader, UuEncode, StripHeader, Descramble, Decrypt,
                   Decompress };

struct Plan {
    bool decoding = false;
    bool uudecode = false;  // the source is a uuencoded text, decoded first
    bool compress = false;  // compressed on encoding, decompressed on decoding
    bool scramble = false;
    bool encrypt = false;
    bool uuencode = false;
    // Encoding: the result has a header; when askHeader the dialog asks the
    // question in the header's place in the order and `header` is its default.
    bool header = false;
    bool askHeader = false;
    bool checked = false;  // decoding: the header stores a check of the data
    std::vector<Stage> stages;
    std::uint16_t progressText = 0;  // the one progress box of the stream
    std::string headerName;          // the name the header stores
    std::string sourceBase;          // the base names for the begin line of a uuencoded result
    std::string destinationBase;

    // The name on the begin line of a uuencoded result, once the header is decided.
    const std::string& BeginLineName(bool withHeader) const { return withHeader ? destinationBase : sourceBase; }
};

[[nodiscard]] Plan EncodePlan(const TransferRequest& request, const SourceAnalysis& analysis);
[[nodiscard]] Plan DecodePlan(const SourceAnalysis& analysis);

// The most the dialog's temporaries hold at once for `plan` on a source of
// `sourceBytes`, each erased once the next step has read it. A decompressed
// size is not known before: it counts as DecompressedEstimate times its input.
inline constexpr std::int64_t DecompressedEstimate = 8;
[[nodiscard]] std::int64_t TemporaryPeak(const Plan& plan, std::int64_t sourceBytes);

// The runs whose steps name temporaries, each name one draw of the generator.
enum class Temporaries { Probe, Encode, Decode };

// The prefixes of the temporaries of `run`, in the order they are named.
std::span<const std::string_view> TemporaryPrefixes(Temporaries run);
// Whether the analysis of a file names a temporary: unless a header opens it.
bool ProbeNamesTemporary(const SourceAnalysis& analysis);
// The names of the temporaries of `run`, in that order (the dialog's steps).
std::vector<std::string> NameTemporaries(Temporaries run);
// The draws naming them makes, without the names (the stream, which has none).
void DrawTemporaryNames(Temporaries run);

} // namespace zarn

#include "app/ZarnOperations.h"

#include <vector>

#include "transfer/FileCrc32.h"
#include "transfer/Failure.h"
#include "transfer/FileKeys.h"
#include "codec/Encryption.h"
#include "transfer/MessageBox.h"
#include "transfer/Plan.h"
#include "transfer/TempName.h"
#include "app/DialogItems.h"
#include "platform/FileStatus.h"
#include "transfer/PipelineTexts.h"
#include "transfer/Clock.h"

namespace zarn {
namespace {
// In the order of TemporaryPrefixes(Temporaries::Encode).
enum EncodeTemp { Cmp, Enc, Hea, Uue, Uuf };

// The length of the file `name`, or -1. A uudecoded source counts as one of
// unknown length, as for zarn-cli's stream, which cannot know it beforehand.
std::int64_t DataLength(const std::string& name)
{
    const platform::FileStatus status = platform::StatusOf(name);
    return status.IsRegular() ? status.size : -1;
}
}

// Uudecode (when uuencoded), compress, scramble or encrypt, add a header (with
// the CRC-32 of the data unless encrypted), uuencode, each into the next temporary file, then copy the last
// one to the destination.
// The destination is written only by that copy. A temporary is erased as soon
// as the next step has read it, and every one again at the end.
TransferOutcome ZarnOperations::Encode(const TransferRequest& request, const SourceAnalysis& analysis)
{
    const std::string& source = request.source;
    const std::string& destination = request.destination;
    std::string passphrase = request.passphrase;
    const std::string& message = request.message;

    const Plan plan = EncodePlan(request, analysis);
    checked_.clear();
    PlaceTemporariesFor(source, plan);
    // Named before the first step.
    const std::vector<std::string> temps = NameTemporaries(Temporaries::Encode);

    auto run = [&]() -> bool {
        // The analysis found the text damaged, or a header behind leading
        // bytes that no step would notice: nothing of it is encoded.
        if (analysis.damaged) {
            ShowFailure(*this, Failure::DamagedUuencode, source, temps[Uuf]);
            return false;
        }
        std::string current = source;
        // The steps look at the source again: a text the analysis missed is uudecoded too.
        if (!UuDecodeFirst(source, temps[Uuf], current))
            return false;
        const std::int64_t dataLength = current == source ? DataLength(current) : -1;
        // The data the header's check is taken of, kept until then.
        std::string data = plan.encrypt || !(plan.header || plan.askHeader) ? std::string() : current;
        auto release = [&](std::string& name) {
            if (name != source && name != current && name != data)
                EraseRead(name);
        };
        // The next step's result becomes current; the temporary it read goes at once.
        auto moveTo = [&](const std::string& next) {
            std::string read = current;
            current = next;
            release(read);
        };
        auto releaseData = [&] {
            std::string kept = data;
            data.clear();
            release(kept);
        };
        std::uint16_t salt = 0;
        ZarnHeader header {};
        bool withHeader = false;
        for (const Stage stage : plan.stages) {
            switch (stage) {
            case Stage::Compress:
                if (!CompressFile(current, temps[Cmp]))
                    return false;
                moveTo(temps[Cmp]);
                break;
            case Stage::Scramble:
                if (!ScrambleFile(current, temps[Enc], passphrase, salt))
                    return false;
                moveTo(temps[Enc]);
                break;
            case Stage::Encrypt: {
                // Encryption authenticates the header, so it is filled first; it stores no
                // CRC, and the texts and the date are sealed inside.
                header = SealedHeader(plan.compress, request.recipients.empty() ? Encrypted : ToRecipients);
                const SealedMetadata metadata =
                    MetadataFor(request.storesNoName ? "" : SealedName(source), message, dataLength);
                runKeys_ = KeysOf(request);
                const bool sealed = EncryptFile(current, temps[Enc], passphrase, header, metadata);
                runKeys_ = {};
                if (!sealed)
                    return false;
                moveTo(temps[Enc]);
                break;
            }
            case Stage::AddHeader:
                withHeader = plan.askHeader ? MessageBox(LoadString(HeaderQuestionText),
                                                         LoadString(HeaderQuestionCaption),
                                                         MB_YESNO | MB_ICONQUESTION) == IDYES
                                            : plan.header;
                if (withHeader) {
                    if (!plan.encrypt) {
                        header = FillHeader(plan.compress, plan.scramble, salt, plan.headerName, message);
                        std::uint32_t crc = checkedCrc_;
                        if (data != checked_ && !FileCrc32(*this, data, crc))
                            return false;
                        header.SetStoredCheck(crc);
                    }
                    releaseData();
                    if (!AddHeader(current, temps[Hea], header))
                        return false;
                    moveTo(temps[Hea]);
                }
                releaseData();
                break;
            case Stage::UuEncode:
                if (!UuEncodeFile(current, temps[Uue], plan.BeginLineName(withHeader)))
                    return false;
                moveTo(temps[Uue]);
                break;
            default:  // UuDecode: done first
                break;
            }
        }
        return WriteDestination(current, destination, source, request.overwrite);
    };

    const bool done = run();
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

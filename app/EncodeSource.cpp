#include "app/ZarnOperations.h"

#include <functional>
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
#include "app/StepLine.h"
#include "platform/GrowingFiles.h"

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
// as the next step has read it, and every one again at the end. On a large
// source the steps overlap, each reading the temporary the one before still
// writes (app/StepLine.h).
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
        StepLine line(*this, OverlapsSteps(DataLength(current)));
        // The data the header's check is taken of, kept until then.
        std::string data = plan.encrypt || !(plan.header || plan.askHeader) ? std::string() : current;
        // A temporary goes once the step after it has read it.
        auto release = [this, &source, &data](const std::string& name) {
            return [this, &source, &data, name] {
                if (name != source && name != data)
                    EraseRead(name);
            };
        };
        auto releaseData = [&] {
            std::string kept = data;
            data.clear();
            if (!kept.empty() && kept != source && kept != current)
                EraseRead(kept);
        };
        // Starts the next step, from the current file into `result`, which becomes current.
        auto start = [&](const std::string& result, std::function<bool(const std::string&)> step) {
            const std::string read = current;
            current = result;
            line.Start(result, [read, step = std::move(step)] { return step(read); }, release(read));
        };
        std::uint16_t salt = 0;
        ZarnHeader header {};
        bool withHeader = false;
        std::size_t compressed = 0;
        for (const Stage stage : plan.stages) {
            if (line.Failed())
                return false;
            switch (stage) {
            case Stage::Compress:
                compressed = line.Next();
                start(temps[Cmp], [this, &temps](const std::string& read) { return CompressFile(read, temps[Cmp]); });
                break;
            case Stage::Scramble:
                start(temps[Enc], [this, &temps, &passphrase, &salt](const std::string& read) {
                    return ScrambleFile(read, temps[Enc], passphrase, salt);
                });
                break;
            case Stage::Encrypt: {
                // Encryption authenticates the header, so it is filled first; it stores no
                // CRC, and the texts and the date are sealed inside.
                header = SealedHeader(plan.compress, request.recipients.empty() ? Encrypted : ToRecipients);
                const SealedMetadata metadata =
                    MetadataFor(request.storesNoName ? "" : SealedName(source), message, dataLength);
                runKeys_ = KeysOf(request);
                start(temps[Enc], [this, &temps, &passphrase, header, metadata](const std::string& read) {
                    return EncryptFile(read, temps[Enc], passphrase, header, metadata);
                });
                line.Then([this] { runKeys_ = {}; });
                break;
            }
            case Stage::AddHeader:
                if (plan.askHeader) {
                    // The question comes after the boxes of the steps before it.
                    if (!line.Finish())
                        return false;
                    withHeader = MessageBox(LoadString(HeaderQuestionText), LoadString(HeaderQuestionCaption),
                                            MB_YESNO | MB_ICONQUESTION) == IDYES;
                } else {
                    withHeader = plan.header;
                }
                if (withHeader) {
                    // Without compression the data's check is a step of its own, read once the
                    // steps before it are done; compression takes it on its way.
                    std::uint32_t crc = 0;
                    if (!plan.encrypt && !plan.compress) {
                        if (!line.Finish())
                            return false;
                        crc = checkedCrc_;
                        if (data != checked_ && !FileCrc32(*this, data, crc))
                            return false;
                    }
                    line.Then(releaseData);
                    const bool overlapped = line.Overlapped();
                    start(temps[Hea], [this, &line, &plan, &temps, &salt, &message, header, crc, compressed,
                                       overlapped](const std::string& read) mutable {
                        if (!plan.encrypt) {
                            // The check comes with the compressed data, the salt before the scrambled.
                            if (plan.compress && !line.Ended(compressed))
                                return false;
                            if (overlapped && plan.scramble && platform::FinalLength(temps[Enc]) < 0)
                                return false;
                            header = FillHeader(plan.compress, plan.scramble, salt, plan.headerName, message);
                            header.SetStoredCheck(plan.compress ? checkedCrc_ : crc);
                        }
                        return AddHeader(read, temps[Hea], header);
                    });
                }
                line.Then(releaseData);
                break;
            case Stage::UuEncode:
                start(temps[Uue], [this, &temps, name = plan.BeginLineName(withHeader)](const std::string& read) {
                    return UuEncodeFile(read, temps[Uue], name);
                });
                break;
            default:  // UuDecode: done first
                break;
            }
        }
        if (line.Failed())
            return false;
        const std::string last = current;
        line.Start("", [&, last] { return WriteDestination(last, destination, source, request.overwrite); });
        return line.Finish();
    };

    const bool done = run();
    runKeys_ = {};
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

#include "app/ZarnOperations.h"

#include <functional>
#include <optional>
#include <vector>

#include "transfer/Failure.h"
#include "transfer/FileCrc32.h"
#include "codec/Encryption.h"
#include "transfer/Reports.h"
#include "transfer/Plan.h"
#include "transfer/TempName.h"
#include "transfer/HeaderCheck.h"
#include "transfer/IdentityFile.h"
#include "app/StepLine.h"
#include "platform/FileStatus.h"

namespace zarn {
namespace {

// In the order of TemporaryPrefixes(Temporaries::Decode).
enum DecodeTemp { Cmp, Enc, Hea, Uud };

} // namespace

bool ZarnOperations::MatchesStoredCheck(const std::string& data, const ZarnHeader& header)
{
    const std::optional<std::uint32_t> stored = header.StoredCheck();
    if (!stored)
        return true;
    std::uint32_t crc = checkedCrc_;
    if (data != checked_ && !FileCrc32(*this, data, crc))
        return false;
    if (crc == *stored)
        return true;
    ShowFailure(*this, Failure::Damaged, data, {});
    return false;
}

bool ZarnOperations::OpenIdentity(const std::string& passphrase, std::vector<KeyPair>& identity)
{
    KeyPair pair;
    const Failure fault = IdentityFile.empty() ? Failure::Read : ReadIdentity(IdentityFile, passphrase, pair);
    if (fault == Failure::Read) {
        ShowFailure(*this, NoIdentityText);
        return false;
    }
    if (fault != Failure::None) {
        (void)EndWith(*this, fault, IdentityFile, IdentityFile);
        return false;
    }
    identity.push_back(std::move(pair));
    return true;
}

// Checks the analysed header, then uudecodes (when uuencoded), strips the
// header, descrambles or decrypts and decompresses as the header says, each into the next
// temporary file, compares the result with the header's check when it carries
// one, and copies the result to the destination. On a large source the steps
// overlap as in Encode.
TransferOutcome ZarnOperations::Decode(const TransferRequest& request, const SourceAnalysis& analysis)
{
    const ZarnHeader& header = analysis.header;
    if (!CheckDecodable(*this, header))
        return TransferOutcome::Failed;

    const std::string& source = request.source;
    const std::string& destination = request.destination;
    std::string passphrase = request.passphrase;

    const Plan plan = DecodePlan(analysis);
    checked_.clear();
    PlaceTemporariesFor(source, plan);
    // Named before the first step.
    const std::vector<std::string> temps = NameTemporaries(Temporaries::Decode);

    auto run = [&]() -> bool {
        std::string current = source;
        // The steps look at the source again: a text the analysis missed is uudecoded too.
        if (!UuDecodeFirst(source, temps[Uud], current))
            return false;
        const platform::FileStatus data = platform::StatusOf(current);
        StepLine line(*this, OverlapsSteps(data.IsRegular() ? data.size : -1));
        // Starts the next step, from the current file into `result`, which becomes current;
        // the temporary it reads goes once it has read it.
        auto start = [&](const std::string& result, std::function<bool(const std::string&)> step) {
            const std::string read = current;
            current = result;
            line.Start(result, [read, step = std::move(step)] { return step(read); }, [this, read, &source] {
                if (read != source)
                    EraseRead(read);
            });
        };
        for (const Stage stage : plan.stages) {
            if (line.Failed())
                return false;
            switch (stage) {
            case Stage::StripHeader:
                start(temps[Hea], [this, &temps](const std::string& read) { return StripHeader(read, temps[Hea]); });
                break;
            case Stage::Descramble:
                start(temps[Enc], [this, &temps, &passphrase, &header](const std::string& read) {
                    return DescrambleFile(read, temps[Enc], passphrase, header.GetSalt());
                });
                break;
            case Stage::Decrypt: {
                std::vector<KeyPair> identity;
                if (header.ScramblingMethod == ToRecipients && !request.identities) {
                    // Opening the identity may show a box: after those of the steps before.
                    if (!line.Finish() || !OpenIdentity(passphrase, identity))
                        return false;
                }
                runKeys_ = KeysOf(request);
                if (!identity.empty())
                    runKeys_.identities = identity;
                start(temps[Enc], [this, &temps, &passphrase, &header](const std::string& read) {
                    return DecryptFile(read, temps[Enc], passphrase, StoredForm(header));
                });
                line.Then([this] { runKeys_ = {}; });
                break;
            }
            case Stage::Decompress:
                start(temps[Cmp], [this, &temps](const std::string& read) { return DecompressFile(read, temps[Cmp]); });
                break;
            default:  // UuDecode: done first
                break;
            }
        }
        const std::optional<std::uint32_t> stored = header.StoredCheck();
        if (!line.Overlapped() || line.Next() == 0 || (stored && !plan.compress)) {
            // The check reads the result whole, once it is there.
            if (!line.Finish() || !MatchesStoredCheck(current, header))
                return false;
            line.Start("", [&] { return WriteDestination(current, destination, source, request.overwrite); });
            return line.Finish();
        }
        // Decompressing takes the check on its way: the destination is copied as the data
        // comes, and replaces the old one only once the data matches the check.
        const std::size_t restored = line.Next() - 1;
        const std::size_t writing = line.Next();
        line.Start("", [&, restored] {
            return WriteCheckedDestination(current, destination, source, request.overwrite, [&, restored] {
                return line.Ended(restored) && (!stored || checkedCrc_ == *stored);
            });
        });
        if (!line.Finish(writing) || !MatchesStoredCheck(current, header))
            return false;
        return line.Finish();
    };

    const bool done = run();
    runKeys_ = {};
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

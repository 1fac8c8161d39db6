#include "app/ZarnOperations.h"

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
// one, and copies the result to the destination.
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
        // The next step's result becomes current; the temporary it read goes at once.
        auto moveTo = [&](const std::string& next) {
            if (current != source)
                EraseRead(current);
            current = next;
        };
        // The steps look at the source again: a text the analysis missed is uudecoded too.
        if (!UuDecodeFirst(source, temps[Uud], current))
            return false;
        for (const Stage stage : plan.stages) {
            switch (stage) {
            case Stage::StripHeader:
                if (!StripHeader(current, temps[Hea]))
                    return false;
                moveTo(temps[Hea]);
                break;
            case Stage::Descramble:
                if (!DescrambleFile(current, temps[Enc], passphrase, header.GetSalt()))
                    return false;
                moveTo(temps[Enc]);
                break;
            case Stage::Decrypt: {
                std::vector<KeyPair> identity;
                if (header.ScramblingMethod == ToRecipients && !request.identities &&
                    !OpenIdentity(passphrase, identity))
                    return false;
                runKeys_ = KeysOf(request);
                if (!identity.empty())
                    runKeys_.identities = identity;
                const bool opened = DecryptFile(current, temps[Enc], passphrase, StoredForm(header));
                runKeys_ = {};
                if (!opened)
                    return false;
                moveTo(temps[Enc]);
                break;
            }
            case Stage::Decompress:
                if (!DecompressFile(current, temps[Cmp]))
                    return false;
                moveTo(temps[Cmp]);
                break;
            default:  // UuDecode: done first
                break;
            }
        }
        if (!MatchesStoredCheck(current, header))
            return false;
        return WriteDestination(current, destination, source, request.overwrite);
    };

    const bool done = run();
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

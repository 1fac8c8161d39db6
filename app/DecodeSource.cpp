#include "app/ZarnOperations.h"

#include <array>
#include <optional>

#include "codec/Crc32.h"
#include "transfer/FileCrc32.h"
#include "codec/Encryption.h"
#include "transfer/MessageBox.h"
#include "transfer/Reports.h"
#include "transfer/TempName.h"
#include "app/DialogItems.h"
#include "transfer/HeaderCheck.h"
#include "transfer/IdentityFile.h"
#include "transfer/PipelineTexts.h"

namespace zarn {
namespace {

enum DecodeTemp { Cmp, Enc, Hea, Uud };

} // namespace

bool ZarnOperations::MatchesStoredCheck(const std::string& data)
{
    const std::optional<std::uint32_t> stored = SourceHeader.StoredCheck();
    if (!stored)
        return true;
    std::uint32_t crc = 0;
    if (!FileCrc32(*this, data, crc))
        return false;
    if (crc == *stored)
        return true;
    ShowFailure(*this, DamagedFileText);
    return false;
}

bool ZarnOperations::OpenIdentity(const std::string& passphrase, std::vector<KeyPair>& identity)
{
    KeyPair pair;
    const stream::Fault fault = IdentityFile.empty() ? stream::Fault::Read : ReadIdentity(IdentityFile, passphrase, pair);
    if (fault == stream::Fault::Read) {
        ShowFailure(*this, NoIdentityText);
        return false;
    }
    if (fault != stream::Fault::None) {
        (void)stream::Report(*this, fault, IdentityFile, IdentityFile);
        return false;
    }
    identity.push_back(std::move(pair));
    return true;
}

// Checks the analysed header, then uudecodes (when uuencoded), strips the
// header, descrambles or decrypts and decompresses as the header says, each into the next
// temporary file, compares the result with the header's check when it carries
// one, and copies the result to the destination.
TransferOutcome ZarnOperations::Decode(const TransferRequest& request)
{
    if (!CheckDecodable(*this, SourceHeader))
        return TransferOutcome::Failed;

    const std::string& source = request.source;
    const std::string& destination = request.destination;
    std::string passphrase = request.passphrase;

    std::array<std::string, 4> temps;
    PlaceTemporariesFor(source);
    // Named before the first step, in this order: each name costs one draw.
    temps[Cmp] = MakeTempName("CMP");
    temps[Enc] = MakeTempName("ENC");
    temps[Hea] = MakeTempName("HEA");
    temps[Uud] = MakeTempName("UUD");

    auto run = [&]() -> bool {
        std::string current = source;
        if (!UuDecodeFirst(source, temps[Uud], current))
            return false;
        if (!StripHeader(current, temps[Hea]))
            return false;
        current = temps[Hea];
        if (SourceHeader.ScramblingMethod == Scrambled) {
            if (!DescrambleFile(current, temps[Enc], passphrase, SourceHeader.GetSalt()))
                return false;
            current = temps[Enc];
        }
        if (SourceHeader.ScramblingMethod == Encrypted || SourceHeader.ScramblingMethod == ToRecipients) {
            std::vector<KeyPair> identity;
            if (SourceHeader.ScramblingMethod == ToRecipients && !request.identities && !OpenIdentity(passphrase, identity))
                return false;
            runKeys_ = KeysOf(request);
            if (!identity.empty())
                runKeys_.identities = identity;
            const bool opened = DecryptFile(current, temps[Enc], passphrase, StoredForm(SourceHeader));
            runKeys_ = {};
            if (!opened)
                return false;
            current = temps[Enc];
        }
        if (SourceHeader.CompressionMethod == Compressed) {
            if (!DecompressFile(current, temps[Cmp]))
                return false;
            current = temps[Cmp];
        }
        if (!MatchesStoredCheck(current))
            return false;
        return WriteDestination(current, destination, source, request.overwrite);
    };

    const bool done = run();
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

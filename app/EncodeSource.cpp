#include "app/ZarnOperations.h"

#include <array>
#include <sys/stat.h>

#include "codec/Crc32.h"
#include "transfer/FileCrc32.h"
#include "transfer/FileKeys.h"
#include "codec/Encryption.h"
#include "transfer/MessageBox.h"
#include "transfer/TempName.h"
#include "app/DialogItems.h"
#include "transfer/Names.h"
#include "transfer/PipelineTexts.h"

namespace zarn {
namespace {
enum EncodeTemp { Cmp, Enc, Hea, Uue, Uuf };

// The length of the file `name`, or -1. A uudecoded source counts as one of
// unknown length, as for zarn-cli's stream, which cannot know it beforehand.
std::int64_t DataLength(const std::string& name)
{
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}
}

// Uudecode (when uuencoded), compress, scramble or encrypt, add a header (with
// the CRC-32 of the data unless encrypted), uuencode, each into the next temporary file, then copy the last
// one to the destination.
// The destination is written only by that copy; every temporary is erased.
TransferOutcome ZarnOperations::Encode(const TransferRequest& request)
{
    const std::string& source = request.source;
    const std::string& destination = request.destination;
    std::string passphrase = request.passphrase;
    const std::string& message = request.message;
    const std::string sourceBase = BaseName(source);
    const std::string destinationBase = BaseName(destination);

    std::array<std::string, 5> temps;
    PlaceTemporariesFor(source);
    // Named before the first step, in this order: each name costs one draw.
    temps[Cmp] = MakeTempName("CMP");
    temps[Enc] = MakeTempName("ENC");
    temps[Hea] = MakeTempName("HEA");
    temps[Uue] = MakeTempName("UUE");
    temps[Uuf] = MakeTempName("UUF");

    auto run = [&]() -> bool {
        std::string current = source;
        if (!UuDecodeFirst(source, temps[Uuf], current))
            return false;
        const std::string data = current;
        const bool compressed = request.compress;
        if (compressed) {
            if (!CompressFile(current, temps[Cmp]))
                return false;
            current = temps[Cmp];
        }
        const bool toRecipients = !request.recipients.empty();
        const bool encrypted = (!passphrase.empty() && request.protection == Protection::Encrypt) || toRecipients;
        const bool scrambled = !passphrase.empty() && !encrypted;
        std::uint16_t salt = 0;
        if (scrambled) {
            if (!ScrambleFile(current, temps[Enc], passphrase, salt))
                return false;
            current = temps[Enc];
        }
        // Encryption authenticates the header, so it is filled first; it stores no
        // CRC, and the texts and the date are sealed inside.
        ZarnHeader header {};
        if (encrypted) {
            header = SealedHeader(compressed, toRecipients ? ToRecipients : Encrypted);
            const SealedMetadata metadata =
                MetadataFor(request.storesNoName ? "" : SealedName(source), message,
                            data == source ? DataLength(data) : -1);
            runKeys_ = KeysOf(request);
            const bool sealed = EncryptFile(current, temps[Enc], passphrase, header, metadata);
            runKeys_ = {};
            if (!sealed)
                return false;
            current = temps[Enc];
        }
        bool withHeader = compressed || scrambled || encrypted ||
                          (request.askHeader ? MessageBox(LoadString(HeaderQuestionText), LoadString(HeaderQuestionCaption),
                                                          MB_YESNO | MB_ICONQUESTION) == IDYES
                                             : request.headerAnswer);
        if (withHeader) {
            if (!encrypted) {
                header = FillHeader(compressed, scrambled, salt, request.storesNoName ? "" : sourceBase, message);
                std::uint32_t crc = 0;
                if (!FileCrc32(*this, data, crc))
                    return false;
                header.SetStoredCheck(crc);
            }
            if (!AddHeader(current, temps[Hea], header))
                return false;
            current = temps[Hea];
        }
        if (request.uuencode) {
            if (!UuEncodeFile(current, temps[Uue], withHeader ? destinationBase : sourceBase))
                return false;
            current = temps[Uue];
        }
        return WriteDestination(current, destination, source, request.overwrite);
    };

    const bool done = run();
    WipeText(passphrase);
    return EndRun(done, destination, temps);
}

} // namespace zarn

#include "pipeline/ZarnOperations.h"

#include <array>

#include "engine/Crc32.h"
#include "engine/MessageBox.h"
#include "engine/TempName.h"
#include "pipeline/DialogItems.h"
#include "pipeline/Names.h"
#include "pipeline/PipelineTexts.h"

namespace zarn {
namespace {
enum EncodeTemp { Cmp, Enc, Hea, Uue, Uuf };
}

// Uudecode (when uuencoded), compress, scramble, add a header (with the CRC-32
// of the data), uuencode, each into the next temporary file, then copy the last
// one to the destination.
// The destination is written only by that copy; every temporary is erased.
void ZarnOperations::EncodeSource()
{
    const std::string source = ItemText(item::SourceName);
    const std::string destination = ItemText(item::DestinationName);
    const std::string passphrase = ItemText(item::Passphrase);
    const std::string message = ItemText(item::Message);
    const std::string sourceBase = BaseName(source);
    const std::string destinationBase = BaseName(destination);

    std::array<std::string, 5> temps;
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
        const bool compressed = CheckState(item::Compress) == 1;
        if (compressed) {
            if (!CompressFile(current, temps[Cmp]))
                return false;
            current = temps[Cmp];
        }
        const bool scrambled = !passphrase.empty();
        std::uint16_t salt = 0;
        if (scrambled) {
            if (!ScrambleFile(current, temps[Enc], passphrase, salt))
                return false;
            current = temps[Enc];
        }
        bool withHeader = compressed || scrambled ||
                          MessageBox(LoadString(HeaderQuestionText), LoadString(HeaderQuestionCaption),
                                     MB_YESNO | MB_ICONQUESTION) == IDYES;
        if (withHeader) {
            ZarnHeader header = FillHeader(compressed, scrambled, salt, sourceBase, message);
            std::uint32_t crc = 0;
            if (!FileCrc32(*this, data, crc))
                return false;
            header.SetStoredCheck(crc);
            if (!AddHeader(current, temps[Hea], header))
                return false;
            current = temps[Hea];
        }
        if (CheckState(item::Uuencode) == 1) {
            if (!UuEncodeFile(current, temps[Uue], withHeader ? destinationBase : sourceBase))
                return false;
            current = temps[Uue];
        }
        return CopyFile(current, destination);
    };

    EndRun(run(), destination, temps);
}

} // namespace zarn

/*
 * Binds the free step functions to one object: a virtual step forwards to its free function along
 * with the host that takes the reports and supplies the texts. Most steps get that host from
 * StepsHost, while uudecoding and erasing pass this object directly. Compressing and decompressing
 * also record a file name and its CRC-32 for a later check, and encrypting and decrypting join the
 * run's keys with the passphrase of the call. The dialog operations do nothing here, so a front
 * end without a dialog need not override them.
 */
#include "app/ZarnOperations.h"

#include "app/StepLine.h"

#include "transfer/CompressSteps.h"
#include "transfer/CopyErase.h"
#include "codec/Encryption.h"
#include "transfer/EncryptionSteps.h"
#include "transfer/HeaderSteps.h"
#include "transfer/Reports.h"
#include "transfer/Scrambler.h"
#include "transfer/Uuencode.h"
#include "platform/TempNames.h"
#include "transfer/StringTable.h"

namespace zarn {

// StepHost

void ZarnOperations::ReportOpenReadError(const std::string& name) { ShowReport(*this, OpenReadErrorText, name); }
void ZarnOperations::ReportCreateError(const std::string& name) { ShowReport(*this, CreateErrorText, name); }
void ZarnOperations::ReportOpenEraseError(const std::string& name) { ShowReport(*this, OpenEraseErrorText, name); }
void ZarnOperations::ReportReadError(const std::string& name) { ShowReport(*this, ReadErrorText, name); }
void ZarnOperations::ReportWriteError(const std::string& name) { ShowReport(*this, WriteErrorText, name); }
std::string ZarnOperations::LoadString(std::uint16_t id) { return StringText(id); }

// Looked up again for each step, because the answer depends on the thread the step runs on; null
// means there is no step line, and the reports come straight to this object.
StepHost& ZarnOperations::StepsHost()
{
    StepHost* line = StepLineHost();
    return line ? *line : *this;
}

// Dialog operations: nothing without a dialog.

void ZarnOperations::SetItemTextFromResource(int, std::uint16_t) {}
void ZarnOperations::DestinationChosen(const std::string&) {}
void ZarnOperations::UpdateButtons() {}
std::string ZarnOperations::ItemText(int) { return {}; }
int ZarnOperations::CheckState(int) { return 0; }

// Works on the analysis last left in Source, so the source has to be probed first. The outcome can
// be dropped because the run shows it at its end.
void ZarnOperations::EncodeSource(TransferRequest request)
{
    (void)Encode(request, Source);
    // The request came by value, so this wipes the copy held here; a caller that did not move its
    // request in still holds its own passphrase.
    WipeText(request.passphrase);
}

void ZarnOperations::DecodeSource(TransferRequest request)
{
    (void)Decode(request, Source);
    WipeText(request.passphrase);
}

// Steps

int ZarnOperations::UuDecodeFile(const std::string& source, const std::string& destination,
                                 std::string& nameOut, bool fullMode)
{
    // The zarn:: is needed here and in the steps below: inside the class the plain name finds the
    // member, which hides the free function.
    return zarn::UuDecodeFile(*this, source, destination, nameOut, fullMode);
}

int ZarnOperations::ReadHeader(const std::string& name, ZarnHeader& header)
{
    return zarn::ReadHeader(StepsHost(), name, header);
}

bool ZarnOperations::CompressFile(const std::string& source, const std::string& destination)
{
    // Cleared first, so that a failed step cannot leave an earlier file's name beside a CRC-32
    // that no longer belongs to it.
    checked_.clear();
    if (!zarn::CompressFile(StepsHost(), source, destination, checkedCrc_))
        return false;
    // Set only after success. The CRC-32 is that of the plain data, which is the source here and
    // the destination in DecompressFile.
    checked_ = source;
    return true;
}

bool ZarnOperations::ScrambleFile(const std::string& source, const std::string& destination,
                                  const std::string& passphrase, std::uint16_t& saltOut)
{
    return zarn::ScrambleFile(StepsHost(), source, destination, passphrase, saltOut);
}

bool ZarnOperations::AddHeader(const std::string& source, const std::string& destination,
                               const ZarnHeader& header)
{
    return zarn::AddHeader(StepsHost(), source, destination, header);
}

bool ZarnOperations::UuEncodeFile(const std::string& source, const std::string& destination,
                                  const std::string& name)
{
    return zarn::UuEncodeFile(StepsHost(), source, destination, name);
}

bool ZarnOperations::EraseFile(const std::string& name) { return zarn::EraseFile(*this, name); }

bool ZarnOperations::CopyFile(const std::string& source, const std::string& destination)
{
    return zarn::CopyFile(StepsHost(), source, destination);
}

bool ZarnOperations::WriteDestination(const std::string& source, const std::string& destination,
                                      const std::string& original, bool overwrite)
{
    // The {} is an empty std::function, which throws when called, so the step has to test it
    // before use.
    return WriteCheckedDestination(source, destination, original, overwrite, {});
}

bool ZarnOperations::WriteCheckedDestination(const std::string& source, const std::string& destination,
                                             const std::string& original, bool overwrite,
                                             const std::function<bool()>& beforeCommit)
{
    // A source of ZARN's own (the clipboard, a pipe) gives a private mode and the current time.
    platform::FileAttributes attributes =
        platform::IsTemporary(original) ? platform::FileAttributes {} : platform::AttributesOf(original);
    return zarn::WriteDestination(StepsHost(), source, destination, overwrite, attributes, beforeCommit);
}

bool ZarnOperations::StripHeader(const std::string& source, const std::string& destination)
{
    return zarn::StripHeader(StepsHost(), source, destination);
}

bool ZarnOperations::DescrambleFile(const std::string& source, const std::string& destination,
                                    const std::string& passphrase, std::uint16_t salt)
{
    return zarn::DescrambleFile(StepsHost(), source, destination, passphrase, salt);
}

bool ZarnOperations::DecompressFile(const std::string& source, const std::string& destination)
{
    checked_.clear();
    if (!zarn::DecompressFile(StepsHost(), source, destination, checkedCrc_))
        return false;
    checked_ = destination;
    return true;
}

bool ZarnOperations::EncryptFile(const std::string& source, const std::string& destination,
                                 const std::string& passphrase, const ZarnHeader& header,
                                 const SealedMetadata& metadata)
{
    // A copy, so that runKeys_ keeps only the recipients and identities and this call's passphrase
    // is not stored in the object.
    FileKeys keys = runKeys_;
    keys.passphrase = passphrase;
    return zarn::EncryptFile(StepsHost(), source, destination, keys, header, metadata);
}

bool ZarnOperations::DecryptFile(const std::string& source, const std::string& destination,
                                 const std::string& passphrase, const ZarnHeader& header)
{
    FileKeys keys = runKeys_;
    keys.passphrase = passphrase;
    // SealedFound is passed by address for the step to fill, so the next decryption may replace
    // what it holds.
    return zarn::DecryptFile(StepsHost(), source, destination, keys, header, &SealedFound);
}

} // namespace zarn

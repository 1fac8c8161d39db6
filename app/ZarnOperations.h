#pragma once
// The transfer steps and the pipelines as operations of one object, the host of
// them all. The dialog, the console front end and the test fakes derive from it
// and supply the services: the StepHost operations and, for the dialog, the few
// display operations the pipelines use. A run takes a TransferRequest and
// returns its outcome; the dialog builds its request from its items. Steps and
// pipelines call each other only through these virtual operations, so a host
// may observe or replace any of them.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "transfer/StepHost.h"
#include "codec/ZarnHeader.h"
#include "codec/SealedMetadata.h"
#include "transfer/FileKeys.h"
#include "transfer/SourceAnalysis.h"
#include "transfer/TransferRequest.h"

namespace zarn {

class ZarnOperations : public StepHost {
public:
    // The last analysis of the dialog's source.
    SourceAnalysis Source;
    // The user agreed to replace the destination (the overwrite question).
    bool OverwriteConsent = false;
    // The sealed metadata of the last encrypted file decrypted.
    SealedMetadata SealedFound {};
    // Files encrypted to recipients: the public keys chosen for encoding (in
    // place of the passphrase), and the identity file that decodes them,
    // opened with the passphrase.
    std::vector<PublicKey> ChosenRecipients;
    std::string IdentityFile;

    // Dialog operations the pipelines use; a front end without a dialog has
    // no items (empty texts, nothing ticked) and no display.
    virtual void SetItemTextFromResource(int item, std::uint16_t stringId);
    virtual void DestinationChosen(const std::string& name);
    virtual void UpdateButtons();
    // The text of an edit item (source 101, destination 111, passphrase 104, message 105).
    virtual std::string ItemText(int item);
    // The state of a check box (uuencode 107, compress 122, encrypt 150); ticked when exactly 1.
    virtual int CheckState(int item);

    // StepHost: the reports show a box through MessageBox; texts come from the table.
    void ReportOpenReadError(const std::string& name) override;
    void ReportCreateError(const std::string& name) override;
    void ReportOpenEraseError(const std::string& name) override;
    void ReportReadError(const std::string& name) override;
    void ReportWriteError(const std::string& name) override;
    std::string LoadString(std::uint16_t id) override;

    // Steps and pipelines.
    [[nodiscard]] virtual int UuDecodeFile(const std::string& source, const std::string& destination,
                                           std::string& nameOut, bool fullMode);
    // Analyses `source` into Source; true when it carries a header, at byte 0
    // or inside a uuencoded body.
    virtual bool ProbeSource(const std::string& source);
    [[nodiscard]] virtual int ReadHeader(const std::string& name, ZarnHeader& header);
    [[nodiscard]] virtual bool CompressFile(const std::string& source, const std::string& destination);
    [[nodiscard]] virtual bool ScrambleFile(const std::string& source, const std::string& destination,
                                            const std::string& passphrase, std::uint16_t& saltOut);
    [[nodiscard]] virtual bool AddHeader(const std::string& source, const std::string& destination,
                                         const ZarnHeader& header);
    [[nodiscard]] virtual bool UuEncodeFile(const std::string& source, const std::string& destination,
                                            const std::string& name);
    // The two sequences on the run the dialog asks for, for the source of the
    // last analysis; the request's passphrase is wiped once the run is over.
    virtual void DecodeSource(TransferRequest request);
    virtual void EncodeSource(TransferRequest request);
    // The sequences on a request and the analysis of its source; the
    // dialog's display follows them as before.
    [[nodiscard]] TransferOutcome Decode(const TransferRequest& request, const SourceAnalysis& analysis);
    [[nodiscard]] TransferOutcome Encode(const TransferRequest& request, const SourceAnalysis& analysis);
    // False after a report (see transfer/CopyErase.h).
    virtual bool EraseFile(const std::string& name);
    [[nodiscard]] virtual bool CopyFile(const std::string& source, const std::string& destination);
    // The last step of both pipelines: `source` becomes `destination`, with the
    // mode and time of the run's source `original`; an existing destination is
    // replaced only with `overwrite`.
    [[nodiscard]] virtual bool WriteDestination(const std::string& source, const std::string& destination,
                                                const std::string& original, bool overwrite);
    [[nodiscard]] virtual bool StripHeader(const std::string& source, const std::string& destination);
    [[nodiscard]] virtual bool DescrambleFile(const std::string& source, const std::string& destination,
                                              const std::string& passphrase, std::uint16_t salt);
    [[nodiscard]] virtual bool DecompressFile(const std::string& source, const std::string& destination);
    // Methods 3 and 4 (to the run's recipients); `header` is the header as
    // stored in front of the result, `metadata` is sealed inside.
    [[nodiscard]] virtual bool EncryptFile(const std::string& source, const std::string& destination,
                                           const std::string& passphrase, const ZarnHeader& header,
                                           const SealedMetadata& metadata = {});
    [[nodiscard]] virtual bool DecryptFile(const std::string& source, const std::string& destination,
                                           const std::string& passphrase, const ZarnHeader& header);

protected:
    // The host the steps report to: this object, or on a step's own thread
    // the queue that keeps its calls in their order (app/StepLine.h).
    StepHost& StepsHost();
    // WriteDestination, the new destination replacing the old one only once
    // `beforeCommit` agrees (false: it goes, unreported).
    [[nodiscard]] bool WriteCheckedDestination(const std::string& source, const std::string& destination,
                                               const std::string& original, bool overwrite,
                                               const std::function<bool()>& beforeCommit);
    // The first step of both pipelines: when `source` is uuencoded it is decoded
    // into `temp`, which becomes `current`. False for a damaged text (shown).
    [[nodiscard]] bool UuDecodeFirst(const std::string& source, const std::string& temp, std::string& current);
    // Erases a temporary the next step has read, on a thread of its own while
    // the run goes on; a failure is left to the erase at the end of the run,
    // which waits for these first and reports it.
    void EraseRead(const std::string& temp);
    // True when `data` matches the CRC-32 in `header`, or it stores none; a
    // mismatch shows the damaged-file message.
    [[nodiscard]] bool MatchesStoredCheck(const std::string& data, const ZarnHeader& header);
    // The end of every run: on success the destination is shown again; the
    // temporaries are erased in order; the outcome is shown and returned
    // (Interrupted when a stop was requested).
    // Reads IdentityFile with `passphrase` into `identity`; false after a box.
    [[nodiscard]] bool OpenIdentity(const std::string& passphrase, std::vector<KeyPair>& identity);
    TransferOutcome EndRun(bool done, const std::string& destination, std::span<const std::string> temps);
    // The recipients and identities of the run going on (no passphrase).
    FileKeys runKeys_ {};
    // The file CompressFile read or DecompressFile wrote last and the CRC-32
    // of its bytes, so the data's check need not read it again.
    std::string checked_;
    std::uint32_t checkedCrc_ = 0;
    // The erases EraseRead started; leaving the vector joins them.
    std::vector<std::jthread> erasing_;
};

} // namespace zarn

/*
 * Turns the fault that ended a run into a message for the user and an outcome for the caller. A
 * read fault names the input and a write fault the output, while the other reported faults show
 * texts of their own.
 */
#include "transfer/StreamFaults.h"

#include "transfer/MessageBox.h"
#include "transfer/Reports.h"
#include "transfer/PipelineTexts.h"
#include "platform/Interrupt.h"

namespace zarn::stream {

TransferOutcome Report(StepHost& host, Fault fault, const std::string& inputName, const std::string& outputName)
{
    // A stop may have ended the input early: what was written is not the whole result.
    if (fault == Fault::Interrupted || platform::StopRequested())
        return TransferOutcome::Interrupted;
    if (fault == Fault::None)
        return TransferOutcome::Successful;
    // None and Interrupted have returned by now, and so has any fault met after a stop request,
    // which is dropped without a message. Whatever gets here ends as Failed.
    switch (fault) {
    case Fault::Read: host.ReportReadError(inputName); break;
    case Fault::Write: host.ReportWriteError(outputName); break;
    case Fault::DamagedUuencode:
        host.MessageBox(host.LoadString(DamagedUuencodeText), host.LoadString(DamagedUuencodeCaption),
                        MB_OK | MB_ICONHAND);
        break;
    case Fault::WrongPassphrase:
        ShowFailure(host, WrongPassphraseText);
        break;
    case Fault::Damaged: ShowFailure(host, DamagedFileText); break;
    case Fault::UnknownLayout:
        host.MessageBox(host.LoadString(UnknownScramblingText), host.LoadString(UnknownScramblingCaption),
                        MB_OK | MB_ICONEXCLAMATION);
        break;
    case Fault::NoMemory:
        ShowFailure(host, NoMemoryText);
        break;
    case Fault::NotForUs: ShowFailure(host, NotForUsText); break;
    default: break;
    }
    return TransferOutcome::Failed;
}

} // namespace zarn::stream

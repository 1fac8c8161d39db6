/*
 * Turns the Failure a run ended with into a message for the user and a TransferOutcome. EndWith
 * settles the failure through RunEnded, where a requested stop overrides any other result, and
 * calls ShowFailure only for what is left as a real failure. Reports go through the StepHost, so
 * nothing here opens a window itself.
 */
#include "transfer/Failure.h"

#include "transfer/MessageBox.h"
#include "transfer/PipelineTexts.h"
#include "transfer/Reports.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"

namespace zarn {
namespace {

void Box(StepHost& host, std::uint16_t text, std::uint16_t caption, unsigned icon)
{
    host.MessageBox(host.LoadString(text), host.LoadString(caption), MB_OK | icon);
}

} // namespace

void ShowFailure(StepHost& host, Failure failure, const std::string& inputName, const std::string& outputName)
{
    switch (failure) {
    case Failure::None:
    case Failure::Interrupted:
    // Already reported where it happened, so a second box would repeat it.
    case Failure::Shown: break;
    case Failure::Read: host.ReportReadError(inputName); break;
    case Failure::Write: host.ReportWriteError(outputName); break;
    case Failure::DamagedUuencode: Box(host, DamagedUuencodeText, DamagedUuencodeCaption, MB_ICONHAND); break;
    // Not a recursion: the call with two arguments picks another overload, which takes the text.
    case Failure::WrongPassphrase: ShowFailure(host, WrongPassphraseText); break;
    case Failure::Damaged: ShowFailure(host, DamagedFileText); break;
    case Failure::NoMemory: ShowFailure(host, NoMemoryText); break;
    case Failure::NotForUs: ShowFailure(host, NotForUsText); break;
    case Failure::UnknownFormat: Box(host, UnknownFormatText, UnknownFormatCaption, MB_ICONEXCLAMATION); break;
    case Failure::UnknownCompression:
        Box(host, UnknownCompressionText, UnknownCompressionCaption, MB_ICONEXCLAMATION);
        break;
    case Failure::UnknownLayout:
    case Failure::UnknownScrambling:
        Box(host, UnknownScramblingText, UnknownScramblingCaption, MB_ICONEXCLAMATION);
        break;
    }
}

Failure RunEnded(Failure failure, int reason)
{
    // Set before anything is shown, since the read and write reports take their ending from this
    // thread's reason. Zero keeps the reason already there.
    if (reason != 0)
        platform::SetFailureReason(reason);
    // Even None becomes Interrupted after a stop, so a cut-off run is not taken for a complete
    // one.
    return platform::StopRequested() ? Failure::Interrupted : failure;
}

TransferOutcome EndWith(StepHost& host, Failure failure, const std::string& inputName, const std::string& outputName,
                        int reason)
{
    failure = RunEnded(failure, reason);
    if (failure == Failure::Interrupted)
        return TransferOutcome::Interrupted;
    if (failure == Failure::None)
        return TransferOutcome::Successful;
    ShowFailure(host, failure, inputName, outputName);
    return TransferOutcome::Failed;
}

} // namespace zarn

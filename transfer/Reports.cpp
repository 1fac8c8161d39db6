/*
 * Builds failure texts from the host's numbered strings and shows them under one shared caption;
 * the file reports also take up the reason the platform keeps for the last failure.
 */
#include "transfer/Reports.h"

#include "transfer/MessageBox.h"
#include "platform/Files.h"

namespace zarn {

std::string FormatText(const std::string& format, const std::string& argument)
{
    std::string text = format;
    auto at = text.find("%s");
    if (at != std::string::npos)
        text.replace(at, 2, argument);
    return text;
}

void ShowReport(StepHost& host, std::uint16_t formatId, const std::string& name)
{
    host.MessageBox(WithReason(FormatText(host.LoadString(formatId), name)), host.LoadString(OperationFailedText),
                    MB_OK | MB_ICONHAND);
}

std::string WithReason(const std::string& text)
{
    const std::string reason = platform::ReasonText(platform::FailureReason());
    // Cleared once used, so that a later report does not end with the reason of this failure.
    platform::SetFailureReason(0);
    return reason.empty() ? text : text + " " + reason + ".";
}

void ShowFailure(StepHost& host, std::uint16_t textId)
{
    host.MessageBox(host.LoadString(textId), host.LoadString(OperationFailedText), MB_OK | MB_ICONHAND);
}

} // namespace zarn

#include "transfer/Reports.h"

#include "transfer/MessageBox.h"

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
    host.MessageBox(FormatText(host.LoadString(formatId), name), host.LoadString(OperationFailedText),
                    MB_OK | MB_ICONHAND);
}

void ShowFailure(StepHost& host, std::uint16_t textId)
{
    host.MessageBox(host.LoadString(textId), host.LoadString(OperationFailedText), MB_OK | MB_ICONHAND);
}

} // namespace zarn

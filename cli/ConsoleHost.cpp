#include "cli/ConsoleHost.h"

#include <ostream>

#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "engine/MessageBox.h"
#include "pipeline/DialogItems.h"
#include "pipeline/PipelineTexts.h"

namespace zarn::cli {

ConsoleHost::ConsoleHost(Console& console, bool progress)
    : console_(console), bar_(console.err, progress && console.errIsTerminal)
{
}

void ConsoleHost::Say(const std::string& caption, const std::string& text)
{
    // A caption that ends a sentence ("Operation failed.", "Oops!") runs on into the text.
    const bool sentence = !caption.empty() && (caption.back() == '.' || caption.back() == '!' || caption.back() == '?');
    Say(caption + (sentence ? " " : ": ") + text);
}

void ConsoleHost::Say(const std::string& text)
{
    bar_.BreakLine();
    // Names in messages may come from inside a file: shown like its other texts.
    console_.err << "zarn-cli: " << DisplayText(text) << '\n' << std::flush;
}

// StepHost

void ConsoleHost::OpenProgress(std::uint16_t stringId) { bar_.Open(LoadString(stringId)); }
void ConsoleHost::CloseProgress() { bar_.Close(); }
void ConsoleHost::SetTotal(std::int64_t amount) { bar_.SetTotal(amount); }
void ConsoleHost::SetPosition(std::int64_t amount) { bar_.SetPosition(amount); }

int ConsoleHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    if (caption == LoadString(HeaderQuestionCaption))
        return headerAnswer ? IDYES : IDNO;
    ++boxesShown;
    // A reader of standard output that went away ends the run silently.
    if (PipeBroken())
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
    // The texts that name a file carry its full path or "standard input/output".
    const bool namesAFile = text.find('/') != std::string::npos || text.find("standard ") != std::string::npos;
    if (!subject.empty() && !namesAFile)
        Say(subject + ": " + caption, text);
    else
        Say(caption, text);
    return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

// ZarnOperations: steps

bool ConsoleHost::AddHeader(const std::string& source, const std::string& destination, const ZarnHeader& header)
{
    if (!storesNoName)
        return ZarnOperations::AddHeader(source, destination, header);
    ZarnHeader unnamed = header;
    unnamed.SourceFileName.fill(0);
    return ZarnOperations::AddHeader(source, destination, unnamed);
}

// ZarnOperations

void ConsoleHost::SetItemTextFromResource(int item, std::uint16_t stringId)
{
    if (item != item::Outcome)
        return;
    if (stringId == SuccessfulOutcome)
        outcome = Outcome::Successful;
    else if (stringId == FailedOutcome)
        outcome = Outcome::Failed;
}

void ConsoleHost::DestinationChosen(const std::string&) {}
void ConsoleHost::UpdateButtons() {}

std::string ConsoleHost::ItemText(int item)
{
    switch (item) {
    case item::SourceName: return source;
    case item::DestinationName: return destination;
    case item::Passphrase: return passphrase;
    case item::Message: return message;
    default: return {};
    }
}

int ConsoleHost::CheckState(int item)
{
    if (item == item::Compress)
        return compress ? 1 : 0;
    if (item == item::Uuencode)
        return uuencode ? 1 : 0;
    if (item == item::Encrypt)
        return encrypt ? 1 : 0;
    return 0;
}

} // namespace zarn::cli

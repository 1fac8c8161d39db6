#include "cli/ConsoleHost.h"

#include <ostream>

#include "cli/DisplayText.h"
#include "cli/Passphrase.h"
#include "engine/MessageBox.h"
#include "pipeline/DialogItems.h"
#include "pipeline/PipelineTexts.h"

namespace zarn::cli {

ConsoleHost::ConsoleHost(Console& console, bool progress)
    : console_(console), bar_(console.err, progress && console.errIsTerminal)
{
}

ConsoleHost::~ConsoleHost() { WipeSecret(passphrase); }

void ConsoleHost::Say(const std::string& caption, const std::string& text) { Say(caption + ": " + text); }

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
    Say(caption, text);
    return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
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
    return 0;
}

} // namespace zarn::cli

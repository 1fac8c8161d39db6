#include "cli/ConsoleHost.h"

#include <ostream>

#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "platform/Translation.h"
#include "transfer/MessageBox.h"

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
    console_.err << "zarn-cli: " << DisplayText(platform::Translate(text)) << '\n' << std::flush;
}

// StepHost

void ConsoleHost::OpenProgress(std::uint16_t stringId) { bar_.Open(LoadString(stringId)); }
void ConsoleHost::CloseProgress() { bar_.Close(); }
void ConsoleHost::SetTotal(std::int64_t amount) { bar_.SetTotal(amount); }
void ConsoleHost::SetPosition(std::int64_t amount) { bar_.SetPosition(amount); }

int ConsoleHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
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

} // namespace zarn::cli

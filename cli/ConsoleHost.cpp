/*
 * Turns the boxes, warnings and progress of a run into lines on standard error. MessageBox and
 * Warn both end in the one-argument Say, which breaks off the progress line first, so that a
 * message does not run into the bar. No box waits for a user: it is answered at once with the
 * declining button. The subject and the typed names kept here decide what a file is called in
 * these lines.
 */
#include "cli/ConsoleHost.h"

#include <ostream>

#include "cli/DisplayText.h"
#include "cli/Signals.h"
#include "transfer/StringTable.h"
#include "platform/Translation.h"
#include "transfer/MessageBox.h"
#include "transfer/Reports.h"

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

void ConsoleHost::Warn(const std::string& text)
{
    if (!quiet)
        Say(text);
}

// StepHost

void ConsoleHost::ShowAbout(const std::string& file, Failure failure)
{
    // MessageBox reads subject while the failure is shown, so the old value has to come back
    // afterwards, or later boxes would name the wrong file.
    const std::string kept = subject;
    subject = file;
    (void)EndWith(*this, failure, file, file);
    subject = kept;
}

void ConsoleHost::OpenProgress(std::uint16_t stringId) { bar_.Open(LoadString(stringId), subject); }
void ConsoleHost::CloseProgress() { bar_.Close(); }
void ConsoleHost::SetTotal(std::int64_t amount) { bar_.SetTotal(amount); }
void ConsoleHost::SetPosition(std::int64_t amount)
{
    // Recorded whether or not the bar is drawn.
    done = amount;
    bar_.SetPosition(amount);
}

void ConsoleHost::ShowAs(const std::string& qualified, const std::string& typed)
{
    // A name typed just as it is qualified needs no entry, because Shown returns a name it does
    // not find unchanged.
    if (!qualified.empty() && qualified != typed)
        typed_.emplace_back(qualified, typed);
}

std::string ConsoleHost::Shown(const std::string& name) const
{
    // The first entry wins when one path was recorded under two typed names.
    for (const auto& [qualified, typed] : typed_)
        if (name == qualified)
            return typed;
    return name;
}

void ConsoleHost::ReportOpenReadError(const std::string& name) { ShowReport(*this, OpenReadErrorText, Shown(name)); }
void ConsoleHost::ReportCreateError(const std::string& name) { ShowReport(*this, CreateErrorText, Shown(name)); }
void ConsoleHost::ReportOpenEraseError(const std::string& name)
{
    ShowReport(*this, OpenEraseErrorText, Shown(name));
}
void ConsoleHost::ReportReadError(const std::string& name) { ShowReport(*this, ReadErrorText, Shown(name)); }
void ConsoleHost::ReportWriteError(const std::string& name) { ShowReport(*this, WriteErrorText, Shown(name)); }
std::string ConsoleHost::LoadString(std::uint16_t id) { return StringText(id); }

int ConsoleHost::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    // A reader of standard output that went away ends the run silently.
    if (PipeBroken())
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
    // The line names the file the run is about, unless its text does.
    if (!subject.empty() && text.find(subject) == std::string::npos)
        Say(subject + ": " + caption, text);
    else
        Say(caption, text);
    // A yes/no box answers No, an OK/Cancel box answers Cancel, and others answer OK, so nothing
    // that needs consent goes ahead unasked.
    return (flags & MB_TYPEMASK) == MB_YESNO ? IDNO : (flags & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
}

} // namespace zarn::cli

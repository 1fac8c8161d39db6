/*
 * Reads dialog templates from embedded text resources and keeps the parsed ones for the life of
 * the program. Each line is split into words by Tokenize; ParseProperty tries them as a dialog
 * property, and ParseControl takes the lines whose first word is no property. Control lines keep
 * their order, which the dialogs use as template order. FindTemplate aborts on a bad template,
 * while CheckAllTemplates parses them all and reports the failures.
 */
#include "ui/DialogTemplate.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include <QDir>
#include <QFile>

#include "ui/WindowStyles.h"

namespace zarn::ui {
namespace {

const std::map<std::string, std::uint32_t>& StyleNames()
{
    static const std::map<std::string, std::uint32_t> names {
        {"WS_POPUP", WS_POPUP}, {"WS_CHILD", WS_CHILD}, {"WS_VISIBLE", WS_VISIBLE},
        {"WS_DISABLED", WS_DISABLED}, {"WS_CAPTION", WS_CAPTION}, {"WS_BORDER", WS_BORDER},
        {"WS_DLGFRAME", WS_DLGFRAME}, {"WS_VSCROLL", WS_VSCROLL}, {"WS_HSCROLL", WS_HSCROLL},
        {"WS_SYSMENU", WS_SYSMENU}, {"WS_GROUP", WS_GROUP}, {"WS_TABSTOP", WS_TABSTOP},
        {"DS_MODALFRAME", DS_MODALFRAME},
        {"ES_LEFT", ES_LEFT}, {"ES_CENTER", ES_CENTER}, {"ES_RIGHT", ES_RIGHT},
        {"ES_LOWERCASE", ES_LOWERCASE}, {"ES_PASSWORD", ES_PASSWORD}, {"ES_AUTOHSCROLL", ES_AUTOHSCROLL},
        {"SS_LEFT", SS_LEFT}, {"SS_CENTER", SS_CENTER}, {"SS_RIGHT", SS_RIGHT}, {"SS_ICON", SS_ICON},
        {"SS_WHITERECT", SS_WHITERECT}, {"SS_NOPREFIX", SS_NOPREFIX},
        {"BS_PUSHBUTTON", BS_PUSHBUTTON}, {"BS_DEFPUSHBUTTON", BS_DEFPUSHBUTTON},
        {"BS_AUTOCHECKBOX", BS_AUTOCHECKBOX},
        {"LBS_NOTIFY", LBS_NOTIFY}, {"LBS_SORT", LBS_SORT}, {"LBS_HASSTRINGS", LBS_HASSTRINGS},
        {"LBS_NOINTEGRALHEIGHT", LBS_NOINTEGRALHEIGHT},
    };
    return names;
}

// Splits a line into words; a quoted text is one word, kept with its quotes.
bool Tokenize(const std::string& line, std::vector<std::string>& words, std::string& error)
{
    std::size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // The opening quote stays as a mark and the closing one is dropped. ParseText can thus
            // tell a text from a bare word, and an empty text is still a word.
            std::string word = "\"";
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                // A backslash takes the next character as it stands: \" gives a quote, and \n
                // gives the letter n, not a line break.
                if (d == '\\' && i < line.size()) {
                    word += line[i++];
                } else if (d == '"') {
                    closed = true;
                    break;
                } else {
                    word += d;
                }
            }
            if (!closed) {
                error = "unterminated text";
                return false;
            }
            words.push_back(word);
        } else {
            // A bare word also ends at #, so a comment may follow it without a space; inside
            // quotes # is ordinary text.
            std::size_t end = line.find_first_of(" \t\r#", i);
            if (end == std::string::npos)
                end = line.size();
            words.push_back(line.substr(i, end - i));
            i = end;
        }
    }
    return true;
}

bool ParseText(const std::string& word, std::string& out)
{
    if (word.empty() || word[0] != '"')
        return false;
    out = word.substr(1);
    return true;
}

bool ParseInt(const std::string& word, int& out)
{
    try {
        std::size_t used = 0;
        out = std::stoi(word, &used, 10);
        // Refuses trailing characters, as in "12x". Empty or too large numbers make stoi throw,
        // which also ends in false.
        return used == word.size();
    } catch (...) {
        return false;
    }
}

bool ParsePair(const std::string& word, char separator, int& a, int& b)
{
    auto at = word.find(separator);
    return at != std::string::npos && ParseInt(word.substr(0, at), a) && ParseInt(word.substr(at + 1), b);
}

bool ParseStyle(const std::string& word, std::uint32_t& out)
{
    std::stringstream parts(word);
    std::string part;
    while (std::getline(parts, part, '|')) {
        if (part.rfind("0x", 0) == 0) {
            try {
                std::size_t used = 0;
                // Bits are added to what `out` already holds and none are cleared, so a control
                // keeps WS_CHILD and WS_VISIBLE whatever its line says. Names and hex numbers mix,
                // as in WS_TABSTOP|0x3; an unknown or empty part fails the whole word.
                out |= static_cast<std::uint32_t>(std::stoul(part, &used, 16));
                if (used != part.size())
                    return false;
            } catch (...) {
                return false;
            }
            continue;
        }
        auto it = StyleNames().find(part);
        if (it == StyleNames().end())
            return false;
        out |= it->second;
    }
    return true;
}

bool ParseControl(const std::vector<std::string>& w, ControlTemplate& control)
{
    // The words are class, id, text, position, size and an optional style, for example: Edit 101
    // "" 10,20 80x12 WS_TABSTOP. On failure `control` may be half filled, and the caller discards
    // it.
    if (w.size() < 5 || w.size() > 6)
        return false;
    control.windowClass = w[0];
    control.style = WS_CHILD | WS_VISIBLE;
    return ParseInt(w[1], control.id) && ParseText(w[2], control.text) &&
           ParsePair(w[3], ',', control.x, control.y) && ParsePair(w[4], 'x', control.width, control.height) &&
           (w.size() == 5 || ParseStyle(w[5], control.style));
}

bool ParseProperty(const std::vector<std::string>& w, DialogTemplate& dialog, bool& known)
{
    // `known` separates a property with bad values, which is an error, from a line that is no
    // property and should be tried as a control.
    known = true;
    const std::string& key = w[0];
    if (key == "dialog")
        return w.size() == 2 && !(dialog.name = w[1]).empty();
    if (key == "class")
        return w.size() == 2 && !(dialog.windowClass = w[1]).empty();
    if (key == "caption")
        return w.size() == 2 && ParseText(w[1], dialog.caption);
    if (key == "font")
        return w.size() == 2 && !(dialog.font = w[1]).empty();
    if (key == "style")
        return w.size() == 2 && ParseStyle(w[1], dialog.style);
    if (key == "at")
        return w.size() == 4 && w[2] == "size" && ParsePair(w[1], ',', dialog.x, dialog.y) &&
               ParsePair(w[3], 'x', dialog.width, dialog.height);
    known = false;
    return false;
}

std::string ReadResource(const QString& path)
{
    QFile file(path);
    // An unreadable resource gives an empty text, which FindTemplate reports as "not found".
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

} // namespace

ControlKind KindOf(const ControlTemplate& control)
{
    const std::string& c = control.windowClass;
    auto is = [&c](const char* name) { return QString::fromStdString(c).compare(name, Qt::CaseInsensitive) == 0; };
    // Class names compare without regard to case. Every button type except the automatic check box
    // counts as a push button, the default one included; DefaultButtonId tells those apart by
    // style.
    if (is("Button"))
        return (control.style & BS_TYPEMASK) == BS_AUTOCHECKBOX ? ControlKind::CheckBox : ControlKind::PushButton;
    if (is("BorBtn"))
        return ControlKind::BorButton;
    if (is("Edit"))
        return ControlKind::Edit;
    if (is("ListBox"))
        return ControlKind::ListBox;
    if (is("BorShade"))
        return ControlKind::Shade;
    if (is("Static")) {
        switch (control.style & SS_TYPEMASK) {
        case SS_ICON: return ControlKind::Icon;
        case SS_WHITERECT: return ControlKind::WhiteRect;
        default: return ControlKind::Text;
        }
    }
    return ControlKind::Unknown;
}

std::optional<DialogTemplate> ParseTemplate(const std::string& text, std::string& error)
{
    DialogTemplate dialog;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // file.
        ++number;
        std::vector<std::string> words;
        std::string why;
        if (!Tokenize(line, words, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        }
        if (words.empty())
            continue;
        bool known = false;
        bool ok = ParseProperty(words, dialog, known);
        if (!known) {
            ControlTemplate control;
            ok = ParseControl(words, control);
            if (ok)
                dialog.controls.push_back(control);
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            return std::nullopt;
        }
    }
    // Checked at the end because properties may stand anywhere in the text, even after controls.
    if (dialog.name.empty() || dialog.width <= 0 || dialog.height <= 0) {
        error = "no dialog name or size";
        return std::nullopt;
    }
    return dialog;
}

const DialogTemplate& FindTemplate(const std::string& name)
{
    // Dialogs hold references to the entries. A std::map leaves those valid when others are added,
    // so entries must not be erased or replaced.
    static std::map<std::string, DialogTemplate> cache;
    auto it = cache.find(name);
    if (it != cache.end())
        return it->second;
    std::string error = "not found";
    std::string text = ReadResource(QStringLiteral(":/templates/%1.dlg").arg(QString::fromStdString(name)));
    std::optional<DialogTemplate> parsed = text.empty() ? std::nullopt : ParseTemplate(text, error);
    // The dialogs cannot work without their template, so this ends the program after naming the
    // template and the reason.
    if (!parsed) {
        std::fprintf(stderr, "zarn: dialog template %s: %s\n", name.c_str(), error.c_str());
        std::abort();
    }
    return cache.emplace(name, std::move(*parsed)).first->second;
}

std::vector<std::string> CheckAllTemplates()
{
    std::vector<std::string> failures;
    const QStringList files = QDir(QStringLiteral(":/templates")).entryList({QStringLiteral("*.dlg")});
    for (const QString& file : files) {
        std::string error;
        if (!ParseTemplate(ReadResource(QStringLiteral(":/templates/") + file), error))
            failures.push_back(file.toStdString() + ": " + error);
    }
    // An empty folder is itself a failure; otherwise a program built without its templates would
    // pass the check.
    if (files.isEmpty())
        failures.push_back("no templates embedded");
    return failures;
}

} // namespace zarn::ui

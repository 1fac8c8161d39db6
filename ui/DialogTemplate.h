#pragma once
// Dialog templates: the dialog's caption, class, place, size and style, and its
// controls in order, with positions and sizes in dialog units. Templates are
// text files of our own (see resources/templates/), parsed once at start-up.
//
// Format, one item a line, '#' starts a comment:
//     dialog ZARN
//     class BorDlg
//     caption "Zarn"
//     at 20,20 size 346x233
//     style WS_POPUP|WS_VISIBLE|WS_CAPTION|WS_SYSMENU|DS_MODALFRAME
//     font system
//     # class  id   text          x,y    wxh    style
//     Button   102  "&Browse..."  46,27  37x14  WS_TABSTOP
// A control line names the window class (Button, Edit, Static, ListBox or a
// custom class), the id (-1: never addressed), the text ("" for none; \" and
// \\ escape), position, size and style bits by name or as hex numbers joined
// by '|'. Every control has WS_CHILD | WS_VISIBLE in addition.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zarn::ui {

struct ControlTemplate {
    std::string windowClass;
    int id = -1;
    std::string text;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t style = 0;
};

struct DialogTemplate {
    std::string name;
    std::string windowClass;
    std::string caption;
    std::string font;
    int x = 0, y = 0, width = 0, height = 0;
    std::uint32_t style = 0;
    std::vector<ControlTemplate> controls;
};

// The control kinds the framework builds, from class and style.
enum class ControlKind { PushButton, CheckBox, Edit, Text, Icon, WhiteRect, ListBox, Shade, BorButton, Unknown };
ControlKind KindOf(const ControlTemplate& control);

// Parses one template; on failure `error` says which line is wrong.
std::optional<DialogTemplate> ParseTemplate(const std::string& text, std::string& error);

// The template of that name from the embedded resources; aborts the program
// with a message when it is missing or malformed (a build defect).
const DialogTemplate& FindTemplate(const std::string& name);

// Parses every embedded template; the names of those that fail, with the error.
std::vector<std::string> CheckAllTemplates();

} // namespace zarn::ui

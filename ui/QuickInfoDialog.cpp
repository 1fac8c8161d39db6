/*
 * Shows a help page whose table is laid out anew at set-up, because the height of its wrapped
 * texts depends on the font. LineUpTable finds each label through its template text, measures it
 * and stacks the rows; the button leads to ShowAbout.
 */
#include "ui/QuickInfoDialog.h"

#include <algorithm>
#include <cstring>

#include <QFontMetrics>
#include <QLabel>

#include "ui/AboutDialog.h"

namespace zarn {

QuickInfoDialog::QuickInfoDialog(ui::Dialog* parent) : ui::Dialog(parent, "QUICK")
{
    Respond(WhoButton, [this](int) { ShowAbout(); });
}

void QuickInfoDialog::SetupWindow()
{
    ui::Dialog::SetupWindow();
    LineUpTable();
}

void QuickInfoDialog::LineUpTable()
{
    auto cell = [this](const char* text) -> QLabel* {
        if (text == nullptr)
            return nullptr;
        // Items() and the template's controls are walked with one index, so both must keep the
        // same order.
        for (std::size_t i = 0; i < Items().size(); ++i)
            if (Template().controls[i].text == text)
                return qobject_cast<QLabel*>(Items()[i]);
        return nullptr;
    };
    // -1 until the first label found supplies the top of the table.
    int top = -1;
    for (const auto& row : TableRows) {
        int height = 0;
        for (const char* text : row) {
            QLabel* label = cell(text);
            if (label == nullptr)
                continue;
            if (top < 0)
                top = label->y();
            // As tall as its wrapped text, from the top of its row.
            const QRect needed = QFontMetrics(label->font())
                                     .boundingRect(QRect(0, 0, label->width(), 1000), Qt::TextWordWrap, label->text());
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setWordWrap(true);
            label->setGeometry(label->x(), top, label->width(), needed.height());
            height = std::max(height, needed.height());
        }
        // The gap is a quarter of a line: a tallest cell of 40 and a line spacing of 16 put the
        // next row 44 lower.
        top += height + QFontMetrics(Window()->font()).lineSpacing() / 4;
    }
}

void QuickInfoDialog::ShowAbout()
{
    AboutDialog about(this);
    about.Execute();
}

} // namespace zarn

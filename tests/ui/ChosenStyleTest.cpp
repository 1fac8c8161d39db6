// A style chosen on the command line (a dark one among them) draws the dialog
// in its own palette, so texts stay readable on its faces, and a check box
// that its larger box would cut takes the room a button beside it can spare.
#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleFactory>

#include "UiTestSupport.h"
#include "app/DialogItems.h"
#include "ui/DialogLook.h"
#include "ui/ZarnDialog.h"

namespace zarn::test {
namespace {

// A dark palette, and check boxes as wide as some desktop styles draw them.
class DarkWideStyle : public QProxyStyle {
public:
    DarkWideStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        if (metric == PM_IndicatorWidth || metric == PM_IndicatorHeight)
            return 24;
        if (metric == PM_CheckBoxLabelSpacing)
            return 10;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    // Fields and buttons as tall as some desktop styles draw them.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize shown = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_LineEdit || type == CT_PushButton)
            shown.rheight() += 16;
        return shown;
    }
    QPalette standardPalette() const override
    {
        QPalette dark(QColor(53, 53, 53));
        dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
        dark.setColor(QPalette::ButtonText, QColor(238, 238, 236));
        dark.setColor(QPalette::Text, QColor(238, 238, 236));
        dark.setColor(QPalette::Base, QColor(45, 45, 45));
        return dark;
    }
};

class ChosenStyle : public ::testing::Test {
protected:
    void SetUp() override
    {
        QApplication::setStyle(new DarkWideStyle);
        QApplication::setPalette(QApplication::style()->standardPalette());
        ui::ApplyDialogLook(*qApp, true);
    }
    // Back to the dialog look the other tests use.
    void TearDown() override { ui::ApplyDialogLook(*qApp, false); }
};

TEST_F(ChosenStyle, KeepsItsPaletteAndCutsNoCheckBox)
{
    ZarnDialog dialog;
    dialog.Create();
    const QPalette dark = QApplication::style()->standardPalette();
    for (int id : {item::Compress, item::Uuencode, item::Encrypt, item::KillSource, item::Perform,
                   item::PassphraseLabel, item::SourceName}) {
        SCOPED_TRACE(id);
        const QPalette shown = dialog.Item(id)->palette();
        EXPECT_EQ(shown.color(QPalette::WindowText), dark.color(QPalette::WindowText));
        EXPECT_EQ(shown.color(QPalette::ButtonText), dark.color(QPalette::ButtonText));
        EXPECT_EQ(shown.color(QPalette::Button), dark.color(QPalette::Button));
        EXPECT_EQ(shown.color(QPalette::Text), dark.color(QPalette::Text));
    }
    QWidget* kill = dialog.Item(item::KillSource);
    for (int id : {item::Compress, item::Uuencode}) {
        SCOPED_TRACE(id);
        auto* check = static_cast<QCheckBox*>(dialog.Item(id));
        const int text = check->fontMetrics().horizontalAdvance(check->text().remove('&'));
        EXPECT_GE(check->width(), 24 + 10 + text);
        EXPECT_FALSE(check->geometry().intersects(kill->geometry()));
    }
    EXPECT_GE(kill->width(), kill->sizeHint().width());
    // Fields and the template's buttons are as tall as the style needs.
    for (int id : {item::SourceName, item::DestinationName, item::Passphrase, item::Message, item::SourceBrowse,
                   item::KillSource, item::Perform, item::Reset}) {
        SCOPED_TRACE(id);
        EXPECT_GE(dialog.Item(id)->height(), dialog.Item(id)->sizeHint().height());
    }
}

TEST_F(ChosenStyle, NoneChosenGivesTheDialogLook)
{
    ui::ApplyDialogLook(*qApp, false);
    ZarnDialog dialog;
    dialog.Create();
    EXPECT_EQ(dialog.Item(item::Compress)->palette().color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(dialog.Item(item::Compress)->palette().color(QPalette::Window), ui::FaceColour);
}

} // namespace
} // namespace zarn::test

#include "ui/ZarnDialog.h"

#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include "pipeline/DialogItems.h"
#include "pipeline/HexDump.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgressDialog.h"

namespace zarn {
namespace {

// The fixed-pitch font, as large as the dialog's but small enough that a
// whole dump line fits beside the scroll bar.
QFont DumpFont(const QWidget& list)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int room = list.width() - list.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
    const QString line(static_cast<qsizetype>(4 * BytesPerLine), QLatin1Char('0'));
    for (qreal size = list.font().pointSizeF() > 0 ? list.font().pointSizeF() : 10; size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(line) <= room)
            break;
    }
    return font;
}

} // namespace

ZarnDialog::ZarnDialog()
    : ui::Dialog(nullptr, "ZARN"),
      SourceEdit(*this, item::SourceName, NameLimit),
      DestinationEdit(*this, item::DestinationName, NameLimit),
      PassphraseEdit(*this, item::Passphrase, PassphraseLimit),
      MessageEdit(*this, item::Message, MessageLimit),
      SourceDump(*this, item::SourceDump),
      DestinationDump(*this, item::DestinationDump),
      CompressCheck(*this, item::Compress),
      UuencodeCheck(*this, item::Uuencode),
      EncryptCheck(*this, item::Encrypt)
{
    // The passphrase is a secret: what is typed is not shown.
    PassphraseEdit.SetMasked(true);

    static const std::pair<int, void (ZarnDialog::*)()> handlers[] = {
        {item::SourceBrowse, &ZarnDialog::BrowseSource},
        {item::DestinationBrowse, &ZarnDialog::BrowseDestination},
        {item::SourceClipboard, &ZarnDialog::SourceFromClipboard},
        {item::DestinationClipboard, &ZarnDialog::DestinationToClipboard},
        {item::KillSource, &ZarnDialog::KillSource},
        {item::KillDestination, &ZarnDialog::KillDestination},
        {item::Perform, &ZarnDialog::Perform},
        {item::About, &ZarnDialog::ShowQuickInfo},
        {item::Reset, &ZarnDialog::ResetCommand},
    };
    for (auto [id, handler] : handlers)
        Respond(id, [this, handler = handler](int) { (this->*handler)(); });
    Respond(item::Encrypt, [this](int) { UpdatePassphraseLimit(); });
    // The name fields' own notifications are swallowed.
    Respond(item::SourceName, nullptr);
    Respond(item::DestinationName, nullptr);
}

ZarnDialog::~ZarnDialog() { ActiveProgress.reset(); }

void ZarnDialog::SetupWindow() { PrepareDialog(); }

void ZarnDialog::PrepareDialog()
{
    ui::Dialog::SetupWindow();
    QIcon icon = ui::LoadIcon("AppIcon");
    QApplication::setWindowIcon(icon);
    Window()->setWindowIcon(icon);
    const QFont fixed = DumpFont(*SourceDump.Widget());
    SourceDump.Widget()->setFont(fixed);
    DestinationDump.Widget()->setFont(fixed);
    ResetFields();
}

void ZarnDialog::Command(int id, int code) { EditFocusLost(id, code); }

// StepHost and pipeline services

int ZarnDialog::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ui::ShowMessageBox(Window(), text, caption, flags);
}

std::string ZarnDialog::ItemText(int item) { return GetItemText(item); }

int ZarnDialog::CheckState(int item)
{
    auto* box = qobject_cast<QCheckBox*>(Item(item));
    return box && box->isChecked() ? 1 : 0;
}

} // namespace zarn

/*
 * Builds the ZARN window and connects it to the work behind it. The constructor binds controls to
 * their items and registers handlers by command id; the work on widgets waits until SetupWindow
 * runs PrepareDialog. Recipients follow one path: the box returns keys, ChooseRecipients turns
 * them into ChosenRecipients, and ShowPassphrasePurpose makes the labels match. The short
 * functions at the end supply message boxes, item texts and check states to the file steps.
 */
#include "ui/ZarnDialog.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QWidget>

#include "app/DialogItems.h"
#include "app/HexDump.h"
#include "platform/Translation.h"
#include "ui/FileDrops.h"
#include "ui/Icons.h"
#include "ui/MessageBoxes.h"
#include "ui/ProgressDialog.h"
#include "ui/RecipientsDialog.h"
#include "transfer/IdentityFile.h"
#include "transfer/KeyDerivation.h"
#include "transfer/Reports.h"
#include "ui/Accessibility.h"
#include "ui/DialogUnits.h"
#include "transfer/DialogTexts.h"

namespace zarn {
namespace {

// The fixed-pitch font, as large as the dialog's but small enough that a
// whole dump line fits beside the scroll bar.
QFont DumpFont(const QWidget& list)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    const int room = list.width() - list.style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 8;
    const QString line(static_cast<qsizetype>(4 * BytesPerLine), QLatin1Char('0'));
    // Tries sizes half a point apart, from the list's own down to 6; a font sized in pixels
    // reports -1 and starts at 10. From 9 the trials are 9, 8.5, 8 and so on. When none fits, the
    // last size tried stays.
    for (qreal size = list.font().pointSizeF() > 0 ? list.font().pointSizeF() : 10; size >= 6; size -= 0.5) {
        font.setPointSizeF(size);
        if (QFontMetrics(font).horizontalAdvance(line) <= room)
            break;
    }
    return font;
}

// What assistive tools announce for each control; texts shown in labels speak for themselves.
constexpr std::pair<int, const char*> AccessibleNames[] = {
    {item::SourceName, N_("Source file name")},
    {item::DestinationName, N_("Destination file name")},
    {item::Passphrase, N_("Passphrase")},
    {item::Message, N_("Message")},
    {item::SourceDump, N_("Source hex dump")},
    {item::DestinationDump, N_("Destination hex dump")},
    {item::SourceBrowse, N_("Browse for source file")},
    {item::DestinationBrowse, N_("Browse for destination file")},
    {item::SourceClipboard, N_("Source from clipboard")},
    {item::DestinationClipboard, N_("Destination to clipboard")},
    {item::KillSource, N_("Kill source file now")},
    {item::KillDestination, N_("Kill destination file now")},
    {item::Uuencode, N_("Uuencode")},
    {item::Compress, N_("Compress")},
    {item::Encrypt, N_("Strong encryption")},
    {item::Perform, N_("Perform")},
    {item::About, N_("About")},
    {item::Reset, N_("Reset")},
    {item::Ok, N_("Ok")},
};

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
    IdentityFile = DefaultIdentityPath();
    // The slow key derivation runs off this thread; the windows stay drawn meanwhile.
    SetDerivationWait(&ui::Dialog::KeepDrawn);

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
    // The init capture copies the pointer into each lambda, since a structured binding cannot be
    // captured by name before C++20.
    for (auto [id, handler] : handlers)
        Respond(id, [this, handler = handler](int) { (this->*handler)(); });
    // The passphrase label follows the choice of scrambling or encrypting.
    Respond(item::Encrypt, [this](int) { ShowPassphrasePurpose(); });
    // The name fields' own notifications are swallowed.
    Respond(item::SourceName, nullptr);
    // Leaving a name field is still noticed: EditFocusLost handles it and returns before the
    // dispatch by id, so these empty responses only meet the other notifications.
    Respond(item::DestinationName, nullptr);
}

// The progress box goes first, while the other members still exist. The destructor also has to
// stand where ProgressDialog is a complete type, because the header only declares it and the
// unique_ptr must delete it.
ZarnDialog::~ZarnDialog() { ActiveProgress.reset(); }

// Beside "strong encryption", in the gap above the message label; next to
// it in the tab order.
void ZarnDialog::AddRecipientsButton()
{
    recipientsButton_ = new QPushButton(Window());
    recipientsButton_->setObjectName("Recipients");
    recipientsButton_->setAccessibleName(QString::fromUtf8(platform::Translate("Recipients")));
    recipientsButton_->setGeometry(ui::UnitsToPixels(Units(), 100, 85, 49, 9));
    // ResetFields has already run, when there was no button yet, so the same keys go through again
    // to give it its text and description.
    ChooseRecipients(ChosenRecipients);
    if (QWidget* encrypt = Item(item::Encrypt))
        QWidget::setTabOrder(encrypt, recipientsButton_);
    QObject::connect(recipientsButton_, &QPushButton::clicked, Window(), [this] {
        if (TakesInput())
            ShowRecipientsBox();
    });
    recipientsButton_->show();
}

// Takes the list by value because a caller may pass ChosenRecipients itself, which is overwritten
// below.
void ZarnDialog::ChooseRecipients(std::vector<PublicKey> keys)
{
    picked_ = std::move(keys);
    // Rebuilt from the ticked keys each time, so the own key is added at most once and picked_ is
    // left without it. Two ticked keys plus the own one make 3 recipients; with nothing ticked the
    // list stays empty and the passphrase applies.
    ChosenRecipients = picked_;
    // The sender can open the file too.
    if (!picked_.empty() && alsoToMe_ && ownKey_ &&
        std::find(picked_.begin(), picked_.end(), *ownKey_) == picked_.end())
        ChosenRecipients.push_back(*ownKey_);
    if (recipientsButton_ != nullptr)
        recipientsButton_->setText(QString::fromUtf8(
            ChosenRecipients.empty()
                ? std::string(platform::Translate("Rec&ipients..."))
                : FormatText(platform::Translate("Rec&ip. (%s)"), std::to_string(ChosenRecipients.size()))));
    ShowPassphrasePurpose();
}

void ZarnDialog::ShowRecipientsBox()
{
    // The box gets picked_, not ChosenRecipients, so an own key added automatically does not show
    // up as ticked.
    ui::RecipientsDialog box(Window(), DefaultRecipientsPath(), IdentityFile, picked_, alsoToMe_);
    if (box.exec() != QDialog::Accepted)
        return;
    // ChooseRecipients reads ownKey_ and alsoToMe_, so both must be stored before the call. A
    // cancelled box has returned above and changes nothing.
    IdentityFile = box.IdentityPath();
    ownKey_ = box.OwnKey();
    alsoToMe_ = box.AlsoToMe();
    ChooseRecipients(box.Chosen());
}

void ZarnDialog::ShowPassphrasePurpose()
{
    // A source with a header labels the field for decoding.
    if (!ItemText(item::SourceName).empty() && Source.hasHeader)
        return;
    const std::size_t count = ChosenRecipients.size();
    SetItemTextFromResource(item::PassphraseLabel, count > 0                      ? RecipientsPassphraseLabel
                                                   : CheckState(item::Encrypt) == 1 ? EncryptLabel
                                                                                    : ScrambleLabel);
    const std::string goesTo =
        count == 0   ? std::string()
        : count == 1 ? std::string(platform::Translate("The file goes to 1 recipient."))
                     : FormatText(platform::Translate("The file goes to %s recipients."), std::to_string(count));
    if (recipientsButton_ != nullptr)
        recipientsButton_->setAccessibleDescription(QString::fromUtf8(goesTo));
    // Ticking encryption calls this too; an unchanged text ends here, so the number of recipients
    // is not announced again.
    if (goesTo == ItemText(item::EncodingDate))
        return;
    SetItemText(item::EncodingDate, goesTo);
    if (!goesTo.empty())
        ui::Announce(Item(item::EncodingDate));
}

void ZarnDialog::SetupWindow() { PrepareDialog(); }

void ZarnDialog::PrepareDialog()
{
    ui::Dialog::SetupWindow();
    // The headings focus their name fields and name them apart; the other
    // labels name what they stand beside.
    LinkLabel("&Source", item::SourceName);
    LinkLabel("&Destination", item::DestinationName);
    // Two labels read "File Size:"; the last argument picks the first (0) for the source and the
    // second (1) for the destination.
    LinkLabel("File Size:", item::SourceSize, 0);
    LinkLabel("File Size:", item::DestinationSize, 1);
    LinkLabel("Perform", item::Perform);
    for (auto [id, name] : AccessibleNames)
        if (QWidget* widget = Item(id))
            widget->setAccessibleName(QString::fromUtf8(platform::Translate(name)));
    QIcon icon = ui::LoadIcon("AppIcon");
    QApplication::setWindowIcon(icon);
    Window()->setWindowIcon(icon);
    const QFont fixed = DumpFont(*SourceDump.Widget());
    SourceDump.Widget()->setFont(fixed);
    DestinationDump.Widget()->setFont(fixed);
    // Comes before the start source is taken, because it empties both name fields.
    ResetFields();
    // A file dropped on the left half is the source, on the right half the destination.
    new ui::FileDrops(*this, [this](const std::string& path, QPoint where) {
        // In a window 600 pixels wide, x = 299 still means the source and x = 300 the destination.
        NameChosen(where.x() < Window()->width() / 2 ? item::SourceName : item::DestinationName, path);
    });
    // A zero timer fires only once the event loop runs, after this set-up has finished. The lambda
    // keeps its own copy of the name, and the window as context cancels the call if the window is
    // gone by then.
    if (!startSource_.empty())
        QTimer::singleShot(0, Window(), [this, name = startSource_] {
            NameChosen(item::SourceName, name);
            // Enter performs from here; a passphrase can be typed first.
            PassphraseEdit.Widget()->setFocus(Qt::OtherFocusReason);
        });
    AddRecipientsButton();
}

// StepHost and pipeline services

int ZarnDialog::MessageBox(const std::string& text, const std::string& caption, unsigned flags)
{
    return ui::ShowMessageBox(Window(), text, caption, flags);
}

std::string ZarnDialog::ItemText(int item) { return GetItemText(item); }

int ZarnDialog::CheckState(int item)
{
    // A missing item, or one that is not a check box, counts as unticked, as the cast then gives
    // null.
    auto* box = qobject_cast<QCheckBox*>(Item(item));
    return box && box->isChecked() ? 1 : 0;
}

} // namespace zarn

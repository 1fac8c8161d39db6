/*
 * Runs the box in which recipients are ticked or added and the user's identity is made, unlocked
 * or chosen. The constructor builds the widgets, then Load fills the list and ShowIdentity sets
 * the identity controls. Row i of list_ belongs to keys_[i], a pairing that Load and AddPasted
 * build up and Chosen reads. The identity actions change identityPath_ or ownKey_ and then call
 * ShowIdentity, which derives the controls from those two and the file on disk; a failed action
 * leaves both as they were and reports in status_.
 */
#include "ui/RecipientsDialog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <sys/stat.h>

#include "codec/Encryption.h"
#include "codec/SshKeys.h"
#include "platform/Translation.h"
#include "transfer/IdentityFile.h"
#include "transfer/Reports.h"
#include "ui/FileBoxes.h"

namespace zarn::ui {
namespace {

using platform::Translate;

// The length is passed along, so a zero byte inside the string does not end the text.
QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The sentence for a key that cannot be used.
const char* KeyRefusal(KeyTextCheck check)
{
    // The sentence is returned untranslated; AddPasted passes it to Translate.
    return check == KeyTextCheck::WrongCheck ? N_("The key's check is wrong (mistyped or cut).")
                                             : N_("The key is not a ZARN key.");
}

// The field's text, then the field emptied; the copy is the caller's to wipe.
std::string TakeSecret(QLineEdit* edit)
{
    // The string copies the bytes, so overwriting the array afterwards leaves the result intact.
    // The field is emptied whatever the caller does next, so a failed attempt has to be typed
    // again.
    QByteArray bytes = edit->text().toUtf8();
    std::string text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    bytes.fill('\0');
    edit->clear();
    return text;
}

// One name serves twice: untranslated as the object name, which stays the same in every language,
// and translated as the accessible name. Returning the widget with its own type lets creation,
// naming and assignment share one expression.
template <class Widget>
Widget* Named(Widget* widget, const char* name)
{
    widget->setObjectName(name);
    widget->setAccessibleName(Text(Translate(name)));
    return widget;
}

// A label whose mnemonic focuses `field`.
QLabel* LabelFor(QWidget* field, const char* text)
{
    // The label takes the field's parent, so the field has to be created with its parent before
    // this is called.
    auto* label = new QLabel(Text(Translate(text)), field->parentWidget());
    label->setBuddy(field);
    return label;
}

QString RowText(const Recipient& r)
{
    // A recipient without a label is shown by its key alone, without the two separating spaces.
    return Text((r.label.empty() ? std::string() : r.label + "  ") + PublicKeyText(r.key));
}

} // namespace

RecipientsDialog::RecipientsDialog(QWidget* owner, std::string recipientsPath, std::string identityPath,
                                   const std::vector<PublicKey>& chosen, bool alsoToMe)
    : QDialog(owner), recipientsPath_(std::move(recipientsPath)), identityPath_(std::move(identityPath))
{
    setWindowTitle(Text(Translate("Recipients")));
    auto* layout = new QVBoxLayout(this);

    list_ = Named(new QListWidget(this), N_("Recipients"));
    layout->addWidget(LabelFor(list_, N_("Encrypt &to (ticked):")));
    layout->addWidget(list_, 1);

    auto* form = new QFormLayout;
    pastedKey_ = Named(new QLineEdit(this), N_("Public key to add"));
    pastedKey_->setPlaceholderText("zarn1... / ssh-ed25519 AAAA...");
    pastedName_ = Named(new QLineEdit(this), N_("Name of the recipient"));
    auto* add = Named(new QPushButton(Text(Translate("&Add")), this), N_("Add recipient"));
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(pastedName_, 1);
    nameRow->addWidget(add);
    form->addRow(LabelFor(pastedKey_, N_("&Key:")), pastedKey_);
    form->addRow(LabelFor(pastedName_, N_("&Name:")), nameRow);
    layout->addLayout(form);
    status_ = Named(new QLabel(this), N_("Recipients status"));
    status_->setWordWrap(true);
    layout->addWidget(status_);

    identity_ = Named(new QLabel(this), N_("Your identity"));
    identity_->setWordWrap(true);
    layout->addWidget(identity_);
    auto* identityForm = new QFormLayout;
    passphrase_ = Named(new QLineEdit(this), N_("Passphrase of the new identity"));
    again_ = Named(new QLineEdit(this), N_("The passphrase again"));
    passphrase_->setEchoMode(QLineEdit::Password);
    again_->setEchoMode(QLineEdit::Password);
    passphrase_->setMaxLength(static_cast<int>(EncryptionPassphraseLimit));
    again_->setMaxLength(static_cast<int>(EncryptionPassphraseLimit));
    // Kept as a member, unlike the other field labels, because ShowIdentity rewords it for a
    // locked identity.
    passphraseLabel_ = LabelFor(passphrase_, N_("&Passphrase:"));
    identityForm->addRow(passphraseLabel_, passphrase_);
    identityForm->addRow(LabelFor(again_, N_("A&gain:")), again_);
    layout->addLayout(identityForm);
    unprotected_ = Named(new QCheckBox(Text(Translate("&without a passphrase")), this), N_("Identity without a passphrase"));
    auto* identityRow = new QHBoxLayout;
    make_ = Named(new QPushButton(Text(Translate("&Make my identity")), this), N_("Make my identity"));
    unlock_ = Named(new QPushButton(Text(Translate("&Unlock my key")), this), N_("Unlock your public key"));
    auto* choose = Named(new QPushButton(Text(Translate("&Choose identity...")), this), N_("Choose identity"));
    identityRow->addWidget(unprotected_);
    identityRow->addWidget(make_);
    identityRow->addWidget(unlock_);
    identityRow->addWidget(choose);
    layout->addLayout(identityRow);
    ownKeyText_ = Named(new QLineEdit(this), N_("Your public key"));
    ownKeyText_->setReadOnly(true);
    copy_ = Named(new QPushButton(Text(Translate("C&opy")), this), N_("Copy your public key"));
    alsoToMe_ = Named(new QCheckBox(Text(Translate("al&so to me")), this), N_("Encrypt also to me"));
    alsoToMe_->setChecked(alsoToMe);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(ownKeyText_, 1);
    keyRow->addWidget(copy_);
    keyRow->addWidget(alsoToMe_);
    layout->addLayout(keyRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Text(Translate("OK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Text(Translate("Cancel")));
    layout->addWidget(buttons);

    connect(add, &QPushButton::clicked, this, [this] { AddPasted(); });
    connect(make_, &QPushButton::clicked, this, [this] { MakeIdentity(); });
    connect(unlock_, &QPushButton::clicked, this, [this] { UnlockIdentity(); });
    connect(choose, &QPushButton::clicked, this, [this] { ChooseIdentity(); });
    // Copies exactly what the field shows; ShowIdentity enables the button only while a public key
    // is known.
    connect(copy_, &QPushButton::clicked, this,
            [this] { QApplication::clipboard()->setText(ownKeyText_->text()); });
    // Cancel takes nothing back: recipients added and an identity made are already in their files
    // by then.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Within the dialog that owns it.
    if (owner != nullptr)
        setMaximumSize(owner->size());
    // Both calls write into the widgets built above, so they come last.
    Load(chosen);
    ShowIdentity();
}

void RecipientsDialog::Load(const std::vector<PublicKey>& chosen)
{
    std::vector<Recipient> recipients;
    std::string error;
    // A read error is shown but does not end the loading: whatever entries were delivered are
    // still listed.
    if (!ReadRecipientsFile(recipientsPath_, recipients, error))
        status_->setText(Text(recipientsPath_ + ": " + error));
    for (const Recipient& r : recipients) {
        // Giving list_ as the parent appends the item and hands it over to the list, so there is
        // no separate insert or delete.
        auto* row = new QListWidgetItem(RowText(r), list_);
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // `chosen` only presets ticks. A key in it that the recipients file does not list gets no
        // row, and Chosen will not return it.
        const bool ticked = std::find(chosen.begin(), chosen.end(), r.key) != chosen.end();
        row->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        keys_.push_back(r.key);
    }
}

// Reads the ticks as they stand now and returns an empty vector when there are none. With the
// second and third of three rows ticked it returns keys_[1] and keys_[2], so sorting or removing
// rows would require the same change in keys_.
std::vector<PublicKey> RecipientsDialog::Chosen() const
{
    std::vector<PublicKey> chosen;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked)
            chosen.push_back(keys_[static_cast<std::size_t>(i)]);
    return chosen;
}

bool RecipientsDialog::AlsoToMe() const { return alsoToMe_->isChecked(); }

void RecipientsDialog::AddPasted()
{
    // A ZARN key, or an SSH ed25519 line whose comment names it.
    Recipient r;
    const std::string text = pastedKey_->text().trimmed().toStdString();
    std::string problem;
    const RecipientLine line = ParseRecipient(text, r, problem);
    if (line != RecipientLine::Key) {
        // The text is parsed again only to pick the message. The two SSH refusals come first, and
        // any other result is judged as a ZARN key by KeyRefusal; the key and comment read here
        // are dropped.
        PublicKey ignored {};
        std::string comment;
        const SshKeyCheck ssh = ParseSshPublicKey(text, ignored, comment);
        const char* refusal = ssh == SshKeyCheck::OtherType
                                  ? N_("Only ssh-ed25519 keys can be used; this SSH key is of another type.")
                              : ssh == SshKeyCheck::Malformed ? N_("The key is not a valid ssh-ed25519 key.")
                                                              : KeyRefusal(ParsePublicKey(text, ignored));
        status_->setText(Text(Translate(refusal)));
        return;
    }
    // A typed name replaces the label that came with the key; an empty field keeps that label.
    if (const std::string name = pastedName_->text().trimmed().toStdString(); !name.empty())
        r.label = name;
    std::string error;
    // The row is added only after the file has taken the recipient. On failure the list and both
    // input fields stay as they are, ready for another try.
    if (!AddRecipient(recipientsPath_, r, error)) {
        status_->setText(Text(recipientsPath_ + ": " + error));
        return;
    }
    auto* row = new QListWidgetItem(RowText(r), list_);
    row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
    // A key just added starts ticked, unlike the rows from the file, which are ticked only if
    // chosen before.
    row->setCheckState(Qt::Checked);
    // Keeps keys_ in step with the row just appended.
    keys_.push_back(r.key);
    pastedKey_->clear();
    pastedName_->clear();
    status_->setText(r.label.empty() ? Text(Translate("Added the key.")) : Text(FormatText(Translate("Added %s."), r.label)));
}

void RecipientsDialog::ShowIdentity()
{
    struct stat st {};
    // Asked anew on each call, so a file made or removed in the meantime is noticed. An empty path
    // counts as no identity.
    const bool exists = !identityPath_.empty() && ::stat(identityPath_.c_str(), &st) == 0;
    PublicKey key {};
    // A missing file drops the known key. A key already held is kept without reading the file
    // again; otherwise an identity just unlocked could fall back to locked here.
    if (!exists)
        ownKey_.reset();
    else if (!ownKey_ && IdentityPublicKey(identityPath_, key))
        ownKey_ = key;
    identity_->setText(exists ? Text(FormatText(Translate("Your identity: %s"), identityPath_))
                              : Text(Translate("You have no identity yet.")));
    // An identity whose key its file does not tell opens with its passphrase.
    const bool locked = exists && !ownKey_;
    passphraseLabel_->setText(Text(Translate(locked ? N_("&Passphrase of your identity:") : N_("&Passphrase:"))));
    passphrase_->setAccessibleName(
        Text(Translate(locked ? N_("Passphrase of your identity") : N_("Passphrase of the new identity"))));
    // There are three cases. Without a file, both passphrase fields and the tick box are open for
    // making one, and Make needs a path to write to. A locked file shows Unlock in place of Make
    // and takes a single passphrase. With the key known, all passphrase input is disabled.
    make_->setEnabled(!exists && !identityPath_.empty());
    make_->setVisible(!locked);
    unlock_->setVisible(locked);
    passphrase_->setEnabled(!exists || locked);
    again_->setEnabled(!exists);
    unprotected_->setEnabled(!exists);
    ownKeyText_->setText(ownKey_ ? Text(PublicKeyText(*ownKey_)) : QString());
    copy_->setEnabled(ownKey_.has_value());
    // Disabling leaves the tick as it is, so AlsoToMe() can be true while there is no own key.
    alsoToMe_->setEnabled(ownKey_.has_value());
}

void RecipientsDialog::MakeIdentity()
{
    // Both fields are emptied before anything is checked. The second copy is wiped right after the
    // comparison, the first on each way out once it is no longer needed.
    std::string passphrase = TakeSecret(passphrase_);
    std::string again = TakeSecret(again_);
    const bool agree = passphrase == again;
    WipeText(again);
    // Two empty fields agree, so they pass only with the box ticked. The tick merely permits an
    // empty passphrase: one typed twice is used even then.
    if (!agree || (passphrase.empty() && !unprotected_->isChecked())) {
        WipeText(passphrase);
        status_->setText(agree ? Text(Translate("Type a passphrase twice, or tick \"without a passphrase\"."))
                               : Text(Translate("The two passphrases differ.")));
        return;
    }
    KeyPair pair;
    std::string error;
    IdentityWrite written = IdentityWrite::Failed;
    // The first step to fail ends the chain and leaves `written` at Failed. errno is read directly
    // after MakeFoldersFor, before another call can change it.
    if (!MakeKeyPair(pair))
        error = Translate("no key pair can be made");
    else if (!MakeFoldersFor(identityPath_))
        error = std::strerror(errno);
    else
        written = WriteIdentity(identityPath_, pair, passphrase, false, error);
    // Wiped before the result is looked at, so success and failure are both covered.
    WipeText(passphrase);
    if (written != IdentityWrite::Written) {
        const std::string reason = written == IdentityWrite::Exists ? Translate("exists already") : error;
        status_->setText(Text(identityPath_ + ": " + reason));
        return;
    }
    // Set from the new pair before ShowIdentity runs, because a file protected by a passphrase may
    // not tell its public key and would then be shown as locked.
    ownKey_ = pair.publicKey;
    status_->setText(Text(Translate("Your identity is made: give your public key to those who send you files.")));
    ShowIdentity();
}

void RecipientsDialog::UnlockIdentity()
{
    std::string passphrase = TakeSecret(passphrase_);
    KeyPair pair;
    // The passphrase is needed for this one call and is wiped before the outcome is examined.
    const Failure fault = ReadIdentity(identityPath_, passphrase, pair);
    WipeText(passphrase);
    if (fault != Failure::None) {
        // Only a wrong passphrase has its own sentence; every other failure is reported with the
        // path as an unreadable identity.
        status_->setText(Text(fault == Failure::WrongPassphrase
                                  ? Translate(N_("The passphrase of your identity is wrong."))
                                  : identityPath_ + ": " + Translate(N_("this is no identity that can be read"))));
        return;
    }
    // With ownKey_ set, ShowIdentity no longer finds the identity locked and puts Make, disabled,
    // back in place of Unlock.
    ownKey_ = pair.publicKey;
    status_->clear();
    ShowIdentity();
}

void RecipientsDialog::ChooseIdentity()
{
    // Without a choice the present identity and its key stay.
    if (auto chosen = ChooseFile(this, FileBoxKind::Open, Translate("Identity"))) {
        identityPath_ = *chosen;
        // ShowIdentity keeps a key it already has, so without this reset it would show the
        // previous identity's key for the new path.
        ownKey_.reset();
        ShowIdentity();
    }
}

} // namespace zarn::ui

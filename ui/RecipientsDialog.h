#pragma once
// The box that chooses the recipients of a file encrypted to public keys: the
// list kept in the recipients file (labels shown, ticked to choose), a key
// pasted and named to add one, and the user's own identity: made here when
// there is none, or another one chosen; its public key shown and copyable
// whenever it can be told, and the file encrypted to it too ("also to me").

#include <optional>
#include <string>
#include <vector>

#include <QDialog>

#include "codec/KeyText.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace zarn::ui {

class RecipientsDialog : public QDialog {
public:
    RecipientsDialog(QWidget* owner, std::string recipientsPath, std::string identityPath,
                     const std::vector<PublicKey>& chosen, bool alsoToMe = true);

    // The keys ticked when the box was closed with OK.
    std::vector<PublicKey> Chosen() const;
    // The identity that decodes files encrypted to the user.
    const std::string& IdentityPath() const { return identityPath_; }
    // The identity's public key, where it is known.
    const std::optional<PublicKey>& OwnKey() const { return ownKey_; }
    // "also to me" is ticked; it counts only with an own key.
    bool AlsoToMe() const;

private:
    void Load(const std::vector<PublicKey>& chosen);
    void AddPasted();
    void MakeIdentity();
    void UnlockIdentity();
    void ChooseIdentity();
    // Shows what is known of the identity and enables what fits it.
    void ShowIdentity();

    std::string recipientsPath_;
    std::string identityPath_;
    std::optional<PublicKey> ownKey_;
    std::vector<PublicKey> keys_;  // one for each row of the list
    QListWidget* list_ = nullptr;
    QLineEdit* pastedKey_ = nullptr;
    QLineEdit* pastedName_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* identity_ = nullptr;
    QLabel* passphraseLabel_ = nullptr;
    QLineEdit* passphrase_ = nullptr;
    QLineEdit* again_ = nullptr;
    QCheckBox* unprotected_ = nullptr;
    QPushButton* make_ = nullptr;
    QPushButton* unlock_ = nullptr;
    QLineEdit* ownKeyText_ = nullptr;
    QPushButton* copy_ = nullptr;
    QCheckBox* alsoToMe_ = nullptr;
};

} // namespace zarn::ui

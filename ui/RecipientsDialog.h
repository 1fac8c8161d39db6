#pragma once
// The box that chooses the recipients of a file encrypted to public keys: the
// list kept in the recipients file (labels shown, ticked to choose), a key
// pasted and named to add one, and the user's own identity: made here when
// there is none (its public key shown and copyable), or another one chosen.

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
                     const std::vector<PublicKey>& chosen);

    // The keys ticked when the box was closed with OK.
    std::vector<PublicKey> Chosen() const;
    // The identity that decodes files encrypted to the user.
    const std::string& IdentityPath() const { return identityPath_; }

private:
    void Load(const std::vector<PublicKey>& chosen);
    void AddPasted();
    void MakeIdentity();
    void ChooseIdentity();
    void ShowIdentity();

    std::string recipientsPath_;
    std::string identityPath_;
    std::vector<PublicKey> keys_;  // one for each row of the list
    QListWidget* list_ = nullptr;
    QLineEdit* pastedKey_ = nullptr;
    QLineEdit* pastedName_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* identity_ = nullptr;
    QLineEdit* passphrase_ = nullptr;
    QLineEdit* again_ = nullptr;
    QCheckBox* unprotected_ = nullptr;
    QPushButton* make_ = nullptr;
    QLineEdit* ownKey_ = nullptr;
};

} // namespace zarn::ui

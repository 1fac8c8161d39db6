// Renders the main dialog, as it stands after start-up, to a PNG file; with
// --progress, a progress box half way through a step is drawn over it; with
// --quick, the Quick Info dialog alone; with --recipients, the dialog with two
// recipients chosen; --recipients-box, the recipients box with an identity;
// --file-box, the file box on the current folder; --style NAME draws it in
// that Qt style and its palette.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdlib.h>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPainter>
#include <QPixmap>

#include "codec/Recipients.h"
#include "platform/Translation.h"
#include "ui/DialogLook.h"
#include "ui/FileBoxes.h"
#include "ui/QuickInfoDialog.h"
#include "ui/RecipientsDialog.h"
#include "transfer/IdentityFile.h"
#include "ui/ProgressDialog.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"

int main(int argc, char** argv)
{
    bool progress = false, quick = false, recipients = false, fileBox = false, recipientsBox = false;
    std::vector<std::string> toolkit;
    for (int i = 2; i < argc; ++i) {
        progress = progress || std::strcmp(argv[i], "--progress") == 0;
        quick = quick || std::strcmp(argv[i], "--quick") == 0;
        recipients = recipients || std::strcmp(argv[i], "--recipients") == 0;
        fileBox = fileBox || std::strcmp(argv[i], "--file-box") == 0;
        recipientsBox = recipientsBox || std::strcmp(argv[i], "--recipients-box") == 0;
        if (std::strcmp(argv[i], "--style") == 0 && i + 1 < argc)
            toolkit = {"-style", argv[++i]};
    }
    const char* out = argc > 1 ? argv[1] : "zarn-main.png";
    // In the locale's language, as the program shows it.
    zarn::platform::UseUserLanguage();
    zarn::ui::UseDialogLook();
    zarn::ZarnApp app(toolkit);
    zarn::ZarnDialog dialog;
    dialog.Create();
    if (recipients) {
        zarn::KeyPair a, b;
        if (zarn::MakeKeyPair(a) && zarn::MakeKeyPair(b))
            dialog.ChooseRecipients({a.publicKey, b.publicKey});
    }
    QApplication::processEvents();
    QPixmap picture = dialog.Window()->grab();
    if (quick) {
        zarn::QuickInfoDialog info(&dialog);
        info.Create();
        QApplication::processEvents();
        picture = info.Window()->grab();
    }
    if (recipientsBox) {
        // An identity and two recipients of a folder of its own, gone afterwards.
        char folder[] = "/tmp/zarn-shot-XXXXXX";
        if (::mkdtemp(folder) != nullptr) {
            const std::string root = folder;
            zarn::KeyPair own, bob, carol;
            std::string error;
            if (zarn::MakeKeyPair(own) && zarn::MakeKeyPair(bob) && zarn::MakeKeyPair(carol)) {
                (void)zarn::WriteIdentity(root + "/identity.zrn", own, "", false, error);
                (void)zarn::AddRecipient(root + "/recipients.txt", {bob.publicKey, "Bob"}, error);
                (void)zarn::AddRecipient(root + "/recipients.txt", {carol.publicKey, "Carol"}, error);
            }
            zarn::ui::RecipientsDialog box(dialog.Window(), root + "/recipients.txt", root + "/identity.zrn",
                                           {bob.publicKey});
            box.show();
            QApplication::processEvents();
            picture = box.grab();
            std::filesystem::remove_all(root);
        }
    }
    if (fileBox) {
        QFileDialog box(nullptr, QStringLiteral("Source file"), QStringLiteral("."));
        box.setOption(QFileDialog::DontUseNativeDialog);
        box.setViewMode(QFileDialog::Detail);
        zarn::ui::ShowColumnsWhole(box);
        box.show();
        // The list fills as the folder is read.
        for (QElapsedTimer shown; !shown.isValid() || shown.elapsed() < 700;) {
            if (!shown.isValid())
                shown.start();
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        picture = box.grab();
    }
    if (progress) {
        dialog.OpenProgress(2002);
        dialog.SetTotal(1000);
        dialog.SetPosition(500);
        QWidget* box = dialog.ActiveProgress->Window();
        QPainter painter(&picture);
        painter.drawPixmap(box->pos() - dialog.Window()->pos(), box->grab());
    }
    const bool ok = picture.save(QString::fromLocal8Bit(out));
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", out);
    return ok ? 0 : 1;
}

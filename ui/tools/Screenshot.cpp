// Renders the main dialog, as it stands after start-up, to a PNG file; with
// --progress, a progress box half way through a step is drawn over it; with
// --quick, the Quick Info dialog alone.

#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPixmap>

#include "platform/Translation.h"
#include "ui/DialogLook.h"
#include "ui/QuickInfoDialog.h"
#include "ui/ProgressDialog.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"

int main(int argc, char** argv)
{
    const bool progress = argc > 2 && std::strcmp(argv[2], "--progress") == 0;
    const bool quick = argc > 2 && std::strcmp(argv[2], "--quick") == 0;
    const char* out = argc > 1 ? argv[1] : "zarn-main.png";
    // In the locale's language, as the program shows it.
    zarn::platform::UseUserLanguage();
    zarn::ui::UseDialogLook();
    zarn::ZarnApp app;
    zarn::ZarnDialog dialog;
    dialog.Create();
    QApplication::processEvents();
    QPixmap picture = dialog.Window()->grab();
    if (quick) {
        zarn::QuickInfoDialog info(&dialog);
        info.Create();
        QApplication::processEvents();
        picture = info.Window()->grab();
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

// Renders the main dialog, as it stands after start-up, to a PNG file.

#include <cstdio>

#include <QApplication>
#include <QDialog>
#include <QPixmap>

#include "ui/DialogLook.h"
#include "ui/ZarnApp.h"
#include "ui/ZarnDialog.h"

int main(int argc, char** argv)
{
    const char* out = argc > 1 ? argv[1] : "zarn-main.png";
    zarn::ui::UseDialogLook();
    zarn::ZarnApp app;
    zarn::ZarnDialog dialog;
    dialog.Create();
    QApplication::processEvents();
    const bool ok = dialog.Window()->grab().save(QString::fromLocal8Bit(out));
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", out);
    return ok ? 0 : 1;
}

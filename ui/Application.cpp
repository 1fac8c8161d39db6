#include "ui/Application.h"

#include <QApplication>

#include "ui/DialogLook.h"
#include "ui/Icons.h"

namespace zarn::ui {

Application::Application(const std::string& name) : name_(name), program_(name)
{
    // The command line is not read: Qt sees the program name only.
    argv_[0] = program_.data();
    if (!qApp)
        app_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationName(QString::fromStdString(name_));
    QApplication::setDesktopFileName(QStringLiteral("zarn"));
    ApplyDialogLook(*qApp);
}

Application::~Application() = default;

void Application::InitInstance() { InitMainWindow(); }

} // namespace zarn::ui

/*
 * Starts Qt with a command line built from the program name and the toolkit options, then applies
 * the dialog look and loads Qt's translations.
 */
#include "ui/Application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/Translation.h"

#include "ui/DialogLook.h"

namespace zarn::ui {

Application::Application(const std::string& name, std::vector<std::string> toolkitOptions) : name_(name)
{
    // Qt sees the program name and its own options only.
    bool styleGiven = false;
    arguments_.push_back(name);
    for (std::string& option : toolkitOptions) {
        styleGiven = styleGiven || option == "-style" || option.rfind("-style=", 0) == 0;
        arguments_.push_back(std::move(option));
    }
    // Pointers are taken only when the list is complete, as growing it could move the strings.
    // QApplication keeps using argc and argv, so both are members that outlive it.
    for (std::string& argument : arguments_)
        argv_.push_back(argument.data());
    argv_.push_back(nullptr);
    argc_ = static_cast<int>(arguments_.size());
    // An application that already exists is used as it is; app_ then stays empty and the
    // destructor leaves that application alone.
    if (!qApp)
        app_ = std::make_unique<QApplication>(argc_, argv_.data());
    QApplication::setApplicationName(QString::fromStdString(name_));
    QApplication::setDesktopFileName(QStringLiteral("zarn"));
    ApplyDialogLook(*qApp, styleGiven);
    // Qt's own texts (the file boxes) in the language of ours, where Qt's translations are installed.
    if (const std::string language = platform::UserLanguage(); !language.empty()) {
        auto* qtTexts = new QTranslator(qApp);
        if (qtTexts->load(QStringLiteral("qtbase_") + QString::fromStdString(language),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(qtTexts);
        else
            delete qtTexts;
    }
}

Application::~Application() = default;

void Application::InitInstance() { InitMainWindow(); }

} // namespace zarn::ui

#pragma once
// The application object: the Qt application with the dialog look, named once,
// initialised at construction and finalised at destruction. InitInstance calls
// InitMainWindow, which a program without a main window overrides to do nothing.

#include <memory>
#include <string>
#include <vector>

class QApplication;

namespace zarn::ui {

class Application {
public:
    // `toolkitOptions` are Qt's own (-style NAME, ...); a style named there
    // replaces the dialog look's.
    explicit Application(const std::string& name, std::vector<std::string> toolkitOptions = {});
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    const std::string& Name() const { return name_; }
    // Sets up the instance; calls InitMainWindow.
    void InitInstance();

protected:
    virtual void InitMainWindow() {}

private:
    std::string name_;
    std::vector<std::string> arguments_;  // the program name, then the toolkit's options
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> app_;
};

} // namespace zarn::ui

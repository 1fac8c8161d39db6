#pragma once
// The application object: the Qt application with the dialog look, named once,
// initialised at construction and finalised at destruction. InitInstance calls
// InitMainWindow, which a program without a main window overrides to do nothing.

#include <memory>
#include <string>

class QApplication;

namespace zarn::ui {

class Application {
public:
    explicit Application(const std::string& name);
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
    int argc_ = 1;
    char* argv_[2] = {nullptr, nullptr};
    std::string program_;
    std::unique_ptr<QApplication> app_;
};

} // namespace zarn::ui

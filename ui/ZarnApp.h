#pragma once
// ZARN's application object, named "Zarn"; it makes no main window.

#include "ui/Application.h"

namespace zarn {

class ZarnApp : public ui::Application {
public:
    ZarnApp();
    ~ZarnApp() override;

protected:
    void InitMainWindow() override;
};

} // namespace zarn

#pragma once
// ZARN's application object, named "Zarn"; it makes no main window.

#include <string>
#include <vector>

#include "ui/Application.h"

namespace zarn {

class ZarnApp : public ui::Application {
public:
    explicit ZarnApp(std::vector<std::string> toolkitOptions = {});
    ~ZarnApp() override;

protected:
    void InitMainWindow() override;
};

} // namespace zarn

/*
 * Hands the toolkit options to the base application and calls InitInstance during construction.
 */
#include "ui/ZarnApp.h"

#include <utility>

namespace zarn {

ZarnApp::ZarnApp(std::vector<std::string> toolkitOptions) : ui::Application("Zarn", std::move(toolkitOptions))
{
    InitInstance();
}

ZarnApp::~ZarnApp() = default;

void ZarnApp::InitMainWindow() {}

} // namespace zarn

#include "ui/ZarnApp.h"

namespace zarn {

ZarnApp::ZarnApp() : ui::Application("Zarn") { InitInstance(); }

ZarnApp::~ZarnApp() = default;

void ZarnApp::InitMainWindow() {}

} // namespace zarn

#include "platform/Translation.h"

namespace zarn::platform {

// The Windows build carries no catalogues: its texts are English.
void UseUserLanguage() {}
std::string UserLanguage() { return {}; }
const char* Translate(const char* english) { return english; }
std::string Translate(const std::string& english) { return english; }

} // namespace zarn::platform

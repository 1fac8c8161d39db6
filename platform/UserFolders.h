#pragma once
// The folders where a user's settings and data live.

#include <string>

namespace zarn::platform {

// $XDG_CONFIG_HOME, else ~/.config (on Windows %APPDATA%); "" when neither is known.
std::string UserConfigFolder();
// $XDG_DATA_HOME, else ~/.local/share (on Windows %APPDATA%); "" when neither is known.
std::string UserDataFolder();

} // namespace zarn::platform

#pragma once
// A notification on the desktop for the end of a long run that the user did
// not watch: freedesktop notifications over the session bus, sent without
// waiting for an answer; nothing where there is no bus. The routine in use is
// replaceable, so tests see what would be sent.

#include <functional>
#include <string>

namespace zarn::ui {

using NoticeRoutine = std::function<void(const std::string& summary)>;

// Sends a notice through the routine in use.
void SendDesktopNotice(const std::string& summary);

// Installs `routine` (empty: NotifyOverDBus); returns the previous one.
NoticeRoutine SetNoticeRoutine(NoticeRoutine routine);

// org.freedesktop.Notifications.Notify from "Zarn" with `summary` (always
// plain text), on the session bus or the bus at `address`; false when the bus
// cannot be reached.
bool NotifyOverDBus(const std::string& summary, const std::string& address = "");

} // namespace zarn::ui

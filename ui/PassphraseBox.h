#pragma once
// The box that asks for a passphrase a second time, with a masked field. The
// routine in use is replaceable, so tests can script the answer. Once a stop
// is requested it answers as cancelled at once.

#include <functional>
#include <optional>
#include <string>

class QWidget;

namespace zarn::ui {

// The text typed (UTF-8), or nothing when the box was cancelled.
using PassphraseBoxRoutine =
    std::function<std::optional<std::string>(QWidget* owner, const std::string& prompt, const std::string& caption)>;

std::optional<std::string> AskPassphraseAgain(QWidget* owner, const std::string& prompt, const std::string& caption);

// Installs `routine` (empty: the masked input box); returns the previous one.
PassphraseBoxRoutine SetPassphraseBoxRoutine(PassphraseBoxRoutine routine);

} // namespace zarn::ui

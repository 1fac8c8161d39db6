#pragma once
// zarn-cli's own texts in the user's language: the English text is the key of
// the catalogue (marked for it by the name Tr), its "%s" filled in after.

#include <initializer_list>
#include <string>

namespace zarn::cli {

// `english` translated, each "%s" replaced in turn by the next of `arguments`.
std::string Tr(const char* english, std::initializer_list<std::string> arguments = {});

// A text made elsewhere (a key's or a file's problem from the codec), translated
// where the catalogue knows it.
std::string TrKnown(const std::string& english);

// True for the user's yes to a [y/N] question: "y" or "yes", and the
// language's own words (German "j", "ja"), in any case.
bool IsYes(const std::string& answer);

} // namespace zarn::cli

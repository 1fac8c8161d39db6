#pragma once
// The program's texts in the user's language, from the message catalogue
// "zarn" (gettext). English is the source: a text the catalogue lacks, and
// every text under the C locale, stays as written.

#include <string>

namespace zarn::platform {

// Takes the language of messages from the environment (LANGUAGE, LC_ALL,
// LC_MESSAGES, LANG) and finds the catalogues: installed beside the program,
// or in its build tree. Called once at start-up, before any text is shown.
void UseUserLanguage();

// The language of the catalogue in use ("de"), or "" when texts stay English.
std::string UserLanguage();

// `english` in the user's language; "" stays "".
std::string Translate(const std::string& english);
const char* Translate(const char* english);

} // namespace zarn::platform

// Marks a text for the catalogue where it is written; it is translated where it is shown.
#define N_(text) text

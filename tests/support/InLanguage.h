#pragma once
// Messages in a language while it lives: C.UTF-8 with LANGUAGE, so no locale
// need be generated; the environment and the language as they were afterwards.

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Translation.h"

namespace zarn::test {

class InLanguage {
public:
    explicit InLanguage(const char* language)
    {
        for (const char* name : {"LC_ALL", "LANGUAGE"})
            if (const char* value = std::getenv(name))
                saved_.emplace_back(name, value);
            else
                saved_.emplace_back(name, std::nullopt);
        ::setenv("LC_ALL", "C.UTF-8", 1);
        ::setenv("LANGUAGE", language, 1);
        platform::UseUserLanguage();
    }
    ~InLanguage()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
        platform::UseUserLanguage();
    }
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

} // namespace zarn::test

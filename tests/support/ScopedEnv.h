#pragma once
// Sets (or with nullptr unsets) an environment variable while it lives, and
// lets the temporaries choose their place afresh.

#include <cstdlib>
#include <string>

#include "platform/TempNames.h"

namespace zarn::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name))
            old_ = old;
        value ? ::setenv(name, value, 1) : ::unsetenv(name);
        platform::ForgetTempPlaces();
    }
    ~ScopedEnv()
    {
        old_.empty() ? ::unsetenv(name_) : ::setenv(name_, old_.c_str(), 1);
        platform::ForgetTempPlaces();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::string old_;
};

} // namespace zarn::test

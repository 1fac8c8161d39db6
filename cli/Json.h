#pragma once
// A small JSON writer for info --json: one object on one line, keys in the
// order written. Strings are escaped for any bytes: text that is not valid
// UTF-8 is read as Windows-1252 first, as the stored texts are shown.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::cli {

// `bytes` as a quoted JSON string.
std::string JsonString(std::string_view bytes);

class JsonObject {
public:
    JsonObject& Add(std::string_view key, std::string_view text);
    JsonObject& Add(std::string_view key, const char* text) { return Add(key, std::string_view(text)); }
    JsonObject& Add(std::string_view key, std::int64_t number);
    JsonObject& Add(std::string_view key, bool value);
    JsonObject& Add(std::string_view key, const std::vector<std::string>& texts);
    JsonObject& Add(std::string_view key, const JsonObject& object);
    bool Empty() const { return body_.empty(); }
    // "{...}".
    std::string Text() const { return "{" + body_ + "}"; }

private:
    JsonObject& Raw(std::string_view key, const std::string& value);
    std::string body_;
};

} // namespace zarn::cli

/*
 * Builds JSON by appending to one string. The Add overloads turn their value into JSON text and
 * hand it to Raw, which writes the comma, the quoted key and the value into body_; the braces come
 * only with Text(), so an object can be nested or read at any stage. Keys are not compared, so
 * adding one twice writes it twice.
 */
#include "cli/Json.h"

#include <cstdio>

#include "app/StoredText.h"

namespace zarn::cli {

std::string JsonString(std::string_view bytes)
{
    const std::string text = StoredText(bytes);
    std::string out = "\"";
    for (char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (b < 0x20 || b == 0x7F) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// `value` must be finished JSON, since it goes in unquoted.
JsonObject& JsonObject::Raw(std::string_view key, const std::string& value)
{
    if (!body_.empty())
        body_ += ',';
    body_ += JsonString(key) + ':' + value;
    return *this;
}

JsonObject& JsonObject::Add(std::string_view key, std::string_view text) { return Raw(key, JsonString(text)); }
JsonObject& JsonObject::Add(std::string_view key, std::int64_t number) { return Raw(key, std::to_string(number)); }
JsonObject& JsonObject::Add(std::string_view key, bool value) { return Raw(key, value ? "true" : "false"); }
JsonObject& JsonObject::Add(std::string_view key, const JsonObject& object) { return Raw(key, object.Text()); }

JsonObject& JsonObject::Add(std::string_view key, const std::vector<std::string>& texts)
{
    std::string list = "[";
    for (const std::string& text : texts) {
        // The bracket is the first character; even an empty text adds two quotes, so a longer list
        // already holds an element.
        if (list.size() > 1)
            list += ',';
        list += JsonString(text);
    }
    return Raw(key, list + "]");
}

} // namespace zarn::cli

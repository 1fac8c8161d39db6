#include "cli/DisplayText.h"

#include "app/StoredText.h"

namespace zarn::cli {

std::string DisplayText(std::string_view bytes)
{
    const std::string text = StoredText(bytes);
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto b = static_cast<unsigned char>(text[i]);
        // C0 and DEL are single bytes; C1 is 0xC2 0x80-0x9F in UTF-8.
        if (b < 0x20 || b == 0x7F) {
            out += '?';
        } else if (b == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            out += '?';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace zarn::cli

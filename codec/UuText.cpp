#include "codec/UuText.h"

#include <algorithm>
#include <string_view>

#include "codec/UuLineCodec.h"

namespace zarn {
namespace {

// The line starts with `prefix` (lower case), in any letter case.
bool StartsWithNoCase(const TextLine& line, std::string_view prefix)
{
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        unsigned char c = line.bytes[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<unsigned char>(c - 'A' + 'a');
        if (c != static_cast<unsigned char>(prefix[i]))
            return false;
    }
    return true;
}

// The name of a begin line: after the mode field and its space, to the end of
// the line, trailing blanks dropped ("begin 644 my file.txt" names "my file.txt").
// False when no space follows the mode field.
bool BeginLineName(const TextLine& line, std::string& name)
{
    const unsigned char* p = line.bytes.data() + 6;
    while (*p != 0 && *p != ' ')
        ++p;
    if (*p == 0)
        return false;
    const unsigned char* first = ++p;
    while (*p != 0)
        ++p;
    while (p > first && (p[-1] == ' ' || p[-1] == '\t'))
        --p;
    name.assign(first, p);
    return true;
}

} // namespace

std::string UuBeginLine(const std::string& name)
{
    // A line end in the name would end the begin line early and make the rest a data line.
    std::string oneLine = name;
    std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, '_');
    return "begin 644 " + oneLine + "\r\n";
}

std::string UuEndLines(const std::string& signature) { return "`\r\nend\r\n" + signature.substr(0, 255) + " 2.00\r\n"; }

UuBeginSearch::Line UuBeginSearch::Take(const TextLine& line, std::string& name) const
{
    if (line.length == 0)
        return Line::NotUuencoded;
    if (line.EmptyAsString())
        return Line::Passed;
    return StartsWithNoCase(line, "begin ") && BeginLineName(line, name) ? Line::Begun : Line::NotUuencoded;
}

UuBodyDecoder::Line UuBodyDecoder::Take(const TextLine& line)
{
    if (terminated_)
        return StartsWithNoCase(line, "end") ? Line::End : Line::Damaged;
    const int count = line.EmptyAsString() ? 0 : UuLineCount(line.bytes[0]);
    if (count < 0)
        return Line::Damaged;
    count_ = static_cast<std::size_t>(count);
    if (count_ > 0 && line.length < 1 + UuGroupChars(count_))
        return Line::Damaged;
    terminated_ = count_ == 0;
    return terminated_ ? Line::Terminator : Line::Data;
}

void UuBodyDecoder::Decode(const TextLine& line, unsigned char* out) const
{
    DecodeUuLine(line.bytes.data() + 1, count_, out);
}

void UuLineCarry::HandOn(std::span<const unsigned char> data, bool last, std::vector<unsigned char>& head)
{
    head = carried_;
    const std::size_t total = head.size() + data.size();
    const std::size_t keep = total - LineBytes(total, last);
    if (keep <= data.size()) {
        carried_.assign(data.end() - static_cast<std::ptrdiff_t>(keep), data.end());
    } else {
        carried_.assign(head.end() - static_cast<std::ptrdiff_t>(keep - data.size()), head.end());
        carried_.insert(carried_.end(), data.begin(), data.end());
    }
}

void AppendUuLines(std::span<const unsigned char> head, std::span<const unsigned char> body, std::size_t count,
                   std::vector<unsigned char>& text)
{
    std::size_t used = text.size();
    text.resize(used + (count + UuLineBytes - 1) / UuLineBytes * UuMaxLineText);
    for (std::size_t at = 0; at < count; at += UuLineBytes) {
        const std::size_t n = std::min(UuLineBytes, count - at);
        std::array<unsigned char, UuLineBytes + 3> line {};
        const unsigned char* bytes = line.data();
        if (at >= head.size() && n == UuLineBytes) {
            bytes = body.data() + (at - head.size());
        } else {
            // Across the two pieces, or the short last line: zeros up to a whole group.
            for (std::size_t i = 0; i < n; ++i) {
                std::size_t k = at + i;
                line[i] = k < head.size() ? head[k] : body[k - head.size()];
            }
        }
        used += EncodeUuLine(bytes, n, text.data() + used);
    }
    text.resize(used);
}

} // namespace zarn

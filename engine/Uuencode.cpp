#include "engine/Uuencode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "engine/BlockWriter.h"
#include "engine/Constants.h"
#include "engine/StepFrame.h"
#include "engine/TextLineReader.h"

namespace zarn {
namespace {

// Text layout, every line ended by CR LF:
//   begin 644 <name>
//   <length character><groups>     one line per 45 bytes, the last one shorter
//   `                              the terminator, a line of length 0
//   end
//   <string 2013> 2.00
// A group of three bytes b0 b1 b2 becomes four 6-bit values
//   b0>>2, (b0&3)<<4 | b1>>4, (b1&15)<<2 | b2>>6, b2&63,
// each written as value + 32, with the grave accent for 0. The last group of a
// line keeps only the characters it needs (2 for one byte, 3 for two), the
// missing bytes taken as zero. Example: "abc" gives the line "#86)C".
constexpr std::size_t LineBytes = 45;
constexpr std::size_t MaxLineText = 1 + 60 + 2;   // length character, groups, CR LF
constexpr std::size_t MaxDecodedLine = 63;        // the largest count a line can state
constexpr std::size_t BlockLines = BufferSize / LineBytes;
constexpr std::string_view LineEnd = "\r\n";

constexpr unsigned char Character(unsigned value) { return value == 0 ? '`' : static_cast<unsigned char>(value + 32); }

// Every character stands for (c - 32) mod 64, which is (c XOR 32) mod 64.
constexpr unsigned Value(unsigned char c) { return (c ^ 32u) & 63u; }

// The number of characters after the length character that hold `count` bytes.
constexpr std::size_t GroupChars(std::size_t count) { return count / 3 * 4 + (count % 3 ? count % 3 + 1 : 0); }

// The characters of every pair of 6-bit values, by their 12 bits.
const auto CharacterPairs = [] {
    std::array<std::array<unsigned char, 2>, 4096> pairs {};
    for (unsigned v = 0; v < 4096; ++v)
        pairs[v] = {Character(v >> 6), Character(v & 63)};
    return pairs;
}();

// Writes one data line of 1 to 45 bytes; `bytes` has zeros after the count up to a whole group.
std::size_t EncodeLine(const unsigned char* bytes, std::size_t count, unsigned char* out)
{
    unsigned char* p = out;
    *p++ = Character(static_cast<unsigned>(count));
    for (std::size_t i = 0; i < count; i += 3, bytes += 3, p += 4) {
        unsigned group = unsigned {bytes[0]} << 16 | unsigned {bytes[1]} << 8 | bytes[2];
        std::memcpy(p, CharacterPairs[group >> 12].data(), 2);
        std::memcpy(p + 2, CharacterPairs[group & 4095].data(), 2);
    }
    p -= 4 * ((count + 2) / 3) - GroupChars(count);
    *p++ = '\r';
    *p++ = '\n';
    return static_cast<std::size_t>(p - out);
}

// Encodes `count` bytes of `block` as data lines; the last may be short.
bool EncodeLines(StepHost& host, BlockWriter& out, const unsigned char* block, std::size_t count, std::int64_t& done)
{
    for (std::size_t i = 0; i < count; i += LineBytes) {
        std::size_t n = std::min(LineBytes, count - i);
        std::array<unsigned char, LineBytes + 3> tail {};
        const unsigned char* bytes = block + i;
        if (n < LineBytes) {
            std::memcpy(tail.data(), bytes, n);
            bytes = tail.data();
        }
        unsigned char* line = out.Reserve(MaxLineText);
        if (!line)
            return false;
        out.Commit(EncodeLine(bytes, n, line));
        done += static_cast<std::int64_t>(n);
        host.SetPosition(done);
    }
    return true;
}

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

// Eight characters as one number, the first in the low byte.
std::uint64_t Load8(const unsigned char* c)
{
    std::uint64_t v = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&v, c, 8);
    } else {
        for (int k = 7; k >= 0; --k)
            v = v << 8 | c[k];
    }
    return v;
}

// Stores the 24 bits of a group as three bytes, high byte first.
void PutGroup(unsigned char* out, std::uint32_t group)
{
    out[0] = static_cast<unsigned char>(group >> 16);
    out[1] = static_cast<unsigned char>(group >> 8);
    out[2] = static_cast<unsigned char>(group);
}

// Decodes the `count` bytes a data line states. Positions past the line's end
// read as zero bits.
void DecodeLine(TextLine& line, std::size_t count, unsigned char* out)
{
    std::size_t needed = 1 + GroupChars(count);
    if (line.length < needed)
        std::fill(line.bytes.begin() + static_cast<std::ptrdiff_t>(line.length),
                  line.bytes.begin() + static_cast<std::ptrdiff_t>(needed), ' ');
    const unsigned char* c = line.bytes.data() + 1;
    std::size_t i = 0;
    // Two groups at a time: eight characters to six bytes.
    for (; i + 6 <= count; i += 6, c += 8) {
        std::uint64_t v = (Load8(c) ^ 0x2020202020202020) & 0x3F3F3F3F3F3F3F3F;
        std::uint64_t pairs = (v & 0x003F003F003F003F) << 6 | (v >> 8 & 0x003F003F003F003F);
        std::uint64_t groups = (pairs & 0x00000FFF00000FFF) << 12 | (pairs >> 16 & 0x00000FFF00000FFF);
        PutGroup(out + i, static_cast<std::uint32_t>(groups));
        PutGroup(out + i + 3, static_cast<std::uint32_t>(groups >> 32));
    }
    for (; i + 3 <= count; i += 3, c += 4)
        PutGroup(out + i, Value(c[0]) << 18 | Value(c[1]) << 12 | Value(c[2]) << 6 | Value(c[3]));
    if (i < count)
        out[i++] = static_cast<unsigned char>(Value(c[0]) << 2 | Value(c[1]) >> 4);
    if (i < count)
        out[i] = static_cast<unsigned char>(Value(c[1]) << 4 | Value(c[2]) >> 2);
}

// The name of a begin line: after the mode field and its space, up to the next
// space. False when no space follows the mode field.
bool BeginLineName(const TextLine& line, std::string& name)
{
    const unsigned char* p = line.bytes.data() + 6;
    while (*p != 0 && *p != ' ')
        ++p;
    if (*p == 0)
        return false;
    const unsigned char* first = ++p;
    while (*p != 0 && *p != ' ')
        ++p;
    name.assign(first, p);
    return true;
}

class Decoder {
public:
    Decoder(StepHost& host, bool fullMode) : host_(host), fullMode_(fullMode), frame_(host, 0), out_(frame_) {}

    int Run(const std::string& source, const std::string& destination, std::string& nameOut)
    {
        if (!frame_.Open(source, destination))
            return -2;
        std::int64_t size = frame_.SourceSize();
        TextLineReader reader(frame_.Source());
        TextLine line;
        for (;;) {
            int got = reader.ReadTextLine(line);
            if (got < 0)
                return ReadFailed();
            if (got == 0)
                return Finish(-1);
            if (!line.EmptyAsString())
                break;
        }
        if (!StartsWithNoCase(line, "begin ") || !BeginLineName(line, nameOut))
            return Finish(-1);
        if (fullMode_) {
            host_.OpenProgress(UuDecodeText);
            host_.SetTotal(size);
        }
        std::int64_t written = 0;
        for (;;) {
            if (reader.ReadTextLine(line) < 0)
                return ReadFailed();
            std::size_t count = line.EmptyAsString() ? 0 : Value(line.bytes[0]);
            if (count == 0) {
                if (reader.ReadTextLine(line) < 0)
                    return ReadFailed();
                return Finish(StartsWithNoCase(line, "end") ? 0 : -2);
            }
            unsigned char* bytes = out_.Reserve(MaxDecodedLine);
            if (!bytes)
                return -2;
            DecodeLine(line, count, bytes);
            out_.Commit(count);
            written += static_cast<std::int64_t>(count);
            if (fullMode_)
                host_.SetPosition(std::min(reader.Position(), size));
            else if (written >= static_cast<std::int64_t>(HeaderSize))
                return Finish(0);
        }
    }

private:
    // What was decoded before the failed read still reaches the destination.
    int ReadFailed()
    {
        if (out_.Flush())
            host_.ReportReadError(frame_.SourceName());
        return -2;
    }
    int Finish(int result) { return out_.Flush() && frame_.Finish() ? result : -2; }

    StepHost& host_;
    bool fullMode_;
    StepFrame frame_;
    BlockWriter out_;
};

} // namespace

bool UuEncodeFile(StepHost& host, const std::string& source, const std::string& destination, const std::string& name)
{
    StepFrame frame(host, UuEncodeText);
    if (!frame.Open(source, destination))
        return false;
    std::int64_t total = frame.SourceSize();
    host.SetTotal(total);
    BlockWriter out(frame);
    if (!out.Append("begin 644 " + name + "\r\n"))
        return false;
    std::vector<unsigned char> block(BlockLines * LineBytes);
    std::int64_t done = 0;
    while (done < total) {
        std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), total - done));
        std::size_t got = 0;
        std::int64_t n = 1;
        while (got < want && (n = frame.Source().Read(block.data() + got, want - got)) > 0)
            got += static_cast<std::size_t>(n);
        // Lines read before a failed read (or the end of a source that shrank) are kept.
        if (!EncodeLines(host, out, block.data(), got, done))
            return false;
        if (got < want) {
            if (out.Flush())
                host.ReportReadError(source);
            return false;
        }
    }
    std::string signature = host.LoadString(2013).substr(0, 255) + " 2.00";
    return out.Append("`\r\nend\r\n") && out.Append(signature) && out.Append(LineEnd) && out.Flush() &&
           frame.Finish();
}

int UuDecodeFile(StepHost& host, const std::string& source, const std::string& destination, std::string& nameOut,
                 bool fullMode)
{
    int result = Decoder(host, fullMode).Run(source, destination, nameOut);
    if (fullMode)
        host.CloseProgress();
    return result;
}

} // namespace zarn

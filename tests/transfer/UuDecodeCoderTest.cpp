/*
 * Runs UuDecodeCoder through RunCoders and checks the bytes, the failure, the kind of ending and
 * the position it reports. SlicedText feeds a text in pieces of a chosen size, and KeepingSink
 * collects what comes out. Each text is run with several piece sizes, and the outcome must not
 * depend on where the cuts fall.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/UuText.h"
#include "support/TestFiles.h"
#include "transfer/Coders.h"

namespace zarn::stream {
namespace {

using Line = UuTextDecoder::Line;

// `text` in pieces of `size` bytes.
class SlicedText final : public PieceSource {
public:
    // Keeps a reference to the text, so the text must outlive the source.
    SlicedText(const std::string& text, std::size_t size) : text_(text), size_(size) {}
    Failure Start() override { return Failure::None; }
    Failure Fill(Piece& piece) override
    {
        // The final piece is shorter when the size does not divide the text. A size above the
        // text's length gives one piece that is already the last.
        const std::size_t n = std::min(size_, text_.size() - at_);
        piece.bytes.assign(text_.begin() + static_cast<std::ptrdiff_t>(at_),
                           text_.begin() + static_cast<std::ptrdiff_t>(at_ + n));
        at_ += n;
        piece.last = at_ == text_.size();
        return Failure::None;
    }

private:
    const std::string& text_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// Keeps the data and checks the parts; fails with a piece's ending.
class KeepingSink final : public PieceSink {
public:
    std::string data;
    std::int64_t advanced = 0;
    Failure WriteFront(std::span<const unsigned char>) override { return Failure::None; }
    Failure Write(Piece& piece) override
    {
        EXPECT_EQ(piece.parts.size(), 1u);
        for (const Piece::Part& part : piece.parts) {
            EXPECT_EQ(part.size, piece.Data().size());
            advanced += part.advance;
        }
        data.append(piece.Data().begin(), piece.Data().end());
        // Returned after the data is stored, so bytes decoded ahead of the damage are kept even
        // when the piece ends the run with a failure.
        return piece.ending;
    }
};

std::string Text(const std::string& data)
{
    std::vector<unsigned char> lines;
    AppendUuLines({}, {reinterpret_cast<const unsigned char*>(data.data()), data.size()}, data.size(), lines);
    return UuBeginLine("n.bin") + std::string(lines.begin(), lines.end()) + UuEndLines("sig");
}

struct Case {
    const char* name;
    std::string text;
    Failure failure;
    Line ending;
    std::string data;   // what reaches the sink
    std::int64_t end;   // the text taken
};

class UuDecodeOnTheEngine : public ::testing::TestWithParam<Case> {};

// Pieces of any size, coded on several threads, give the text's bytes and how it ended.
TEST_P(UuDecodeOnTheEngine, GivesTheBytesAndHowTheTextEnded)
{
    const Case& c = GetParam();
    // Pieces of 7 bytes cut a 63-byte line several times, 1000 cuts some lines, and the last size
    // hands over the text whole.
    for (std::size_t size : {std::size_t {7}, std::size_t {1000}, c.text.size() + 1}) {
        SCOPED_TRACE(size);
        UuDecodeCoder coder;
        Coder* coders[] = {&coder};
        SlicedText source(c.text, size);
        KeepingSink sink;
        EXPECT_EQ(RunCoders(source, coders, {}, sink, 4, [] {}), c.failure);
        EXPECT_EQ(coder.Ending(), c.ending);
        EXPECT_EQ(sink.data, c.data);
        EXPECT_EQ(coder.Position(), c.end);
        // On success the advances add up to the text taken; junk after the end line is not
        // counted.
        if (c.failure == Failure::None) {
            EXPECT_EQ(coder.Name(), "n.bin");
            EXPECT_EQ(sink.advanced, c.end);
        }
    }
}

const std::string Data = test::RandomBytes(5000, 4);
const std::string Sound = Text(Data);
const std::size_t Middle = Sound.find('\n', 3000) + 1;

// "%8" claims 5 bytes but carries one character. Before it lie (3041 - 17) / 63 = 48 full lines,
// so 48 * 45 = 2160 bytes must arrive, and the position stands after the 4 bytes of the bad line.
INSTANTIATE_TEST_SUITE_P(
    Texts, UuDecodeOnTheEngine,
    ::testing::Values(
        Case {"JunkAfterEndIsNoText", Sound + std::string(5000, 'x'), Failure::None, Line::End, Data,
              static_cast<std::int64_t>(Sound.find("end\r\n") + 5)},
        Case {"DamagedKeepsTheBytesBefore", Sound.substr(0, Middle) + "%8\r\n" + Sound.substr(Middle),
              Failure::DamagedUuencode, Line::Damaged, Data.substr(0, (Middle - 17) / 63 * 45),
              static_cast<std::int64_t>(Middle + 4)},
        Case {"NoBeginLine", "x" + Sound, Failure::DamagedUuencode, Line::NotUuencoded, "",
              static_cast<std::int64_t>(Sound.find('\n') + 2)}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace zarn::stream

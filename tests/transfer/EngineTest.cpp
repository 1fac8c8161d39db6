/*
 * Drives the engine with a small source, two coders and a sink that keep everything in memory. The
 * source writes each piece's index, each coder adds its mark and a number, and the sink joins the
 * pieces, so the final text shows the order of both coders and pieces. Begin fills the front
 * before the source is started; the run then has to give the same result with one thread as with
 * several, and end properly on a failure or a stop.
 */
#include "transfer/Engine.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/Interrupt.h"

namespace zarn::stream {
namespace {

// Pieces of the bytes "<index>:", `count` of them.
class CountingSource final : public PieceSource {
public:
    // `count` must be at least 1: `last` is set on the piece before it, and with 0 no piece would
    // ever be the last.
    explicit CountingSource(int count) : count_(count) {}
    bool started = false;
    Failure Start() override
    {
        started = true;
        return Failure::None;
    }
    Failure Fill(Piece& piece) override
    {
        const std::string bytes = std::to_string(piece.index) + ":";
        piece.bytes.assign(bytes.begin(), bytes.end());
        piece.last = piece.index + 1 == count_;
        return Failure::None;
    }

private:
    int count_;
};

class TextSink final : public PieceSink {
public:
    std::string text;
    Failure WriteFront(std::span<const unsigned char> bytes) override
    {
        text.append(bytes.begin(), bytes.end());
        // The bar marks where the front ends, and would show a front written twice or late.
        text += '|';
        return Failure::None;
    }
    Failure Write(Piece& piece) override
    {
        text.append(piece.Data().begin(), piece.Data().end());
        return Failure::None;
    }
};

// Puts `mark` in front; numbers the pieces in order; then, alongside, makes
// each piece wait by its place in a group of eight, so pieces end out of
// order, and fails the pieces asked for.
class MarkingCoder final : public Coder {
public:
    explicit MarkingCoder(char mark) : mark_(mark) {}
    // Pairs of piece index and failure, looked up by index, so their order in the list has no
    // effect.
    std::vector<std::pair<std::int64_t, Failure>> failures;
    bool failBegin = false;

    Failure Begin(std::vector<unsigned char>& front) override
    {
        front.push_back(static_cast<unsigned char>(mark_));
        return failBegin ? Failure::NoMemory : Failure::None;
    }
    std::vector<CoderStage> Stages() override
    {
        // The first stage takes the pieces one at a time and in order, so `seen_` needs no lock.
        // The second may run on several pieces at once and therefore only reads the coder's
        // members.
        return {{true,
                 [this](Piece& piece) {
                     // The number travels in the piece, since by the second stage `seen_` may have
                     // moved on. The next coder overwrites it with its own count.
                     piece.offset = seen_++;
                     return Failure::None;
                 }},
                {false, [this](Piece& piece) {
                     // Piece 7 waits 1400 microseconds and piece 9 only 200, so with several
                     // threads later pieces overtake earlier ones.
                     std::this_thread::sleep_for(std::chrono::microseconds(200 * (piece.index % 8)));
                     for (const auto& [index, failure] : failures)
                         if (index == piece.index)
                             return failure;
                     piece.bytes.push_back(static_cast<unsigned char>(mark_));
                     // One digit only: the twelfth piece, number 11, gets '1'.
                     piece.bytes.push_back(static_cast<unsigned char>('0' + piece.offset % 10));
                     return Failure::None;
                 }}};
    }

private:
    char mark_;
    std::int64_t seen_ = 0;
};

// Begins the coders and runs them only if that succeeded, which is what keeps the source untouched
// after a failed Begin.
Failure RunBoth(CountingSource& source, MarkingCoder& a, MarkingCoder& b, TextSink& sink, unsigned threads)
{
    // The order here is the order of the marks in the front and in each piece.
    Coder* coders[] = {&a, &b};
    std::vector<unsigned char> front;
    Failure failure = BeginCoders(coders, front);
    if (failure == Failure::None)
        failure = RunCoders(source, coders, front, sink, threads, [] {});
    return failure;
}

TEST(Engine, CodersRunInTheirOrderOverPiecesInOrder)
{
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        CountingSource source(12);
        MarkingCoder a('a');
        MarkingCoder b('b');
        TextSink sink;
        ASSERT_EQ(RunBoth(source, a, b, sink, threads), Failure::None);
        // The text grows as "ab|0:a0b0", "1:a1b1" and so on, up to "11:a1b1".
        std::string expected = "ab|";
        for (int k = 0; k < 12; ++k)
            expected += std::to_string(k) + ":a" + std::to_string(k % 10) + "b" + std::to_string(k % 10);
        EXPECT_EQ(sink.text, expected);
    }
}

TEST(Engine, TheFirstFailureByPieceOrderEndsTheRun)
{
    for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        CountingSource source(40);
        MarkingCoder a('a');
        MarkingCoder b('b');
        // Piece 7 waits longer than piece 9, so it fails later in time.
        b.failures = {{9, Failure::Read}, {7, Failure::Damaged}};
        TextSink sink;
        EXPECT_EQ(RunBoth(source, a, b, sink, threads), Failure::Damaged);
        // The text must end with piece 6, whose part is six characters long. Piece 8 may have been
        // finished already, but nothing after the failed piece 7 may be written.
        EXPECT_EQ(sink.text.rfind("6:a6b6"), sink.text.size() - 6) << sink.text;
    }
}

// The mark is already in the front when Begin fails, yet the sink must get nothing.
TEST(Engine, AFailedBeginReadsNothing)
{
    CountingSource source(3);
    MarkingCoder a('a');
    MarkingCoder b('b');
    a.failBegin = true;
    TextSink sink;
    EXPECT_EQ(RunBoth(source, a, b, sink, 2), Failure::NoMemory);
    EXPECT_FALSE(source.started);
    EXPECT_EQ(sink.text, "");
}

TEST(Engine, AStopEndsTheRunAsInterrupted)
{
    CountingSource source(1000000);
    MarkingCoder a('a');
    MarkingCoder b('b');
    TextSink sink;
    // Requested before the run starts; a million pieces would keep the test busy for minutes if
    // the stop were ignored.
    platform::RequestStop(15);
    EXPECT_EQ(RunBoth(source, a, b, sink, 3), Failure::Interrupted);
    // The stop holds for the whole process and would interrupt the tests that follow.
    platform::ClearStop();
}

} // namespace
} // namespace zarn::stream

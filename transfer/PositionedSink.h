#pragma once
// A stream's Output written piece by piece at each piece's offset, from the
// thread that coded it, when the output takes writes at offsets (a regular
// file): a stage in order gives each piece its place, each piece is then
// written as soon as it is coded, whatever the order, and a last stage in
// order tells the output how far it is whole (its writeback follows). The
// writes go one at a time (a stage alone): the system serializes the writes
// to one file, and threads waiting for it inside the system spin on its
// lock, taking the cores from the coders. Any other output (a pipe, a terminal, a device) is
// written in order, in large pieces, as OutputSink does.

#include <cstdint>
#include <span>
#include <vector>

#include "transfer/Engine.h"
#include "transfer/StreamIo.h"

namespace zarn::stream {

class PositionedSink final : public PieceSink {
public:
    explicit PositionedSink(Output& output);
    Failure WriteFront(std::span<const unsigned char> bytes) override;
    Failure Write(Piece& piece) override;
    std::vector<CoderStage> Stages() override;

private:
    Output& output_;
    OutputSink ordered_;
    bool positioned_;
    std::int64_t next_ = 0;  // where the next piece goes
};

} // namespace zarn::stream

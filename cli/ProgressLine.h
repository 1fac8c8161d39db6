#pragma once
// One progress line on a terminal: the run's text, a bar, the percentage, the
// speed and the time left, redrawn in place and cleared when the run ends.
//     Compressing                  [##############----------------]  47%   212.4 MB/s   0:03 left

#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <string>

namespace zarn::cli {

// The line for `done` of `total` bytes after `seconds` (no line end); a
// total below 0 is unknown (a pipe): the bytes done instead of bar and percentage.
//     Compressing                      12.3 MB done     100.0 MB/s
std::string ProgressLine(const std::string& text, std::int64_t done, std::int64_t total, double seconds);

class ProgressBar {
public:
    // Draws nothing unless `enabled`.
    ProgressBar(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}

    void Open(const std::string& text);
    void SetTotal(std::int64_t total);
    void SetPosition(std::int64_t done);
    // Clears the line; nothing when none is open.
    void Close();
    // Ends a half-drawn line so that a message starts on a line of its own.
    void BreakLine();

private:
    using Clock = std::chrono::steady_clock;
    void Draw(bool force);

    std::ostream& err_;
    bool enabled_;
    bool open_ = false;
    bool drawn_ = false;  // the cursor stands behind a drawn line
    std::string text_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    Clock::time_point start_ {};
    Clock::time_point lastDraw_ {};
    int lastPercent_ = -1;
    std::size_t lineLength_ = 0;
};

} // namespace zarn::cli

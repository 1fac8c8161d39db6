#pragma once
// One progress line on a terminal: the file, the run's text, a bar, the
// percentage, the speed and the time left, redrawn in place, fitted to the
// terminal's width (again after a resize) and cleared when the run ends.
//     report.pdf: Compressing      [##############----------------]  47%   212.4 MB/s   0:03 left

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

namespace zarn::cli {

// The line for `done` of `total` bytes after `seconds` (no line end); a
// total below 0 is unknown (a pipe): the bytes done instead of bar and percentage.
//     Compressing                      12.3 MB done     100.0 MB/s
std::string ProgressLine(const std::string& text, std::int64_t done, std::int64_t total, double seconds);

// The line of `name` in fewer than `width` columns, so the terminal never
// wraps it: "name: " and the line above. What does not fit goes in this
// order: the start of the name ("...port.pdf"), the bar's width, the time
// left, the bar, the speed, then the name; the rest is cut.
std::string FittedProgressLine(const std::string& name, const std::string& text, std::int64_t done,
                               std::int64_t total, double seconds, std::size_t width);

class ProgressBar {
public:
    // Draws nothing unless `enabled`; `width` gives the terminal's columns
    // (standard error's by default).
    ProgressBar(std::ostream& err, bool enabled, std::function<std::size_t()> width = {});

    void Open(const std::string& text, const std::string& name = {});
    void SetTotal(std::int64_t total);
    void SetPosition(std::int64_t done);
    // Clears the line; nothing when none is open.
    void Close();
    // Clears a drawn line so that a message starts on a clean line; the next
    // position draws it again.
    void BreakLine();

private:
    using Clock = std::chrono::steady_clock;
    void Draw(bool force);

    std::ostream& err_;
    bool enabled_;
    std::function<std::size_t()> width_;
    bool open_ = false;
    bool drawn_ = false;  // the cursor stands behind a drawn line
    std::string text_;
    std::string name_;
    std::int64_t total_ = 0;
    std::int64_t done_ = 0;
    Clock::time_point start_ {};
    Clock::time_point lastDraw_ {};
    int lastPercent_ = -1;
};

} // namespace zarn::cli

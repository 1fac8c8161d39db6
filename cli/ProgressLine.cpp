#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace zarn::cli {
namespace {

constexpr int BarWidth = 30;
constexpr std::size_t LabelWidth = 29;  // the longest step text and a blank
constexpr auto RedrawInterval = std::chrono::milliseconds(100);

int Percent(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return 100;
    return static_cast<int>(std::clamp<std::int64_t>(done * 100 / total, 0, 100));
}

} // namespace

std::string ProgressLine(const std::string& text, std::int64_t done, std::int64_t total, double seconds)
{
    std::string label = text.substr(0, LabelWidth - 1);
    label.resize(LabelWidth, ' ');
    double rate = seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0;
    char tail[80];
    if (total < 0) {
        // A pipe: how far, not how much is left.
        std::snprintf(tail, sizeof tail, "%9.1f MB done %9.1f MB/s", static_cast<double>(done) / 1e6, rate);
        return label + tail;
    }
    int percent = Percent(done, total);
    int filled = percent * BarWidth / 100;
    std::string bar(1, '[');
    bar.append(static_cast<std::size_t>(filled), '#');
    bar.append(static_cast<std::size_t>(BarWidth - filled), '-');
    bar += ']';
    int n = std::snprintf(tail, sizeof tail, " %3d%% %9.1f MB/s", percent, rate);
    if (rate > 0 && total > done && n > 0) {
        auto left = static_cast<long long>(static_cast<double>(total - done) / (rate * 1e6) + 0.5);
        std::snprintf(tail + n, sizeof tail - static_cast<std::size_t>(n), " %3lld:%02lld left", left / 60, left % 60);
    }
    return label + bar + tail;
}

void ProgressBar::Open(const std::string& text)
{
    BreakLine();
    open_ = true;
    text_ = text;
    total_ = done_ = 0;
    lastPercent_ = -1;
    start_ = lastDraw_ = Clock::now();
}

void ProgressBar::SetTotal(std::int64_t total)
{
    if (!open_)
        return;
    total_ = total;
    Draw(true);
}

void ProgressBar::SetPosition(std::int64_t done)
{
    if (!open_)
        return;
    done_ = done;
    Draw(false);
}

void ProgressBar::Close()
{
    if (!open_)
        return;
    if (drawn_) {
        err_ << '\r' << std::string(lineLength_, ' ') << '\r' << std::flush;
        drawn_ = false;
    }
    open_ = false;
}

void ProgressBar::BreakLine()
{
    if (drawn_) {
        err_ << '\n' << std::flush;
        drawn_ = false;
    }
}

void ProgressBar::Draw(bool force)
{
    if (!enabled_)
        return;
    auto now = Clock::now();
    int percent = Percent(done_, total_);
    // Without a total the line changes with the bytes done alone.
    if (!force && ((total_ >= 0 && percent == lastPercent_) || now - lastDraw_ < RedrawInterval))
        return;
    lastPercent_ = percent;
    lastDraw_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = ProgressLine(text_, done_, total_, seconds);
    // Blanks cover what a longer line before left.
    std::string cover(lineLength_ > line.size() ? lineLength_ - line.size() : 0, ' ');
    lineLength_ = std::max(lineLength_, line.size());
    err_ << '\r' << line << cover << std::flush;
    drawn_ = true;
}

} // namespace zarn::cli

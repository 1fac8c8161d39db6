/*
 * Formats a progress line and redraws it in place on a terminal. Body builds the text for one
 * Layout, and FittedProgressLine tries ever shorter layouts until the name and the body fit the
 * width. ProgressBar holds the state of one run: Open resets it, SetTotal draws at once,
 * SetPosition draws at a limited rate, and Close clears the line. Totals and positions that arrive
 * while no run is open are ignored.
 */
#include "cli/ProgressLine.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

#include "cli/DisplayText.h"
#include "cli/Texts.h"
#include "platform/Descriptor.h"
#include "platform/Terminal.h"

namespace zarn::cli {
namespace {

constexpr int BarWidth = 30;
constexpr std::size_t LabelWidth = 29;  // the longest step text and a blank
constexpr std::size_t ShortestName = 10;
constexpr auto RedrawInterval = std::chrono::milliseconds(100);
// Erases from the cursor to the end of the line.
constexpr const char* EraseLine = "\033[K";

// An empty source counts as finished, which also avoids dividing by zero. The clamp keeps a
// position past the total at 100, so Body never gets a negative count of dashes.
int Percent(std::int64_t done, std::int64_t total)
{
    if (total <= 0)
        return 100;
    return static_cast<int>(std::clamp<std::int64_t>(done * 100 / total, 0, 100));
}

// What the line holds besides the name; each fallback leaves out more.
struct Layout {
    bool padded = true;  // the label padded to LabelWidth, so bars line up
    // 0 leaves out the bar and its brackets.
    int barWidth = BarWidth;
    bool left = true;
    bool rate = true;
};

// Joins label, bar and figures. With 40 of 100 MB done after 2 seconds, a 30 wide bar gets 40 * 30
// / 100 = 12 '#' and 18 '-', the rate is 20.0 MB/s and the time left is 0:03.
std::string Body(const std::string& text, std::int64_t done, std::int64_t total, double seconds,
                 const Layout& layout)
{
    // The cut at 28 bytes leaves room for at least one blank before the bar when the label is
    // padded to 29.
    std::string label = text.substr(0, LabelWidth - 1);
    if (layout.padded)
        label.resize(LabelWidth, ' ');
    else
        label += ' ';
    double rate = seconds > 0 ? static_cast<double>(done) / seconds / 1e6 : 0.0;
    char tail[80] = "";
    if (total < 0) {
        // A pipe: how far, not how much is left.
        int n = std::snprintf(tail, sizeof tail, Tr("%9.1f MB done").c_str(), static_cast<double>(done) / 1e6);
        if (layout.rate && n > 0)
            std::snprintf(tail + n, sizeof tail - static_cast<std::size_t>(n), " %9.1f MB/s", rate);
        return label + tail;
    }
    int percent = Percent(done, total);
    std::string bar;
    if (layout.barWidth > 0) {
        int filled = percent * layout.barWidth / 100;
        bar = "[";
        bar.append(static_cast<std::size_t>(filled), '#');
        bar.append(static_cast<std::size_t>(layout.barWidth - filled), '-');
        bar += ']';
    }
    int n = std::snprintf(tail, sizeof tail, " %3d%%", percent);
    if (layout.rate && n > 0)
        n += std::snprintf(tail + n, sizeof tail - static_cast<std::size_t>(n), " %9.1f MB/s", rate);
    // Without a rate there is nothing to divide by, and at or past the total no time is left to
    // show.
    if (layout.left && rate > 0 && total > done && n > 0) {
        // The 0.5 rounds to the nearest second: 60 MB at 20 MB/s gives 3.5, cut to 3.
        auto left = static_cast<long long>(static_cast<double>(total - done) / (rate * 1e6) + 0.5);
        std::snprintf(tail + n, sizeof tail - static_cast<std::size_t>(n), Tr(" %3lld:%02lld left").c_str(), left / 60,
                      left % 60);
    }
    return label + bar + tail;
}

// Columns of UTF-8 text: one per character.
std::size_t Columns(const std::string& text)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so a two-byte letter is
    // one column.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The last `columns` characters of `text`, behind "..." when any were left out.
std::string Tail(const std::string& text, std::size_t columns)
{
    if (Columns(text) <= columns)
        return text;
    // A text that has to be cut needs `columns` to be at least 3, or this subtraction wraps
    // around. FittedProgressLine cuts only with ShortestName columns or more.
    std::size_t keep = columns - 3;
    std::size_t at = text.size();
    // Walks back over whole characters and stops on a first byte, so none is split.
    // "annual-report.pdf" in 10 columns keeps 7 characters: "...ort.pdf".
    while (keep > 0 && at > 0) {
        --at;
        if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            --keep;
    }
    return "..." + text.substr(at);
}

} // namespace

std::string ProgressLine(const std::string& text, std::int64_t done, std::int64_t total, double seconds)
{
    return Body(text, done, total, seconds, Layout {});
}

std::string FittedProgressLine(const std::string& name, const std::string& text, std::int64_t done,
                               std::int64_t total, double seconds, std::size_t width)
{
    // One column stays free so that the cursor does not reach the edge and wrap. A width of 0 or 1
    // leaves no room and gives an empty line.
    const std::size_t room = width > 1 ? width - 1 : 0;
    const std::string shown = DisplayText(name);
    // From fullest to barest; the order decides what is given up first.
    const Layout layouts[] = {
        {},
        {false, BarWidth, true, true},
        {false, 20, true, true},
        {false, 10, true, true},
        {false, 10, false, true},
        {false, 0, false, true},
        {false, 0, false, false},
    };
    for (const Layout& layout : layouts) {
        const std::string body = Body(text, done, total, seconds, layout);
        if (shown.empty() && body.size() <= room)
            return body;
        if (shown.empty() || body.size() + 2 > room)
            continue;
        // The 2 is for ": ". In 80 columns the room is 79: "Compressing" with a 30 wide bar and
        // all figures takes 76, which leaves 1 for the name. The 20 wide bar takes 66 and leaves
        // 11, enough for "report.pdf".
        const std::size_t nameRoom = room - body.size() - 2;
        // A name is cut only when ShortestName columns remain for it; otherwise a shorter layout
        // is tried.
        if (Columns(shown) <= nameRoom || nameRoom >= ShortestName)
            return Tail(shown, nameRoom) + ": " + body;
    }
    // Too narrow for the name: the line alone, cut when it must be.
    for (const Layout& layout : layouts) {
        std::string body = Body(text, done, total, seconds, layout);
        if (body.size() <= room)
            return body;
    }
    return Body(text, done, total, seconds, layouts[std::size(layouts) - 1]).substr(0, room);
}

ProgressBar::ProgressBar(std::ostream& err, bool enabled, std::function<std::size_t()> width)
    : err_(err), enabled_(enabled), width_(std::move(width))
{
    if (!width_)
        width_ = [] { return platform::TerminalWidth(platform::StandardError); };
    // A terminal's size change redraws the line at the next position.
    if (enabled_)
        platform::WatchTerminalSize();
}

void ProgressBar::Open(const std::string& text, const std::string& name)
{
    BreakLine();
    open_ = true;
    text_ = text;
    auto slash = name.rfind('/');
    name_ = slash == std::string::npos ? name : name.substr(slash + 1);
    total_ = done_ = 0;
    lastPercent_ = -1;
    // The rate is measured from here, so Open belongs right before the work starts.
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
    BreakLine();
    open_ = false;
}

void ProgressBar::BreakLine()
{
    // Writes nothing unless a line is on screen, so messages can call it freely. The run stays
    // open.
    if (drawn_) {
        err_ << '\r' << EraseLine << std::flush;
        drawn_ = false;
    }
}

void ProgressBar::Draw(bool force)
{
    if (!enabled_)
        return;
    auto now = Clock::now();
    int percent = Percent(done_, total_);
    const bool resize = platform::TerminalResized();
    // Without a total the line changes with the bytes done alone.
    if (!force && !resize && ((total_ >= 0 && percent == lastPercent_) || now - lastDraw_ < RedrawInterval))
        return;
    // Recorded only when the line is drawn: a step from 12 to 13 percent that came too early still
    // differs from 12 at the next position and is drawn then.
    lastPercent_ = percent;
    lastDraw_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    // The width is asked for at each draw, so a resize takes effect. The text goes over the old
    // line, and EraseLine then removes what a longer one left behind.
    err_ << '\r' << FittedProgressLine(name_, text_, done_, total_, seconds, width_()) << EraseLine << std::flush;
    drawn_ = true;
}

} // namespace zarn::cli

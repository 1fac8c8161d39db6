/*
 * Runs an erase on a worker thread while the calling thread loops, redrawing dialogs and, after a
 * delay, feeding a progress box. The worker shares two atomic counters and a done flag with that
 * loop. Its reports cannot be shown from the worker, so they are recorded as callable objects and
 * replayed on the real host once the worker is joined and the box is gone.
 */
#include "ui/ErasingBeside.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "transfer/CopyErase.h"
#include "transfer/StringTable.h"
#include "platform/Translation.h"
#include "ui/Dialog.h"
#include "ui/ProgressDialog.h"

namespace zarn::ui {
namespace {

// An erase that is over sooner needs no box.
constexpr auto ShowBoxAfter = std::chrono::milliseconds(300);

// Records the reports of a step that runs on another thread; no progress box.
class DeferredHost final : public StepHost {
public:
    // Filled by the worker and read only after the join, so it needs no lock.
    std::vector<std::function<void(StepHost&)>> reports;

    void OpenProgress(std::uint16_t) override {}
    void CloseProgress() override {}
    void SetTotal(std::int64_t) override {}
    void SetPosition(std::int64_t) override {}
    void ReportOpenReadError(const std::string& n) override { Keep(&StepHost::ReportOpenReadError, n); }
    void ReportCreateError(const std::string& n) override { Keep(&StepHost::ReportCreateError, n); }
    void ReportOpenEraseError(const std::string& n) override { Keep(&StepHost::ReportOpenEraseError, n); }
    void ReportReadError(const std::string& n) override { Keep(&StepHost::ReportReadError, n); }
    void ReportWriteError(const std::string& n) override { Keep(&StepHost::ReportWriteError, n); }
    // The erase's boxes only inform; their answer is not looked at.
    int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        // Captures copies of the texts, because the references passed in may no longer be valid
        // when the report is replayed.
        reports.push_back([=](StepHost& host) { host.MessageBox(text, caption, flags); });
        return 1;
    }
    // Answered at once on the worker's thread, since the erase needs the text to go on.
    std::string LoadString(std::uint16_t id) override { return StringText(id); }

private:
    void Keep(void (StepHost::*report)(const std::string&), const std::string& name)
    {
        // Holds the member function and a copy of the name, so one helper serves the five error
        // reports and keeps their order.
        reports.push_back([=](StepHost& host) { (host.*report)(name); });
    }
};

} // namespace

bool EraseBesideTheWindow(StepHost& host, const std::string& name, Dialog* window)
{
    DeferredHost deferred;
    std::atomic<bool> done {false};
    // Atomic because the worker writes these while the loop below reads them.
    std::atomic<std::int64_t> overwritten {0};
    std::atomic<std::int64_t> size {0};
    bool erased = false;
    std::thread worker([&] {
        erased = EraseFile(deferred, name, [&](std::int64_t bytes, std::int64_t total) {
            size = total;
            overwritten = bytes;
        });
        // Set last, so the loop keeps running until EraseFile has returned.
        done = true;
    });
    const auto started = std::chrono::steady_clock::now();
    std::unique_ptr<ProgressDialog> box;
    while (!done) {
        // Without a window no box is ever made, but the loop still keeps the dialogs drawn.
        if (!box && window && std::chrono::steady_clock::now() - started > ShowBoxAfter) {
            box = std::make_unique<ProgressDialog>(*window);
            box->Open(platform::Translate("Erasing securely"));
        }
        if (box) {
            box->Bar().SetTotal(size);
            box->Bar().SetPosition(overwritten);
        }
        Dialog::KeepDrawn();
        // The pause keeps the wait from using a whole processor; it also delays noticing the end
        // by about 10 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the join, `erased` and the recorded reports can be read without a race.
    worker.join();
    if (box) {
        // The box shows the end it came to before it closes.
        box->Bar().SetTotal(size);
        box->Bar().SetPosition(overwritten);
        // Closed before the reports are replayed, so their message boxes do not appear together
        // with the progress box.
        box.reset();
    }
    for (const auto& report : deferred.reports)
        report(host);
    return erased;
}

} // namespace zarn::ui

// Clipboard transfer: the clipboard's text as the source, the destination to the clipboard.
// Text passes unchanged both ways: the bytes of the plain text, no line-end or
// character conversion, of any length.

#include "ui/ZarnDialog.h"

#include <algorithm>
#include <filesystem>
#include <new>

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "codec/Constants.h"
#include "transfer/Reports.h"
#include "transfer/StepFrame.h"
#include "transfer/TempName.h"
#include "app/DialogItems.h"

namespace zarn {
namespace {

constexpr std::uint16_t GettingClipboardText = 8500;
constexpr std::uint16_t CannotOpenText = 8501;
constexpr std::uint16_t ClipboardEmptyText = 8502;
constexpr std::uint16_t AccessFailedText = 8503;
constexpr std::uint16_t UnknownFormatText = 8505;
constexpr std::uint16_t CopyingToClipboardText = 8601;
constexpr std::uint16_t TransferFailedText = 8604;

// The proposed destination of a plain text from the clipboard.
constexpr const char* ClipboardDestination = "clipboard.zrn";

const QString PlainText = QStringLiteral("text/plain");
const QString Utf8Text = QStringLiteral("text/plain;charset=utf-8");

// A failure of the clipboard or of memory, under the caption "Operation failed.".
// Writes the clipboard's plain text, up to its first zero byte, into the new
// file `temp`; false after a failure already shown.
bool ImportText(StepFrame& frame, const std::string& temp)
{
    StepHost& host = frame.Host();
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowFailure(host, CannotOpenText);
        return false;
    }
    const QMimeData* data = clipboard->mimeData();
    if (!data || data->formats().isEmpty()) {
        ShowFailure(host, ClipboardEmptyText);
        return false;
    }
    // Plain text, or failing that the same text marked as UTF-8.
    const QString format = data->hasFormat(PlainText) ? PlainText : Utf8Text;
    if (!data->hasFormat(format)) {
        ShowFailure(host, UnknownFormatText);
        return false;
    }
    // Taken at once: the clipboard's data may change once events are handled.
    QByteArray text = data->data(format);
    if (!frame.CreateDestination(temp))
        return false;
    // A text format that yields no bytes is a transfer that failed.
    if (text.isEmpty()) {
        ShowFailure(host, AccessFailedText);
        return false;
    }
    if (const qsizetype end = text.indexOf('\0'); end >= 0)
        text.truncate(end);

    const std::int64_t length = text.size();
    host.SetTotal(length);
    for (std::int64_t done = 0; done < length;) {
        const auto count = static_cast<std::size_t>(std::min<std::int64_t>(length - done, BufferSize));
        if (!frame.Write(text.constData() + done, count))
            return false;
        done += static_cast<std::int64_t>(count);
        host.SetPosition(done);
    }
    return frame.Finish();
}

// Reads the whole of `name` into `text`; false after a failure already shown.
bool ReadWhole(StepFrame& frame, const std::string& name, QByteArray& text)
{
    if (!frame.OpenSource(name))
        return false;
    const std::int64_t length = frame.SourceSize();
    if (length < 0)
        return false;
    try {
        text.resize(static_cast<qsizetype>(length));
    } catch (const std::bad_alloc&) {
        ShowFailure(frame.Host(), NoMemoryText);
        return false;
    }
    frame.Host().SetTotal(length);
    for (std::int64_t done = 0; done < length;) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - done, BufferSize));
        std::size_t got = 0;
        // A file that ends early (it shrank meanwhile) is a read error.
        if (!frame.ReadChunk(text.data() + done, want, got))
            return false;
        done += static_cast<std::int64_t>(got);
        frame.Host().SetPosition(done);
    }
    return true;
}

} // namespace

void ZarnDialog::SourceFromClipboard()
{
    std::string temp;
    bool imported = false;
    {
        StepFrame frame(*this, GettingClipboardText);
        temp = MakeTempName("CLP");
        imported = ImportText(frame, temp);
        if (!imported) {
            frame.Destination().Close();
            EraseFile(temp);
        }
    }
    // The new file is the source from now on and stays while the dialog runs.
    if (imported) {
        clipboardFiles_.push_back(temp);
        SourceChosen(temp);
        // The result goes to the current folder, never beside the private temporary.
        const std::string destination = ItemText(item::DestinationName);
        if (std::filesystem::path(destination).parent_path() == std::filesystem::path(temp).parent_path())
            DestinationChosen(ClipboardDestination);
    }
}

void ZarnDialog::EraseClipboardFiles()
{
    for (const auto& name : clipboardFiles_)
        EraseFile(name);
    clipboardFiles_.clear();
}

void ZarnDialog::DestinationToClipboard()
{
    StepFrame frame(*this, CopyingToClipboardText);
    const std::string name = ItemText(item::DestinationName);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        ShowFailure(*this, CannotOpenText);
        return;
    }
    QByteArray text;
    if (!ReadWhole(frame, name, text))
        return;

    auto* offered = new QMimeData;
    offered->setData(PlainText, text);
    if (text.isValidUtf8())
        offered->setData(Utf8Text, text);
    clipboard->setMimeData(offered);
    const QMimeData* now = clipboard->mimeData();
    if (!now || !now->hasFormat(PlainText) || now->data(PlainText) != text)
        ShowFailure(*this, TransferFailedText);
}

} // namespace zarn

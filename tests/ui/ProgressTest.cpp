/*
 * Checks the progress display from the inside out: the painted pixels of the bar, the placing
 * arithmetic, then whole file steps run by the main dialog. ProgressHost overrides the calls that
 * open a box, set its total and close it, and writes each as text into one list, so a test
 * compares order and appearance in a single expectation. PaintCounter watches the application's
 * paint events and tells it whether a box was really drawn. Steps are mostly started by sending
 * item 999, so they run inside a dialog handler as they would for a user.
 */
#include "ui/ProgressDialog.h"

#include <map>

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include "UiTestSupport.h"
#include "codec/Encryption.h"
#include "codec/ZarnHeader.h"
#include "app/DialogItems.h"
#include "support/CheapKdf.h"
#include "support/TestFiles.h"
#include "transfer/MessageBox.h"
#include "ui/ProgressBar.h"
#include "ui/ProgressGeometry.h"
#include "ui/ZarnDialog.h"
#include "transfer/Clock.h"

namespace zarn::test {
namespace {

using Calls = std::vector<std::string>;

// A colour the bar never uses, so a pixel that still has it was not painted.
const QRgb Marker = qRgb(1, 2, 3);
const QRgb Black = qRgb(0, 0, 0);
const QRgb Green = qRgb(0, 240, 0);
const QRgb Red = qRgb(240, 0, 0);

struct Span {
    int from, to;  // columns, both included
    QRgb colour;
};

// middleRow gives the colours from left to right for the rows inside the frame. With 500 of 1000
// done on 100 columns the boundary is column 50: green ends at 49, red starts at 51. A total of
// zero or less looks like nothing done. Above the total the green also covers column 99, where the
// frame would be.
struct BarCase {
    const char* name;
    std::int64_t position, total;
    std::vector<Span> middleRow;
};

// A 100 x 15 bar painted over a marker colour: the frame on columns 0 and 99
// and rows 0 and 14, green up to b - 1, red from b + 1, column b untouched.
const BarCase BarCases[] = {
    {"total 0", 5, 0, {{0, 0, Black}, {1, 1, Marker}, {2, 98, Red}, {99, 99, Black}}},
    {"negative total", 5, -3, {{0, 0, Black}, {1, 1, Marker}, {2, 98, Red}, {99, 99, Black}}},
    {"nothing done", 0, 1000, {{0, 0, Black}, {1, 1, Marker}, {2, 98, Red}, {99, 99, Black}}},
    {"half way", 500, 1000, {{0, 0, Black}, {1, 49, Green}, {50, 50, Marker}, {51, 98, Red}, {99, 99, Black}}},
    {"position = total", 1000, 1000, {{0, 0, Black}, {1, 98, Green}, {99, 99, Black}}},
    {"above total", 3000, 1000, {{0, 0, Black}, {1, 99, Green}}},
};

// The bar painted at `scale` device pixels to a pixel.
QImage PaintedBar(std::int64_t position, std::int64_t total, int scale)
{
    QImage image(100 * scale, 15 * scale, QImage::Format_RGB32);
    // Set before the painter is made, so painting uses logical units. At scale 3 the image is 300
    // x 45 and logical column 50 covers device columns 150 to 152.
    image.setDevicePixelRatio(scale);
    image.fill(Marker);
    QPainter painter(&image);
    PaintBar(painter, 100, 15, BarBoundary(100, position, total));
    return image;
}

TEST(ProgressBar, PaintsFrameDoneAndToGo)
{
    for (int scale : {1, 2, 3}) {
        for (const BarCase& c : BarCases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            QImage image = PaintedBar(c.position, c.total, scale);
            // Every device pixel of a logical pixel has its colour.
            auto colour = [&](int x, int y, int dx, int dy) { return image.pixel(x * scale + dx, y * scale + dy); };
            // The frame is read down the left edge of each logical pixel, the inside along its
            // diagonal, so each device row and column of a pixel is touched without reading them
            // all.
            for (int d = 0; d < scale; ++d) {
                for (int x = 0; x < 100; ++x) {
                    EXPECT_EQ(colour(x, 0, 0, d), Black) << "top, column " << x;
                    EXPECT_EQ(colour(x, 14, 0, d), Black) << "bottom, column " << x;
                }
                // Rows 1, 13 and 7 are the first and last inside the frame and the middle one. A
                // wrong pixel ends the test at once.
                for (const Span& span : c.middleRow)
                    for (int x = span.from; x <= span.to; ++x)
                        for (int y : {1, 7, 13})
                            ASSERT_EQ(colour(x, y, d, d), span.colour) << "column " << x << " row " << y;
            }
        }
    }
}

TEST(ProgressGeometry, CentresAndPlacesWithTruncation)
{
    struct Centring {
        EdgeRect parent;
        int width, height;
        int x, y;
    };
    // First row: the parent is 400 x 300, so a box of 300 x 140 starts at 100 + 50 and 50 + 80. In
    // the third the exact middle is -275.5, and cutting toward zero gives -275, where rounding
    // down would give -276.
    const Centring centrings[] = {
        {{100, 50, 500, 350}, 300, 140, 150, 130},
        {{0, 0, 101, 101}, 50, 50, 25, 25},
        {{-301, -301, -200, -200}, 50, 50, -275, -275},  // toward zero, not down
    };
    for (const Centring& c : centrings) {
        Placement p = CentredOn(c.parent, {0, 0, c.width, c.height});
        EXPECT_EQ((std::vector<int> {p.x, p.y, p.width, p.height}), (std::vector<int> {c.x, c.y, c.width, c.height}));
    }
    // The results fit a quarter of the width for x, half of it for the width and 65 percent of the
    // height for y, each cut to a whole number: 143 x 61 gives 35, 71 and 39. The height stays 15.
    Placement bar = BarPlacement(284, 100);
    EXPECT_EQ((std::vector<int> {bar.x, bar.y, bar.width, bar.height}), (std::vector<int> {71, 65, 142, 15}));
    bar = BarPlacement(143, 61);
    EXPECT_EQ((std::vector<int> {bar.x, bar.y, bar.width, bar.height}), (std::vector<int> {35, 39, 71, 15}));
}

// Counts the paint events of every widget.
class PaintCounter : public QObject {
public:
    std::map<const QObject*, int> paints;
    // A filter on the application object sees the events of its widgets before they do, so no
    // widget has to be known in advance.
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints[target];
        // Returning false lets the event go on to its widget; true would stop the painting that is
        // being counted.
        return false;
    }
};

// The main dialog recording its progress boxes, and what was on the screen
// when each step set its total.
class ProgressHost : public ZarnDialog {
public:
    Calls calls;
    std::vector<const ProgressDialog*> boxes;
    PaintCounter counter;
    // Optional: runs at the end of SetTotal, while the step is under way and its box is open.
    std::function<void()> duringStep;
    // Has to be set before 999 is sent, since calling an empty std::function throws.
    std::function<void()> command;

    ProgressHost()
    {
        Respond(999, [this](int) { command(); });
    }

    void OpenProgress(std::uint16_t id) override
    {
        calls.push_back("OpenProgress " + std::to_string(id));
        ZarnDialog::OpenProgress(id);
        boxes.push_back(ActiveProgress.get());
    }
    void CloseProgress() override
    {
        calls.push_back("CloseProgress");
        ZarnDialog::CloseProgress();
        // Written after the base call, so the entry tells whether the box is really gone.
        calls.push_back(ActiveProgress ? "box left open" : "closed");
    }
    void SetTotal(std::int64_t amount) override
    {
        // The base call comes first, because what is recorded is the state it leaves on the
        // screen. Without an open box nothing is logged. Otherwise each quality adds its own word,
        // so a failed comparison shows which one is missing.
        ZarnDialog::SetTotal(amount);
        if (!ActiveProgress)
            return;
        ProgressDialog& box = *ActiveProgress;
        QWidget* window = box.Window();
        QWidget* bar = box.Bar().Widget();
        std::string state = "SetTotal " + std::to_string(amount) + " \"" + box.GetItemText(ProgressDialog::TextItem) + "\"";
        // Visibility is asked first because a window that was never shown may have no window
        // handle.
        if (window->isVisible() && window->windowHandle()->isExposed())
            state += " shown";
        if (counter.paints[box.Item(ProgressDialog::TextItem)] > 0 && counter.paints[bar] > 0)
            state += " drawn";
        const QRect frame = Window()->frameGeometry();
        const QRect own = window->frameGeometry();
        // The far edges are left plus width and top plus height, because QRect::right() and
        // bottom() lie one pixel short of that.
        Placement centre = CentredOn({frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()},
                                     {0, 0, own.width(), own.height()});
        if (own.topLeft() == QPoint(centre.x, centre.y))
            state += " centred";
        Placement place = BarPlacement(window->width(), window->height());
        if (bar->geometry() == QRect(place.x, place.y, place.width, place.height))
            state += " placed";
        // The offscreen platform activates every window it shows; the box asks not to be.
        if (window->testAttribute(Qt::WA_ShowWithoutActivating) &&
            window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus))
            state += " unfocused";
        calls.push_back(state);
        if (duringStep)
            duringStep();
    }
};

class ProgressFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        dialog.Create();
        dialog.Window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.Window()));
    }

    ProgressHost dialog;
    TestDir dir;
};

TEST_F(ProgressFixture, EachStepShowsItsOwnBox)
{
    const std::string in = dir.Write("in.txt", TextBytes(70000));
    ZarnHeader header {};
    // An ASSERT in this lambda leaves only the lambda; the comparison of the calls afterwards
    // would still show the steps that were not reached.
    dialog.command = [&] {
        ASSERT_TRUE(dialog.AddHeader(in, dir.Path("a"), header));
        ASSERT_TRUE(dialog.StripHeader(dir.Path("a"), dir.Path("b")));
        ASSERT_TRUE(dialog.CopyFile(dir.Path("b"), dir.Path("out")));
    };
    dialog.Send(999, 0);
    const std::string seen = " shown drawn centred placed unfocused";
    // Each step closes its box before the next opens one. Adding and stripping the header both
    // give 70000, the size of the data alone.
    EXPECT_EQ(dialog.calls, (Calls {"OpenProgress 2004", "SetTotal 70000 \"Adding header information\"" + seen,
                                    "CloseProgress", "closed",
                                    "OpenProgress 2005", "SetTotal 70000 \"Stripping header information\"" + seen,
                                    "CloseProgress", "closed",
                                    "OpenProgress 2001", "SetTotal 70000 \"Writing destination file\"" + seen,
                                    "CloseProgress", "closed"}));
    EXPECT_EQ(ReadBytes(dir.Path("out")), ReadBytes(in));
    EXPECT_EQ(dialog.ActiveProgress, nullptr);
}

// The total is set before the key is derived, so the box is drawn while that runs.
TEST_F(ProgressFixture, EncryptionStepsShowTheirBoxBeforeTheKeyDerivation)
{
    CheapKdf cheapKdf;
    const std::string in = dir.Write("in.txt", TextBytes(70000));
    ZarnHeader header = FillHeader(true, false, 0, "in.txt", "");
    header.ScramblingMethod = Encrypted;
    dialog.command = [&] {
        // Encrypting and decrypting share one header object, and the second step reads the file
        // the first one wrote.
        ASSERT_TRUE(dialog.EncryptFile(in, dir.Path("a"), "pw", header));
        ASSERT_TRUE(dialog.DecryptFile(dir.Path("a"), dir.Path("out"), "pw", header));
    };
    dialog.Send(999, 0);
    const std::string seen = " shown drawn centred placed unfocused";
    // Decrypting has 612 bytes more to go through than the 70000 that were encrypted.
    EXPECT_EQ(dialog.calls, (Calls {"OpenProgress 2014", "SetTotal 70000 \"Encrypting\"" + seen, "CloseProgress",
                                    "closed", "OpenProgress 2015", "SetTotal 70612 \"Decrypting\"" + seen,
                                    "CloseProgress", "closed"}));
    EXPECT_EQ(ReadBytes(dir.Path("out")), ReadBytes(in));
}

TEST_F(ProgressFixture, CloseWithoutABoxDoesNothing)
{
    dialog.CloseProgress();
    dialog.SetTotal(10);
    dialog.SetPosition(5);
    // SetTotal returns before it logs when there is no box, so only the close leaves entries. The
    // main window must not be closed in place of the missing box.
    EXPECT_EQ(dialog.calls, (Calls {"CloseProgress", "closed"}));
    EXPECT_TRUE(dialog.Window()->isVisible());
}

TEST_F(ProgressFixture, BarRepaintsOnlyWhenItsPictureChanges)
{
    dialog.OpenProgress(2002);
    ProgressBar& bar = dialog.ActiveProgress->Bar();
    const QObject* widget = bar.Widget();
    const int width = bar.Widget()->width();
    ASSERT_GT(width, 10);
    dialog.SetTotal(1'000'000);
    // Read after SetTotal, so the drawing of the empty bar is not counted.
    const int before = dialog.counter.paints[widget];
    // Makes 142,858 calls, far more than the bar has columns, so nearly all of them leave the
    // boundary where it was.
    for (std::int64_t done = 0; done <= 1'000'000; done += 7)
        dialog.SetPosition(done);
    const int paints = dialog.counter.paints[widget] - before;
    // About one repaint for each column the boundary moves through. Fewer would mean skipped
    // pictures, more would mean repaints without a change.
    EXPECT_GE(paints, width - 3);
    EXPECT_LE(paints, width);
    // The picture on the screen follows the last position.
    dialog.SetPosition(500'000);
    QImage shown = bar.Widget()->grab().toImage();
    // The boundary column itself is left unpainted, so the colours are read two columns to each
    // side of it.
    const int b = BarBoundary(width, 500'000, 1'000'000);
    EXPECT_EQ(shown.pixel(b - 2, 7), Green);
    EXPECT_EQ(shown.pixel(b + 2, 7), Red);
    dialog.CloseProgress();
}

TEST_F(ProgressFixture, DuringAStepTheDialogTakesNoInputAndStaysOpen)
{
    ScriptedBoxes boxes;
    // One answer for the close request and one for Esc; the click on Ok must not ask anything.
    boxes.answers = {IDNO, IDNO};
    const std::string in = dir.Write("in.bin", RandomBytes(100));
    dialog.duringStep = [&] {
        dialog.Window()->close();
        QTest::mouseClick(dialog.Item(item::Ok), Qt::LeftButton);
        QTest::keyClick(dialog.Window(), Qt::Key_Escape);
        ui::Dialog::KeepDrawn();
    };
    dialog.command = [&] { ASSERT_TRUE(dialog.CopyFile(in, dir.Path("out"))); };
    dialog.Send(999, 0);
    EXPECT_TRUE(dialog.Window()->isVisible());
    // The copy has to be complete: neither the inputs nor the two questions may have cut it short.
    EXPECT_EQ(ReadBytes(dir.Path("out")), ReadBytes(in));
    // The close box and Esc each asked whether to stop; No went on.
    EXPECT_EQ(boxes.shown.size(), 2u);
    // Afterwards the dialog answers again.
    dialog.Window()->close();
    EXPECT_FALSE(dialog.Window()->isVisible());
}

} // namespace
} // namespace zarn::test

// Canvases and labels: painting over the backdrop, and the mouse.
#include "platform/ui/Canvas.h"
#include "platform/ui/StaticText.h"
#include "platform/ui/UpDownArrows.h"
#include "support/UiTestSupport.h"

#include <QTest>

#include <optional>

namespace {

class MouseWindow : public ui::Window {
public:
    explicit MouseWindow(std::vector<std::string>* log) : ui::Window("mouseWindow"), log_(log)
    {
        SetSize(300, 200);
        // The bool returned by MouseDown decides whether Drag and Up follow. A press at x below 50
        // returns true; one at 50 or more returns false.
        Bind<bool(int, int)>("area_MouseDown", [this](int x, int y) {
            Note("down " + std::to_string(x) + "," + std::to_string(y));
            return x < 50;  // only the left part follows the drag
        });
        Bind<void(int, int)>("area_MouseDrag", [this](int x, int y) { Note("drag " + std::to_string(x) + "," + std::to_string(y)); });
        Bind<void(int, int)>("area_MouseUp", [this](int, int) { Note("up"); });
        // The link turns red while the pointer is over it and blue again when the pointer leaves.
        // The test reads these colours back.
        Bind<void()>("link_MouseEnter", [this] { Find<ui::StaticText>("link").SetTextColor(ui::RGB(255, 0, 0)); });
        Bind<void()>("link_MouseExit", [this] { Find<ui::StaticText>("link").SetTextColor(ui::RGB(0, 0, 255)); });
        Bind<void()>("arrows_Up", [this] { Note("up arrow"); });
        Bind<void()>("arrows_Down", [this] { Note("down arrow"); });
        Bind<void(ui::Graphics&)>("area_Paint", [](ui::Graphics& g) {
            g.SetForeColor(ui::RGB(0, 128, 0));
            // Paints a green stripe 10 pixels wide, covering x 10 to 19, over the full height.
            // PaintDrawsOverTheBackdropWithItsMask samples it at x 15.
            g.FillRect(10, 0, 10, g.Height());
        });
        Add<ui::Canvas>(ui::Design("area", 10, 10, 100, 40));
        Add<ui::StaticText>(ui::Design("link", 10, 60, 100, 20), [](ui::StaticText& t) {
            t.SetText("Visit Website");
            t.SetTextColor(ui::Color::FromHex(0x0000FF));
            t.SetUnderline(true);
        });
        Add<ui::UpDownArrows>(ui::Design("arrows", 150, 10, 13, 23));
    }

private:
    void Note(const std::string& s) { log_->push_back(s); }
    std::vector<std::string>* log_;
};

class CanvasTest : public UiTest {};

TEST_F(CanvasTest, MouseDownDecidesWhetherDragAndUpFollow)
{
    auto w = ui::NewWindow<MouseWindow>(&log);
    QWidget* area = w->Find("area")->Widget();
    struct Case {
        QPoint press;
        std::optional<QPoint> move;  // none: a click where it was pressed
        std::vector<std::string> events;
    };
    // Presses at x 5 and 7 (below 50) are followed by a Drag at the press point. That happens even
    // for a plain click, which then adds no second Drag. Presses at x 70 and 72 log only the Down.
    const Case cases[] = {
        {{5, 5}, QPoint(30, 8), {"down 5,5", "drag 5,5", "drag 30,8", "up"}},
        {{7, 6}, std::nullopt, {"down 7,6", "drag 7,6", "up"}},
        {{70, 5}, QPoint(90, 8), {"down 70,5"}},
        {{72, 6}, std::nullopt, {"down 72,6"}},
    };
    for (const auto& c : cases) {
        log.clear();
        QTest::mousePress(area, Qt::LeftButton, {}, c.press);
        if (c.move)
            QTest::mouseMove(area, *c.move);
        // Releases at the move point when there is one, otherwise at the press point.
        QTest::mouseRelease(area, Qt::LeftButton, {}, c.move.value_or(c.press));
        EXPECT_EQ(log, c.events) << c.press.x();
    }
}

TEST_F(CanvasTest, PaintDrawsOverTheBackdropWithItsMask)
{
    auto w = ui::NewWindow<MouseWindow>(&log);
    auto& area = w->Find<ui::Canvas>("area");
    // A 100x40 blue picture whose mask is white over the right half (x 50 to 99), which makes that
    // half transparent. The samples at x 5, 15 and 75 fall on the backdrop, on the painted stripe,
    // and on the masked-out half.
    auto backdrop = ui::NewPicture(100, 40, 32);
    backdrop->Graphics().SetForeColor(ui::RGB(0, 0, 255));
    backdrop->Graphics().FillRect(0, 0, 100, 40);
    backdrop->Mask()->Graphics().SetForeColor(ui::RGB(255, 255, 255));
    backdrop->Mask()->Graphics().FillRect(50, 0, 50, 40);  // right half transparent
    area.SetBackdrop(backdrop);
    const QImage image = area.Render();
    EXPECT_EQ(image.pixel(5, 5), qRgb(0, 0, 255)) << "backdrop";
    EXPECT_EQ(image.pixel(15, 5), qRgb(0, 128, 0)) << "painted over the backdrop";
    // Where the mask is transparent, the test expects the rendered image to be white.
    EXPECT_EQ(image.pixel(75, 5), qRgb(255, 255, 255)) << "masked out: what lies below shows";
}

TEST_F(CanvasTest, LabelsFollowThePointerAndArrowsReportPresses)
{
    auto w = ui::NewWindow<MouseWindow>(&log);
    auto& link = w->Find<ui::StaticText>("link");
    QEvent enter(QEvent::Enter);
    // Enter and Leave are sent straight to the label's widget, so the test does not depend on
    // where the real pointer is.
    QCoreApplication::sendEvent(link.Widget(), &enter);
    EXPECT_EQ(link.TextColor(), ui::RGB(255, 0, 0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(link.Widget(), &leave);
    EXPECT_EQ(link.TextColor(), ui::RGB(0, 0, 255));

    link.SetMouseCursor(ui::Cursors::FingerPointer);
    EXPECT_EQ(link.Widget()->cursor().shape(), Qt::PointingHandCursor);

    log.clear();
    auto& arrows = w->Find<ui::UpDownArrows>("arrows");
    // The arrows control is 13x23. childAt picks the child widget at (6,4) in the upper part and
    // at (6,18) in the lower part, and each click must report its own arrow.
    QTest::mouseClick(arrows.Widget()->childAt(6, 4), Qt::LeftButton);
    QTest::mouseClick(arrows.Widget()->childAt(6, 18), Qt::LeftButton);
    EXPECT_EQ(log, (std::vector<std::string>{"up arrow", "down arrow"}));
}

// A wrapped label too short for its lines at the font's spacing: the drop hint
// over the split window's player is 45 pixels high for three lines.
class HintWindow : public ui::Window {
public:
    HintWindow() : ui::Window("hintWindow")
    {
        SetSize(400, 200);
        const struct {
            const char* name;
            int left, height;
        } labels[] = {{"designed", 10, 45}, {"roomy", 210, 120}};
        for (const auto& l : labels)
            Add<ui::StaticText>(ui::Design(l.name, l.left, 10, 180, l.height), [](ui::StaticText& t) {
                t.SetText("Drag and drop a movie here that you want to split");
                t.SetTextColor(ui::RGB(255, 0, 0));
                t.SetTextSize(14);
                t.SetAlignment(ui::TextAlign::Center);
                t.SetMultiline(true);
            });
    }
};

// How many of the label's pixels are (mostly) its red text.
int InkPixels(const ui::StaticText& label)
{
    // Renders the label and counts the pixels whose red exceeds their green by more than 60. That
    // keeps red text and red-enough antialiased edges and leaves out neutral background.
    const QImage image = label.Widget()->grab().toImage();
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qRed(image.pixel(x, y)) - qGreen(image.pixel(x, y)) > 60)
                ++ink;
    return ink;
}

TEST_F(CanvasTest, AWrappedLabelTooShortForItsLinesSetsThemCloserInsteadOfCuttingThemOff)
{
    auto w = ui::NewWindow<HintWindow>();
    const int designed = InkPixels(w->Find<ui::StaticText>("designed"));
    const int roomy = InkPixels(w->Find<ui::StaticText>("roomy"));
    ASSERT_GT(roomy, 0);
    // Set closer, every line keeps all its ink; cut off, the last line's
    // descenders and lower half go (a few percent of the whole).
    EXPECT_NEAR(designed, roomy, roomy / 100);
}

}  // namespace

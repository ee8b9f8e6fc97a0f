// Toolbar timings: the pure arrangement, a widget dock's relayout, painting a dock with a tiled
// background, building and drawing glyph images, a mouse move through the hook filters, the
// layout and floating sizes of a 60-control toolbar, a drag move over 8 docks and a hover step
// over 40 buttons.
// Run by hand, offscreen: QT_QPA_PLATFORM=offscreen build/bin/fprn_bench_toolbars
#include "benchargs.h"
#include "dock.h"
#include "dockcontrols.h"
#include "docktoolbar.h"
#include "toolwindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

using namespace fprn::toolbars;
using Clock = std::chrono::steady_clock;

namespace {

// Both figures are in microseconds, as Measure collects them.
struct Stats {
    double median, p99; // microseconds
};

// Passes the round index to `once`, so a body can alternate between two states. After sorting, the
// p99 index is size*99/100, capped at the last sample: 20000 rounds give index 19800, and 100
// rounds give index 99, the maximum.
template <class Fn> Stats Measure(int rounds, Fn once) {
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(rounds));
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = Clock::now();
        once(i);
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[std::min(us.size() - 1, us.size() * 99 / 100)]};
}

void Report(const char* what, Stats s, const char* target) {
    std::printf("%-58s median %9.2f us  p99 %9.2f us  (target %s)\n", what, s.median, s.p99,
                target);
}

// Row thickness, minimum client size and arranged size are fixed whatever orientation or dock is
// passed in, so the timings measure the dock's placement of the bars and no content layout.
class BenchBar : public TCustomToolWindow {
public:
    explicit BenchBar(int width, int thickness = 22) : fWidth(width), fThickness(thickness) {}
    int RowThickness(TDockOrientation) override { return fThickness; }
    QSize MinimumClientSize() override { return {fWidth, fThickness}; }
    QSize ArrangeControls(bool, TDockOrientation, TDock*) override { return {fWidth, fThickness}; }

private:
    int fWidth;
    int fThickness;
};

// Slot i goes in row i%8 at position (i/8)*150+(i%3)*7, so slot 10 sits in row 2 at 157, and
// widths run from 120 to 160. The records vector is sized before any pointers into it are taken
// and never grows, so the pointers stay valid.
void PureArrangement() {
    std::vector<TBarSlot> records(40);
    std::vector<TBarSlot*> bars, visible;
    for (int i = 0; i < 40; ++i) {
        TBarSlot& s = records[static_cast<std::size_t>(i)];
        s.DockRow = i % 8;
        s.DockPos = (i / 8) * 150 + (i % 3) * 7;
        s.Width = 120 + (i % 5) * 10;
        s.Height = 26;
        s.Thickness = 22;
        s.Visible = true;
        s.Tag = i;
        bars.push_back(&s);
        visible.push_back(&s);
    }
    TArrangeParams p;
    // Row 0's last slot, i=32, starts at 614 and is 140 wide, so it ends at 754, past this length:
    // every round has to arrange rows that do not fit.
    p.AvailableLength = 700;
    Report("pure arrangement, 40 bars in 8 rows",
           Measure(20000, [&](int) { ArrangeBarSlots(bars, visible, p); }), "< 10 us");
}

// Twenty bars, 60 to 79 pixels wide, spread over four rows at positions 40 apart; the row and
// position are set before each bar is parented to the dock.
void WidgetDock() {
    QWidget form;
    form.resize(1920, 200);
    auto* dock = new TDock(&form);
    dock->setGeometry(0, 0, 1920, 0);
    std::vector<BenchBar*> bars;
    for (int i = 0; i < 20; ++i) {
        auto* b = new BenchBar(60 + i);
        b->SetDockRow(i % 4);
        b->SetDockPos(i * 40);
        b->SetParent(dock);
        bars.push_back(b);
    }
    form.show();
    QApplication::processEvents();
    // Bar 0 alternates between positions 3 and 0, so no round sets the value the bar already has.
    Report("widget dock relayout, 20 bars",
           Measure(2000, [&](int i) { bars[0]->SetDockPos(i % 2 ? 0 : 3); }), "< 500 us");
    // Every bar placed anew: the dock alternates between room for all and clipping most.
    Report("widget dock relayout, 20 bars all moving",
           Measure(2000, [&](int i) { dock->resize(i % 2 ? 1920 : 700, dock->height()); }),
           "< 500 us");
}

// Builds four docks in turn: 1x1 and 16x16 background tiles, each opaque and then transparent.
// Each dock holds ten 150-wide bars in two rows at x 0, 380, 760, 1140 and 1520, and the form and
// dock are destroyed at the end of each pass.
void DockPaint() {
    for (int tile : {1, 16}) {
        for (bool transparent : {false, true}) {
            QWidget form;
            form.resize(1920, 120);
            auto* dock = new TDock(&form);
            dock->setGeometry(0, 0, 1920, 0);
            QImage bg(tile, tile, QImage::Format_RGB32);
            // The channels x*15 and y*15 reach at most 225 for a 16-pixel tile, inside qRgb's
            // range of 0 to 255.
            for (int y = 0; y < tile; ++y)
                for (int x = 0; x < tile; ++x) bg.setPixel(x, y, qRgb(x * 15, y * 15, 128));
            dock->SetBackground(bg);
            dock->SetBackgroundTransparent(transparent);
            for (int i = 0; i < 10; ++i) {
                auto* b = new BenchBar(150, 28);
                b->SetDockRow(i / 5);
                b->SetDockPos((i % 5) * 380);
                b->SetParent(dock);
            }
            form.show();
            QApplication::processEvents();
            char what[96];
            std::snprintf(what, sizeof what, "grab() of a %dx%d dock, 10 bars, %dx%d %s",
                          dock->width(), dock->height(), tile, tile,
                          transparent ? "transparent" : "opaque");
            // Each round renders the whole dock into a new pixmap and discards it.
            Report(what, Measure(100, [&](int) { (void)dock->grab(); }), "< 2000 us");
            // This is the dock's own running tally, read after the 100 grabs.
            if (transparent)
                std::printf("    transparent background built %d time(s) in 100 paints\n",
                            dock->BackgroundBuildCount());
        }
    }
}

// Two 16x16 cells side by side on one fill colour. Inside each cell, columns 3 to 12 and rows 2 to
// 13 are white where (x+y)%3 is 0; the other pixels are black in the left cell and gray in the
// right.
QImage Strip() {
    QImage s(32, 16, QImage::Format_RGB32);
    s.fill(0xFFFF00FFu);
    for (int y = 2; y < 14; ++y)
        for (int x = 3; x < 13; ++x) {
            s.setPixel(x, y, (x + y) % 3 ? 0xFF000000u : 0xFFFFFFFFu);
            s.setPixel(16 + x, y, (x + y) % 3 ? 0xFF808080u : 0xFFFFFFFFu);
        }
    return s;
}

void Glyphs() {
    const QImage strip = Strip();
    // The left cell alone, so the builds alternate between a one-cell image and a two-cell image.
    QImage one = strip.copy(0, 0, 16, 16);
    const Stats build = Measure(20, [&](int) {
        std::vector<std::unique_ptr<TButtonGlyph>> glyphs;
        for (int i = 0; i < 200; ++i) {
            auto g = std::make_unique<TButtonGlyph>();
            g->SetGlyph(i % 2 ? strip : one);
            // Builds every state from bsUp through bsHot inclusive, which relies on those
            // enumerators being consecutive.
            for (int s = bsUp; s <= bsHot; ++s) g->BuildStateImage(static_cast<TButtonState>(s));
            glyphs.push_back(std::move(g));
        }
    });
    Report("5 states built for 200 buttons", build, "< 20000 us");
    TButtonGlyph g;
    g.SetGlyph(one);
    QImage canvas(64, 64, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::white);
    QPainter p(&canvas);
    // Drawn once before timing, so the timed draws of the disabled state find its image already
    // built.
    g.DrawGlyphImage(p, {4, 4}, bsDisabled);
    Report("cached glyph draw",
           Measure(20000,
                   [&](int i) {
                       g.DrawGlyphImage(p, {4, 4}, i % 2 ? bsUp : bsDisabled);
                   }),
           "< 5 us");
}

// Counts callback runs whose payload names a target, over all moves since the listeners were
// registered.
int gHits = 0;
// Each N instantiates a separate function, so the 50 registrations below name 50 different
// callbacks, and unregistering can name each one again.
template <int N> void Listener(THookCode, const THookPayload& p) {
    if (p.Target) ++gHits;
}
// A comma fold registers Listener<0> through Listener<N-1>, each for posted mouse moves only.
template <int... N> void RegisterListeners(std::integer_sequence<int, N...>) {
    (RegisterHookCallback(Listener<N>, HookCodeBit(hcMouseMovePosted)), ...);
}
template <int... N> void UnregisterListeners(std::integer_sequence<int, N...>) {
    (UnregisterHookCallback(Listener<N>), ...);
}

// Times the same move twice, before and after the 50 listeners are registered, and prints the
// difference of the two medians as the cost of the filter and callbacks.
void MouseMoves() {
    UseApplicationHookFilters();
    QWidget w;
    w.resize(400, 300);
    auto* child = new QWidget(&w);
    child->setGeometry(100, 100, 100, 100);
    w.show();
    QApplication::processEvents();
    QWindow* win = w.windowHandle();
    auto move = [&](int i) {
        // The x coordinate cycles from 120 to 126 at y 130, inside the child that covers 100,100
        // to 200,200.
        const QPointF local(120 + i % 7, 130);
        QMouseEvent e(QEvent::MouseMove, local, local, win->mapToGlobal(local), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers synchronously, so the timed span covers the whole delivery and no
        // queue wait.
        QCoreApplication::sendEvent(win, &e);
    };
    const Stats bare = Measure(20000, move);
    RegisterListeners(std::make_integer_sequence<int, 50>());
    const Stats hooked = Measure(20000, move);
    UnregisterListeners(std::make_integer_sequence<int, 50>());
    Report("mouse move, no filter (Qt's own delivery)", bare, "-");
    Report("mouse move through the filter, 50 callbacks", hooked, "-");
    std::printf("    filter and callbacks add %.2f us (target < 2 us); %d callbacks ran\n",
                hooked.median - bare.median, gHits);
}

// Every sixth item starting at index 3 is a separator, ten in all; widths cycle through 23, 33 and
// 43.
std::vector<TToolbarItem> SixtyItems() {
    std::vector<TToolbarItem> items(60);
    for (std::size_t i = 0; i < items.size(); ++i) {
        items[i].Separator = i % 6 == 3;
        items[i].Width = 23 + static_cast<int>(i % 3) * 10;
        items[i].Height = 22;
    }
    return items;
}

void ToolbarLayout() {
    std::vector<TToolbarItem> items = SixtyItems();
    TToolbarLayout layout;
    // The pure layout wraps at x 300; the real toolbar below is dragged toward the same edge, so
    // the two measurements are comparable.
    layout.FloatingRightEdge = 300;
    Report("pure moving layout, 60 controls wrapped at 300",
           Measure(20000, [&](int) { ArrangeToolbarItems(items, layout); }), "< 20 us");

    QWidget form;
    form.resize(800, 600);
    auto* bar = new TToolbar;
    for (const TToolbarItem& i : items) {
        // Separators become separator controls; every other item becomes a button resized to the
        // item's width and height.
        if (i.Separator) {
            new TToolbarSep(bar);
        } else {
            auto* b = new TToolbarButton(bar);
            b->resize(i.Width, i.Height);
        }
    }
    bar->SetParent(&form);
    form.show();
    QApplication::processEvents();
    // Narrowed by its right edge, as a user does, so the layout wraps.
    if (QWindow* win = bar->windowHandle()) {
        // The press lands 3 pixels inside the right edge and drags to x 300. A bar already
        // narrower than 303 pixels is dragged nowhere, because min keeps its own edge.
        const QPoint edge(bar->width() - 3, bar->height() / 2);
        const QPoint to(std::min(bar->width() - 3, 300), edge.y());
        QTest::mousePress(win, Qt::LeftButton, {}, edge);
        QTest::mouseMove(win, to);
        QTest::mouseRelease(win, Qt::LeftButton, {}, to);
        QApplication::processEvents();
    }
    // Calls the floating arrangement directly, with no dock and no orientation, so only the
    // toolbar's own wrapping is timed.
    Report("widget moving layout, 60 controls floating",
           Measure(5000, [&](int) { bar->ArrangeControls(true, doNone, nullptr); }), "< 20 us");
    std::printf("    wrapped at right edge %d into %dx%d\n", bar->FloatingRightEdge(), bar->width(),
                bar->height());
    // Keeps the size from the last round for the line printed below.
    std::size_t count = 0;
    Report("ListFloatingSizes, 60 controls",
           Measure(200, [&](int) { count = bar->ListFloatingSizes().size(); }), "< 5000 us");
    std::printf("    %zu floating sizes listed\n", count);
}

// Four docks sit on the form's edges and four on the 400x300 panel's edges, all of zero thickness.
// The value i%4 is both cast to TDockPosition and matched in the switch against dpTop, dpBottom,
// dpLeft and, by default, the right edge.
void DragMoves() {
    QWidget form;
    form.setGeometry(0, 0, 800, 600);
    auto* panel = new QWidget(&form);
    panel->setGeometry(200, 150, 400, 300);
    TDock* docks[8];
    for (int i = 0; i < 8; ++i) {
        QWidget* parent = i < 4 ? &form : panel;
        docks[i] = new TDock(parent);
        docks[i]->SetPosition(static_cast<TDockPosition>(i % 4));
        const QSize s = parent->size();
        switch (i % 4) {
        case dpTop:
            docks[i]->setGeometry(0, 0, s.width(), 0);
            break;
        case dpBottom:
            docks[i]->setGeometry(0, s.height(), s.width(), 0);
            break;
        case dpLeft:
            docks[i]->setGeometry(0, 30, 0, s.height() - 60);
            break;
        default:
            docks[i]->setGeometry(s.width(), 30, 0, s.height() - 60);
            break;
        }
    }
    auto* bar = new TToolbar;
    for (int i = 0; i < 6; ++i) new TToolbarButton(bar);
    bar->SetParent(docks[0]);
    form.show();
    QApplication::processEvents();
    QWindow* win = form.windowHandle();
    // The button stays held from this press through every move below; the moves carry
    // Qt::LeftButton in their button state.
    QTest::mousePress(win, Qt::LeftButton, {}, bar->mapTo(&form, QPoint(5, 12)));
    auto move = [&](int i) {
        // Round i moves to (20+7i mod 760, 20+13i mod 560), so round 1 goes to (27,33) and the
        // pointer crosses many docks over the 3000 rounds.
        const QPointF at(20 + (i * 7) % 760, 20 + (i * 13) % 560);
        QMouseEvent e(QEvent::MouseMove, at, at, win->mapToGlobal(at), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(win, &e);
        // Processing events inside the round puts the outline's move and repaint into the timed
        // span.
        QApplication::processEvents();
    };
    const Stats s = Measure(3000, move);
    Report("drag move over 8 docks, outline moved and painted", s, "median < 300 us");
    std::printf("    p99 %.2f us (target < 2000 us); outline %s\n", s.p99,
                DragOutlineWindow() ? "shown" : "missing");
    // Released at (400,300), the panel's centre; draining events afterwards ends the drag before
    // the next benchmark starts.
    QTest::mouseRelease(win, Qt::LeftButton, {}, QPoint(400, 300));
    QApplication::processEvents();
}

// Two docks 60 pixels apart each hold a toolbar of 20 buttons, 40 buttons in all.
void HoverSteps() {
    QWidget form;
    form.setGeometry(0, 0, 800, 200);
    std::vector<TToolbarButton*> buttons;
    for (int row = 0; row < 2; ++row) {
        auto* dock = new TDock(&form);
        dock->setGeometry(0, row * 60, 800, 0);
        auto* bar = new TToolbar;
        for (int i = 0; i < 20; ++i) buttons.push_back(new TToolbarButton(bar));
        bar->SetParent(dock);
    }
    form.show();
    form.activateWindow();
    if (!QTest::qWaitForWindowActive(&form)) std::printf("    form not active\n");
    QWindow* win = form.windowHandle();
    // `fewest` starts at 1<<30, so the first counted step replaces it.
    long fewest = 1 << 30, most = 0;
    auto step = [&](int i) {
        TToolbarButton* b = buttons[static_cast<std::size_t>(i) % buttons.size()];
        const QPointF at = b->mapTo(&form, QPoint(11, 11));
        // Reads the seam's repaint count just before and just after one synchronous send; the
        // difference is that step's repaints.
        const long before = TButtonTestSeam::Repaints();
        QMouseEvent e(QEvent::MouseMove, at, at, win->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(win, &e);
        const long n = TButtonTestSeam::Repaints() - before;
        // Round 0 has no earlier button in this loop, so it is left out of the range.
        if (i > 0) {
            fewest = std::min(fewest, n);
            most = std::max(most, n);
        }
    };
    Report("hover step to the next of 40 buttons", Measure(4000, step), "< 50 us");
    std::printf("    button repaints per step: %ld to %ld (want exactly 2)\n", fewest, most);
}

// Holds the handler that was in place before DropPlatformNotices; every message not dropped goes
// on to it.
QtMessageHandler gToolkitMessages = nullptr;

// The offscreen platform has no window masks, grabs or raise, and says so each time the drag
// outline gets a new size or a drag starts: that would bury the results.
void DropPlatformNotices(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Matches on the text's prefix only, so every unsupported-feature notice of this form is
    // dropped, whatever feature it names.
    if (text.startsWith(QLatin1String("This plugin does not support "))) return;
    gToolkitMessages(type, context, text);
}

} // namespace

int main(int argc, char** argv) {
    constexpr const char* usage = "[toolkit options]";
    fprn::bench::AnswerHelp(argc, argv, usage);
    // QApplication removes the options it recognises from argc and argv, so only unknown arguments
    // remain.
    QApplication app(argc, argv);
    // The toolkit took its own options; anything left is nobody's.
    if (argc > 1) {
        // Names only the first leftover argument, then exits with status 2 before any benchmark
        // runs.
        std::fprintf(stderr, "usage: %s %s\n  unknown argument \"%s\"\n", argv[0], usage, argv[1]);
        return 2;
    }
    // Installed after the argument check, so usage errors still reach the default output
    // unfiltered.
    gToolkitMessages = qInstallMessageHandler(DropPlatformNotices);
    // Each benchmark builds and tears down its own widgets, and they run in this fixed order.
    PureArrangement();
    WidgetDock();
    DockPaint();
    Glyphs();
    MouseMoves();
    ToolbarLayout();
    DragMoves();
    HoverSteps();
    return 0;
}

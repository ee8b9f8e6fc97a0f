// The frame of a tool window, docked or floating: its size, hit test and painting.
#include "toolwindow.h"

#include "dockinternal.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

namespace fprn::toolbars {

// The handle depends on both the docked close button and the handle style, so docked insets, hit
// tests and painting all take it from here.
TDragHandleInfo TCustomToolWindow::DragHandle() const {
    return DragHandleInfo(fCloseButtonWhenDocked, fDragHandleStyle);
}

// Passes true where CalcNCArea passes the dock's AllowDrag, so this size can differ from the
// margins a dock that forbids dragging actually applies.
TInsets TCustomToolWindow::DockedNCAreaSize(bool vertical) const {
    return DockedNCInsets(vertical, true, DragHandle());
}

TInsets TCustomToolWindow::FloatingNCAreaSize() const {
    return FloatingNCInsets(FloatingFrameSize(), SmallCaptionHeight(), fShowCaption);
}

// Example: a 100x20 client with insets of Width 11 and Height 4 gives 111x24.
QSize TCustomToolWindow::AddDockedNCSize(QSize clientSize, bool vertical) const {
    const TInsets in = DockedNCAreaSize(vertical);
    return {clientSize.width() + in.Width(), clientSize.height() + in.Height()};
}

QSize TCustomToolWindow::AddFloatingNCSize(QSize clientSize) const {
    const TInsets in = FloatingNCAreaSize();
    return {clientSize.width() + in.Width(), clientSize.height() + in.Height()};
}

// A bar neither docked nor floating gets default insets. The repaint happens even when the insets
// are unchanged; only a change resets the margins and rearranges the controls.
void TCustomToolWindow::CalcNCArea() {
    TInsets in;
    if (fDockedTo)
        in = DockedNCInsets(fDockedTo->IsVertical(), fDockedTo->AllowDrag(), DragHandle());
    else if (Floating())
        in = FloatingNCAreaSize();
    update();
    if (in == fInsets) return;
    fInsets = in;
    setContentsMargins(in.Left, in.Top, in.Right, in.Bottom);
    Arrange();
}

// Invalidates only the ring between the whole rect and contentsRect, so the client controls are
// not repainted.
void TCustomToolWindow::RequestDockedNCPaint() {
    if (!fDockedTo || !isVisible()) return;
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
}

void TCustomToolWindow::RequestFloatingNCPaint(std::uint8_t parts) {
    // A hidden bar, a docked one or an empty request asks for nothing, and adds nothing to the
    // pending parts.
    if (!Floating() || !isVisible() || parts == 0) return;
    // Requests collapse: the parts add up until the paint, which draws only those.
    fPendingParts |= parts;
    const TFloatingFrame f = FloatingFrame();
    QRegion region;
    for (TFrameParts part : {fpFrame, fpCaption, fpCloseButton})
        if (parts & part) region += FloatingPartRect(f, part);
    // The client area is cut out so a frame request never repaints the bar's controls.
    update(region.subtracted(QRegion(contentsRect())));
}

TFrameMetrics TCustomToolWindow::FrameMetrics() const {
    return {FloatingFrameSize(), SmallCaptionHeight()};
}

// The dock's background shows only when the dock has one and lends it to toolbars; an undocked
// frame counts as draggable.
TDockedFrame TCustomToolWindow::DockedFrame() const {
    TDockedFrame f;
    f.Window = size();
    f.Vertical = fDockedTo && fDockedTo->IsVertical();
    f.AllowDrag = !fDockedTo || fDockedTo->AllowDrag();
    f.Handle = DragHandle();
    f.Style = fDragHandleStyle;
    f.CloseButtonWhenDocked = fCloseButtonWhenDocked;
    f.ClosePressed = fClosePressed;
    f.Border = fBorderStyle;
    f.Color = fColor;
    f.Background = fDockedTo && fDockedTo->HasBackground() && fDockedTo->BackgroundOnToolbars();
    return f;
}

TFloatingFrame TCustomToolWindow::FloatingFrame() const {
    TFloatingFrame f;
    f.Window = size();
    f.Metrics = FrameMetrics();
    f.ShowCaption = fShowCaption;
    f.CloseButton = fCloseButton;
    f.ClosePressed = fClosePressed;
    f.InactiveCaption = fInactiveCaption;
    return f;
}

// Outside a dock and a float, every point counts as client.
THitTest TCustomToolWindow::HitTest(QPoint p) const {
    if (fDockedTo) return DockedHitTest(p, DockedFrame());
    if (Floating()) return FloatingHitTest(p, FloatingFrame());
    return htClient;
}

namespace {

// Background fills use the dock's tiling, with the origin taken for tileFor so the pattern lines
// up with the dock; without a dock they fall back to the fill's colour.
void PaintFills(QPainter& painter, const TFillList& fills, const QWidget* w, TDock* dock,
                const QWidget* tileFor) {
    for (const TFill& f : fills) {
        if (f.Kind == fkBackground && dock)
            dock->PaintBackground(painter, f.Rect, dock->TileOriginFor(tileFor));
        else
            painter.fillRect(f.Rect, Resolve(f.Color, w));
    }
}

// The same fixed font measures the caption in PaintNonClient, so the plan's text width matches
// what is drawn.
QFont CaptionFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

void TCustomToolWindow::PaintNonClient(QPainter& painter, std::uint8_t parts) {
    // Docked, the parts mask is ignored and every fill is painted.
    if (fDockedTo) {
        PaintFills(painter, DockedFrameFills(DockedFrame()), this, fDockedTo, this);
        return;
    }
    if (!Floating()) return;
    const QFont font = CaptionFont();
    const QFontMetrics metrics(font);
    const TFramePlan plan =
        FloatingFramePlan(FloatingFrame(), parts, windowTitle(),
                          [&](const QString& text) { return metrics.horizontalAdvance(text); });
    PaintFills(painter, plan.Fills, this, nullptr, this);
    if (plan.HasText) {
        painter.save();
        painter.setFont(font);
        painter.setPen(Resolve(plan.TextColor, this));
        // The clip keeps a title longer than TextRect from drawing over the rest of the frame.
        painter.setClipRect(plan.TextRect, Qt::IntersectClip);
        painter.drawText(plan.TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         plan.Text);
        painter.restore();
    }
}

void TCustomToolWindow::PaintClientBackground(QPainter& painter) {
    const QRect client = contentsRect();
    if (fDockedTo && fDockedTo->HasBackground() && fDockedTo->BackgroundOnToolbars())
        fDockedTo->PaintBackground(painter, client, fDockedTo->TileOriginFor(this));
    else
        painter.fillRect(client, Resolve(fColor, this));
}

void TCustomToolWindow::paintEvent(QPaintEvent* e) {
    GuardHandler([&] {
        // Only requested parts when nothing else needs painting.
        std::uint8_t parts = fpAll;
        if (fPendingParts && Floating()) {
            const TFloatingFrame f = FloatingFrame();
            QRegion requested;
            for (TFrameParts part : {fpFrame, fpCaption, fpCloseButton})
                if (fPendingParts & part) requested += FloatingPartRect(f, part);
            // Example: with fpCloseButton pending and a paint region inside the close button's
            // rect, only that part is drawn; if a larger region was merged in, the leftover is not
            // empty and everything is painted.
            if (e->region().subtracted(requested).isEmpty()) parts = fPendingParts;
        }
        // Cleared on every paint, so a full paint also uses up pending requests.
        fPendingParts = 0;
        QPainter p(this);
        PaintNonClient(p, parts);
        // Frame-only paints skip the client background.
        if (e->region().intersects(contentsRect())) PaintClientBackground(p);
    });
}

void TCustomToolWindow::SetClosePressed(bool pressed) {
    // An unchanged state causes no repaint; docked, the whole frame ring is redrawn, floating only
    // the close button.
    if (pressed == fClosePressed) return;
    fClosePressed = pressed;
    if (fDockedTo)
        RequestDockedNCPaint();
    else
        RequestFloatingNCPaint(fpCloseButton);
}

} // namespace fprn::toolbars

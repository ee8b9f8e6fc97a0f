// The tool window itself: its life, its properties, the layout of its controls and the window
// events that are neither painting, mouse nor keyboard.
#include "toolwindow.h"

#include "dockinternal.h"
#include "dockversion.h"

#include <QCloseEvent>

#include <algorithm>

namespace fprn::toolbars {

namespace {

constexpr THookCodes kToolWindowCodes = HookCodeBit(hcActivateAppSent) |
                                        HookCodeBit(hcWindowPosChangedSent) |
                                        HookCodeBit(hcBeforeDestroy);

} // namespace

TCustomToolWindow::TCustomToolWindow() : QWidget(nullptr) {
    UseApplicationHookFilters();
    gAllBars.push_back(this);
    RegisterHookCallback(ToolWindowHookCallback, kToolWindowCodes, false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button show the sizing cursors on a floating frame.
    setMouseTracking(true);
    setMinimumSize(1, 1);
    setMaximumSize(32767, 32767);
    GetToolWindowParams(fParams);
    fDropTimer.setSingleShot(true);
    connect(&fDropTimer, &QTimer::timeout, this, [this] { GuardHandler([&] { DeferredDrop(); }); });
}

TCustomToolWindow::~TCustomToolWindow() {
    fDestroying = true;
    CancelTracking();
    // Leave the docks and the floating list before the widget parts go.
    if (fDockedTo) {
        TDock* dock = fDockedTo;
        fDockedTo = nullptr;
        dock->ForgetBar(this);
        if (!dock->fDestroying) dock->ArrangeBars(false);
    }
    if (fLastDock) {
        fLastDock->ForgetBar(this);
        fLastDock = nullptr;
    }
    Remove(gFloatingBars, this);
    Remove(gAllBars, this);
    UnregisterHookCallback(ToolWindowHookCallback);
    if (fFloatingParent) {
        TFloatingWindowParent* fp = fFloatingParent;
        fFloatingParent = nullptr;
        if (parentWidget() == fp) {
            ++fInternalVisibility;
            QWidget::setParent(nullptr);
        }
        delete fp;
    }
}

const char* TCustomToolWindow::Version() const {
    return kToolbarVersion;
}

bool TCustomToolWindow::Floating() const {
    return fFloatingParent && parentWidget() == fFloatingParent;
}

// ---- properties ----

void TCustomToolWindow::SetBorderStyle(TBorderStyle value) {
    if (value == fBorderStyle) return;
    fBorderStyle = value;
    if (Docked()) CalcNCArea();
}

void TCustomToolWindow::SetCloseButton(bool value) {
    if (value == fCloseButton) return;
    fCloseButton = value;
    RequestFloatingNCPaint(fpCaption | fpCloseButton);
}

void TCustomToolWindow::SetCloseButtonWhenDocked(bool value) {
    if (value == fCloseButtonWhenDocked) return;
    fCloseButtonWhenDocked = value;
    if (Docked()) CalcNCArea();
}

void TCustomToolWindow::SetColor(TColor value) {
    if (value == fColor) return;
    fColor = value;
    RequestDockedNCPaint();
    update();
}

void TCustomToolWindow::SetDockedTo(TDock* value) {
    if (value)
        SetParent(value);
    else
        SetParent(RequireParentForm());
}

void TCustomToolWindow::SetDockPos(int value) {
    if (value == fDockPos) return;
    fDockPos = value;
    if (fDockedTo) fDockedTo->ArrangeBars(false);
}

void TCustomToolWindow::SetDockRow(int value) {
    if (value == fDockRow) return;
    fDockRow = value;
    if (fDockedTo) fDockedTo->ArrangeBars(false);
}

void TCustomToolWindow::SetDragHandleStyle(TDragHandleStyle value) {
    if (value == fDragHandleStyle) return;
    fDragHandleStyle = value;
    if (Docked()) CalcNCArea();
}

void TCustomToolWindow::SetFloatingMode(TToolWindowFloatingMode value) {
    if (value == fFloatingMode) return;
    fFloatingMode = value;
    ShowingChanged();
}

void TCustomToolWindow::SetFullSize(bool value) {
    if (value == fFullSize) return;
    fFullSize = value;
    Arrange();
}

void TCustomToolWindow::SetLastDock(TDock* value) {
    if (fUseLastDock && fDockedTo) value = fDockedTo;
    if (value == fLastDock) return;
    if (fLastDock && fLastDock != parentWidget()) fLastDock->ChangeDockList(false, this);
    fLastDock = value;
    if (value) {
        fUseLastDock = true;
        value->ChangeDockList(true, this);
    }
}

void TCustomToolWindow::SetShowCaption(bool value) {
    if (value == fShowCaption) return;
    fShowCaption = value;
    if (Floating()) CalcNCArea();
}

void TCustomToolWindow::SetUseLastDock(bool value) {
    if (value == fUseLastDock) return;
    fUseLastDock = value;
    SetLastDock(value ? fDockedTo : nullptr);
}

void TCustomToolWindow::setVisible(bool visible) {
    if (fInternalVisibility > 0) {
        QWidget::setVisible(visible);
        return;
    }
    if (visible == fVisible) {
        UpdateVisibility();
        return;
    }
    fVisible = visible;
    if (fDockedTo) fDockedTo->ChangeVisibleList(this, false);
    UpdateVisibility();
    if (OnVisibleChanged) OnVisibleChanged(this);
}

void TCustomToolWindow::SetBounds(const QRect& bounds) {
    const bool sizeChanged = bounds.size() != size();
    if (fUpdatingBounds == 0 && sizeChanged) SizeChanging(bounds.width(), bounds.height());
    setGeometry(bounds);
    if (Floating() && fUpdatingBounds == 0 && !IsLoading(this)) {
        fFloatingPos = bounds.topLeft();
        fFloatingPosKnown = true;
    }
    if (sizeChanged && fDockedTo) fDockedTo->ArrangeBars(false);
}

// ---- default virtuals ----

void TCustomToolWindow::SizeChanging(int, int) {}
bool TCustomToolWindow::ChildIsTransparent(QWidget*) {
    return false;
}
void TCustomToolWindow::DockChangingHidden(TDock* newDock) {
    if (!fDestroying && OnDockChangingHidden) OnDockChangingHidden(this, newDock);
}
void TCustomToolWindow::DoMoved() {
    if (OnMove) OnMove(this);
}
void TCustomToolWindow::GetToolWindowParams(TToolWindowParams& params) {
    params = TToolWindowParams{};
}
void TCustomToolWindow::InitializeOrdering() {}
void TCustomToolWindow::SizingBegin(int) {}
void TCustomToolWindow::SizingEnd(bool) {}
void TCustomToolWindow::SizingTrack(QRect&, const QRect&) {}

// ---- layout ----

void TCustomToolWindow::Arrange() {
    ArrangeControlsAndSize(fDockedTo ? fDockedTo->Orientation() : doNone, fDockedTo, true);
}

void TCustomToolWindow::ArrangeControlsAndSize(TDockOrientation previous, TDock* targetDock,
                                               bool resize) {
    if (fArrangeControlsDisable > 0 || fDestroying || !parentWidget() || IsLoading(this)) {
        fArrangeNeeded = true;
        return;
    }
    fArrangeNeeded = false;
    ++fArrangeControlsDisable;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{fArrangeControlsDisable};
    QSize client = ArrangeControls(true, previous, targetDock);
    if (!resize) return;
    if (fDockedTo) {
        const bool vertical = fDockedTo->IsVertical();
        const int thickness = CurrentRowThickness();
        if (vertical)
            client.setWidth(std::max(client.width(), thickness));
        else
            client.setHeight(std::max(client.height(), thickness));
        // Stretching needs the dock's length: a floating bar has none.
        if (fFullSize) {
            const int along =
                vertical ? fDockedTo->height() - fDockedTo->NonClientHeight() - NonClientHeight()
                         : fDockedTo->width() - fDockedTo->NonClientWidth() - NonClientWidth();
            if (vertical)
                client.setHeight(along);
            else
                client.setWidth(along);
        }
    }
    const QSize outer(NonClientWidth() + client.width(), NonClientHeight() + client.height());
    if (outer != size()) {
        ++fUpdatingBounds;
        struct Bounds {
            int& n;
            ~Bounds() { --n; }
        } b{fUpdatingBounds};
        SetBounds(QRect(pos(), outer));
    }
}

int TCustomToolWindow::CurrentRowThickness() {
    if (fDockedTo) {
        fDockedTo->BuildRowSizes();
        return fDockedTo->RowSize(fDockRow, this);
    }
    return RowThickness(doNone);
}

void TCustomToolWindow::BeginArrangeControls() {
    ++fArrangeControlsDisable;
}

void TCustomToolWindow::EndArrangeControls() {
    if (fArrangeControlsDisable <= 0) return;
    if (--fArrangeControlsDisable == 0 && fArrangeNeeded) Arrange();
}

void TCustomToolWindow::MoveOnScreen(bool onlyIfFullyOffscreen) {
    if (!Floating()) return;
    const QRect r = geometry();
    const QRect moved = MoveRectOnScreen(r, WorkAreaOfRect(r), onlyIfFullyOffscreen);
    if (moved != r) SetBounds(moved);
}

void TCustomToolWindow::Loaded() {
    if (Floating()) {
        // Bounds given while the form was built are relative to the form.
        if (QWidget* form = ToolWindowParentForm()) {
            const QRect r(form->mapToGlobal(geometry().topLeft()), size());
            SetBounds(r);
        }
        MoveOnScreen(false);
    }
    InitializeOrdering();
    Arrange();
}

void TCustomToolWindow::Moved() {
    if (!IsLoading(this) && fDisableMoved == 0) DoMoved();
}

// ---- event handlers ----

void TCustomToolWindow::moveEvent(QMoveEvent*) {
    GuardHandler([&] {
        fMoved = true;
        if (fDockedTo && fDockedTo->HasBackground()) {
            RequestDockedNCPaint();
            update();
        }
        if (Floating() && fUpdatingBounds == 0 && !fMapping && !IsLoading(this)) {
            fFloatingPos = pos();
            fFloatingPosKnown = true;
        }
        Moved();
    });
}

void TCustomToolWindow::resizeEvent(QResizeEvent*) {
    GuardHandler([&] {
        if (fDockedTo && fUpdatingBounds == 0) fDockedTo->ArrangeBars(false);
        if (OnResize && !IsLoading(this)) OnResize(this);
    });
}

void TCustomToolWindow::changeEvent(QEvent* e) {
    GuardHandler([&] {
        switch (e->type()) {
        case QEvent::EnabledChange:
            if (fFloatingMode == fmOnTopOfAllForms) UpdateTopmost();
            break;
        case QEvent::PaletteChange:
            RequestDockedNCPaint();
            update();
            break;
        case QEvent::WindowTitleChange:
            RequestFloatingNCPaint(fpCaption);
            break;
        case QEvent::ActivationChange:
            if (Floating()) ActivationChanged();
            break;
        default:
            break;
        }
    });
    QWidget::changeEvent(e);
}

void TCustomToolWindow::closeEvent(QCloseEvent* e) {
    // The bar does not close itself: the request goes to its form.
    e->ignore();
    if (fClosing) return;
    fClosing = true;
    GuardHandler([&] {
        if (QWidget* form = ToolWindowParentForm()) form->close();
    });
    fClosing = false;
}

} // namespace fprn::toolbars

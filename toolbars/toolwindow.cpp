/*
 * Implements the dockable tool window: a bar either sits inside a TDock or floats over a form
 * inside a hidden TFloatingWindowParent, which is a child of that form. SetParent is the one path
 * between these states: it makes or reuses the floating parent, fires the dock-change handlers,
 * holds arrangement on the old and new docks while it reparents, and then updates the dock lists
 * and the floating list. Visibility follows the Visible property (fVisible) through
 * ShouldBeVisible and ShowingChanged, and fInternalVisibility lets internal show and hide calls
 * skip that property. Forms carry a loading count that delays arrangement until the Loaded call
 * that closes it. A floating bar refuses the keyboard until one of its text fields is pressed, and
 * it keeps a claim so that it can give the typing back when its form becomes active again.
 */
#include "toolwindow.h"

#include "dockinternal.h"
#include "dockversion.h"
#include "syscolors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace fprn::toolbars {

// Declared here so that the constructor can register it before it is defined in the hooks section
// below.
void ToolWindowHookCallback(THookCode code, const THookPayload& payload);

namespace {

// A dynamic property on a form that counts nested BeginLoading calls; a form that never had it set
// reads as 0.
constexpr const char* kLoadingProperty = "fprnToolbarLoading";
// The codes that ToolWindowHookCallback is registered for; its hcMouseMovePosted case does
// nothing.
constexpr THookCodes kToolWindowCodes = HookCodeBit(hcActivateAppSent) |
                                        HookCodeBit(hcWindowPosChangedSent) |
                                        HookCodeBit(hcBeforeDestroy);

// The floating bars, in the order they floated.
std::vector<TCustomToolWindow*> gFloatingBars;

// A top-level widget that is not itself a tool window; apart from docks, these are the only
// parents SetParent accepts.
bool IsForm(const QWidget* w) {
    return w && w->isWindow() && !qobject_cast<const TCustomToolWindow*>(w);
}

} // namespace

// Each bar adds itself in its constructor and removes itself in its destructor.
std::vector<TCustomToolWindow*> gAllBars;

// ---- loading ----

void BeginLoading(QWidget* form) {
    // Each call raises the form's count by one, so loading can nest.
    if (!form) return;
    form->setProperty(kLoadingProperty, form->property(kLoadingProperty).toInt() + 1);
}

// Only the call that takes the count from 1 to 0 runs Loaded on every tool window and every dock
// below the form. For example, two BeginLoading calls leave 2; the first Loaded leaves 1 and
// returns at the n > 1 test, and the second runs the children. Extra calls when the count is 0 do
// nothing.
void Loaded(QWidget* form) {
    if (!form) return;
    const int n = form->property(kLoadingProperty).toInt();
    if (n <= 0) return;
    form->setProperty(kLoadingProperty, n - 1);
    if (n > 1) return;
    const auto bars = form->findChildren<TCustomToolWindow*>();
    for (TCustomToolWindow* b : bars) b->Loaded();
    const auto docks = form->findChildren<TDock*>();
    for (TDock* d : docks) d->Loaded();
}

// Walks up from the widget itself, checking each widget's loading count; at a floating parent the
// walk continues from its ParentForm.
bool IsLoading(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kLoadingProperty).toInt() > 0) return true;
        if (auto* fp = qobject_cast<const TFloatingWindowParent*>(w)) w = fp->ParentForm();
        if (!w) break;
    }
    return false;
}

// The nearest enclosing tool window decides the result: its dock's Position as an int, or
// kNotDocked when it floats. A control that is not inside any bar also gives kNotDocked.
int DockPositionOfControl(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<const TCustomToolWindow*>(w))
            return bar->DockedTo() ? static_cast<int>(bar->DockedTo()->Position()) : kNotDocked;
    return kNotDocked;
}

const std::vector<TCustomToolWindow*>& FloatingToolWindows() {
    return gFloatingBars;
}

// Joins the global bar list and the application hooks first, so a bar is known to the hook
// callback from the moment it is constructed.
TCustomToolWindow::TCustomToolWindow() : QWidget(nullptr) {
    UseApplicationHookFilters();
    gAllBars.push_back(this);
    RegisterHookCallback(ToolWindowHookCallback, kToolWindowCodes, false);
    // paintEvent draws the frame and fills the client area itself, so Qt does not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves without a button show the sizing cursors on a floating frame.
    setMouseTracking(true);
    setMinimumSize(1, 1);
    setMaximumSize(32767, 32767);
    // Called while the base is still being constructed, this reaches TCustomToolWindow's own
    // GetToolWindowParams only.
    GetToolWindowParams(fParams);
    fDropTimer.setSingleShot(true);
    // mouseDoubleClickEvent stops this timer when a second click decides what the first click's
    // drop does.
    connect(&fDropTimer, &QTimer::timeout, this, [this] { GuardHandler([&] { DeferredDrop(); }); });
}

// fDestroying is set first: DockChangingHidden, SetParent's handlers and ArrangeControlsAndSize
// check it and do nothing while the bar dies.
TCustomToolWindow::~TCustomToolWindow() {
    fDestroying = true;
    CancelTracking();
    // Leave the docks and the floating list before the widget parts go.
    if (fDockedTo) {
        // fDockedTo is cleared before ForgetBar, so the dock can rearrange without this bar; a
        // dock that is itself being destroyed is not asked to arrange.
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
    // The bar leaves its floating parent before deleting it. Otherwise the bar, as a child, would
    // be deleted a second time together with the parent. The raised fInternalVisibility sends any
    // setVisible during this setParent straight to QWidget.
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

// fFloatingParent alone is not enough: the bar also has to be that widget's child at the moment.
bool TCustomToolWindow::Floating() const {
    return fFloatingParent && parentWidget() == fFloatingParent;
}

// ---- properties ----

void TCustomToolWindow::SetBorderStyle(TBorderStyle value) {
    // Only the docked frame depends on the border style, so a floating bar needs no new insets.
    if (value == fBorderStyle) return;
    fBorderStyle = value;
    if (Docked()) CalcNCArea();
}

// The close button does not change the floating insets, so repainting the caption and the button
// is enough.
void TCustomToolWindow::SetCloseButton(bool value) {
    if (value == fCloseButton) return;
    fCloseButton = value;
    RequestFloatingNCPaint(fpCaption | fpCloseButton);
}

// DragHandle reads this flag, so the docked insets can change.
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

// Null means float over the parent form; RequireParentForm throws when the bar has no form.
void TCustomToolWindow::SetDockedTo(TDock* value) {
    if (value)
        SetParent(value);
    else
        SetParent(RequireParentForm());
}

// The dock places its bars by row and position, so it rearranges at once.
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

// ShowingChanged applies the new mode again: the transient parent and the stay-on-top flag.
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

// While fUseLastDock is on and the bar is docked, the current dock wins over the argument. The old
// last dock leaves the dock list unless the bar is still inside it, and setting any dock turns
// fUseLastDock on.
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

// Turning this on records the current dock, which is null when the bar floats. Turning it off
// clears the last dock.
void TCustomToolWindow::SetUseLastDock(bool value) {
    if (value == fUseLastDock) return;
    fUseLastDock = value;
    SetLastDock(value ? fDockedTo : nullptr);
}

// This is the public Visible property. Internal calls (fInternalVisibility above 0) go straight to
// QWidget. Otherwise fVisible is stored, the dock is told, and UpdateVisibility decides whether
// the bar is actually shown. Setting the same value again still rechecks the showing, but
// OnVisibleChanged fires only on a change.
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

// SizeChanging is told only about changes made from outside (fUpdatingBounds is 0). The floating
// position is remembered only for such moves when no load is running. The dock rearranges when the
// size changed.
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

// ---- reparenting ----

void TCustomToolWindow::SetParent(QWidget* newParent) {
    // Only a dock, a form or null is accepted as the new parent.
    TDock* newDock = qobject_cast<TDock*>(newParent);
    if (newParent && !newDock && !IsForm(newParent))
        throw EInvalidOperation(STBToolwinParentNotAllowed);

    // A form: float over it, through its own hidden parent.
    TFloatingWindowParent* const previousFloatingParent = fFloatingParent;
    // A floating bar never sits directly on the form. A floating parent over the same form is
    // reused, and any other form gets a new one; newParent then becomes that floating parent.
    TFloatingWindowParent* created = nullptr;
    if (newParent && !newDock) {
        if (!fFloatingParent || fFloatingParent->ParentForm() != newParent) {
            created = new TFloatingWindowParent(newParent);
            fFloatingParent = created;
        }
        newParent = fFloatingParent;
    }
    // A floating parent made here that the bar never moved into goes again.
    auto dropCreated = [&] {
        if (created && parentWidget() != created) {
            fFloatingParent = previousFloatingParent;
            delete created;
        }
    };

    // Nothing is reparented in this case, for example when a floating bar is floated over the same
    // form again; only the dock pointer and the floating list are updated.
    if (newParent == parentWidget()) {
        fDockedTo = newDock;
        UpdateFloatingList();
        return;
    }

    // The first float keeps the bar where it is on screen. A bar that has no parent yet starts at
    // the form's top-left corner instead.
    if (!fFloatingPosKnown && newParent && !newDock) {
        // First float: where the bar is now on screen, else at the form's corner.
        const QWidget* form = fFloatingParent->ParentForm();
        fFloatingPos = parentWidget() ? mapToGlobal(QPoint(0, 0)) : form->mapToGlobal(QPoint(0, 0));
    }

    // Handlers may delete the bar or the dock it goes to: nothing of either is touched then.
    QPointer<TCustomToolWindow> self(this);
    QPointer<TDock> newDockAlive(newDock);
    try {
        if (!fDestroying && newParent) {
            if (OnDockChanging) OnDockChanging(this);
            if (self && OnDockChangingEx) OnDockChangingEx(this, newDock);
            if (self && OnRecreating) OnRecreating(this);
        }
    } catch (...) {
        if (self) dropCreated();
        throw;
    }
    if (!self) return;
    if (newDock && !newDockAlive) {
        dropCreated();
        return;
    }

    // fHidden makes ShouldBeVisible false for the whole move, and fDisableMoved keeps OnMove quiet
    // until the move is done.
    ++fHidden;
    ++fDisableMoved;
    TDock* const oldDock = qobject_cast<TDock*>(parentWidget());
    QPointer<TDock> oldDockAlive(oldDock);
    QWidget* const oldParent = parentWidget();
    // These record which brackets are open, so that the catch block closes exactly those.
    bool oldOpen = false, newOpen = false, boundsOpen = false, controlsOpen = false;
    try {
        UpdateVisibility();
        if (oldDock) {
            oldDock->BeginArrange();
            oldOpen = true;
        }
        if (newDock) {
            newDock->BeginArrange();
            newOpen = true;
        }
        // The geometry changes that follow count as internal: SetBounds skips SizeChanging, and no
        // floating position is recorded.
        ++fUpdatingBounds;
        boundsOpen = true;

        if (newParent) {
            // DockChangingHidden can delete the bar. The brackets of the docks that still exist
            // are closed before returning.
            DockChangingHidden(newDock);
            if (!self) {
                if (oldOpen && oldDockAlive) oldDockAlive->EndArrange();
                if (newOpen && newDockAlive) newDockAlive->EndArrange();
                return;
            }
            // The controls are laid out for the orientation they had last time, without resizing
            // the bar yet.
            if (fLastOrientationKnown) ArrangeControlsAndSize(fLastOrientation, newDock, false);
        }
        // The real arrangement waits for EndArrangeControls below, which runs it because
        // fArrangeNeeded is set.
        fArrangeNeeded = true;
        BeginArrangeControls();
        controlsOpen = true;

        // With fUseLastDock on, the bar stays in the old dock's dock list as its last dock.
        if (oldDock) {
            if (!fUseLastDock) oldDock->ChangeDockList(false, this);
            oldDock->ChangeVisibleList(this, true);
        }

        Reparent(newParent);
        fDockedTo = newDock;
        CalcNCArea();

        // The bar has left its previous floating parent, so deleting that parent here cannot take
        // the bar with it.
        if (auto* old = qobject_cast<TFloatingWindowParent*>(oldParent); old && old != newParent) {
            if (fFloatingParent == old) fFloatingParent = nullptr;
            delete old;
        }

        // A bar that remembers its last dock records the new dock as last dock, which adds it to
        // that dock's list; other bars are added to the list directly.
        if (newDock) {
            if (fUseLastDock) {
                SetLastDock(newDock);
                newDock->ChangeVisibleList(this, false);
            } else {
                newDock->ChangeDockList(true, this);
            }
        }
        UpdateFloatingList();

        // Each flag is cleared before its call, so that an exception thrown from the call does not
        // make the catch close the same bracket a second time. The brackets close in the reverse
        // order of opening.
        controlsOpen = false;
        EndArrangeControls();
        if (newParent) {
            fLastOrientation = newDock ? newDock->Orientation() : doNone;
            fLastOrientationKnown = true;
        }
        boundsOpen = false;
        --fUpdatingBounds;
        newOpen = false;
        if (newDock) newDock->EndArrange();
        oldOpen = false;
        if (oldDock) oldDock->EndArrange();
    } catch (...) {
        // Close every bracket opened above, so the docks and the bar keep working.
        auto quietly = [](const std::function<void()>& f) {
            try {
                f();
            } catch (...) {
            }
        };
        if (controlsOpen) quietly([&] { EndArrangeControls(); });
        if (boundsOpen) --fUpdatingBounds;
        if (newOpen) quietly([&] { newDock->EndArrange(); });
        if (oldOpen) quietly([&] { oldDock->EndArrange(); });
        dropCreated();
        --fDisableMoved;
        --fHidden;
        quietly([&] { UpdateVisibility(); });
        throw;
    }

    // The handlers run only after the bar is fully in place and may be shown again.
    --fDisableMoved;
    --fHidden;
    UpdateVisibility();
    if (parentWidget()) Moved();
    if (!fDestroying && newParent) {
        if (OnRecreated) OnRecreated(this);
        if (self && OnDockChanged) OnDockChanged(this);
    }
}

// fInternalVisibility makes the setVisible calls made during reparenting, including the last line
// here, bypass the Visible property. The Done guard lowers the count again even when a call
// throws.
void TCustomToolWindow::Reparent(QWidget* newParent) {
    ++fInternalVisibility;
    struct Done {
        int& n;
        ~Done() { --n; }
    } done{fInternalVisibility};
    if (qobject_cast<TDock*>(newParent)) {
        // A floating bar's platform window cannot become a child: drop it first.
        if (isWindow() && windowHandle()) destroy();
        QWidget::setParent(newParent, Qt::Widget);
    } else if (newParent) {
        // A floating bar becomes a frameless tool window that does not take activation when it is
        // shown.
        QWidget::setParent(newParent, Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        QWidget::setParent(nullptr);
    }
    // Qt shows a reparented widget hidden; the Visible property decides again.
    QWidget::setVisible(false);
}

// Joins the floating list at most once, in float order, and goes back to the remembered screen
// position. The fUpdatingBounds guard keeps moveEvent and SetBounds from treating that move as one
// made by the user.
void TCustomToolWindow::UpdateFloatingList() {
    if (Floating()) {
        if (!Contains(gFloatingBars, this)) gFloatingBars.push_back(this);
        ++fUpdatingBounds;
        setGeometry(QRect(fFloatingPos, size()));
        --fUpdatingBounds;
    } else {
        Remove(gFloatingBars, this);
    }
}

// Called when a dock dies: every reference to it is cleared. A bar docked there is not rearranged
// because the dock deletes it next.
void TCustomToolWindow::DockGone(TDock* dock) {
    if (fDefaultDock == dock) fDefaultDock = nullptr;
    if (fLastDock == dock) fLastDock = nullptr;
    if (fDockedTo == dock) {
        // Docked bars are deleted by the dock right after this.
        fDockedTo = nullptr;
    }
    dock->ForgetBar(this);
}

// Called by a dying floating parent, so that the bar does not delete it a second time.
void TCustomToolWindow::FloatingParentGone(TFloatingWindowParent* parent) {
    if (fFloatingParent == parent) fFloatingParent = nullptr;
    Remove(gFloatingBars, this);
}

// ---- layout ----

void TCustomToolWindow::Arrange() {
    // Arranges for the current orientation and resizes the bar to fit.
    ArrangeControlsAndSize(fDockedTo ? fDockedTo->Orientation() : doNone, fDockedTo, true);
}

// The work is deferred and remembered in fArrangeNeeded while arrangement is disabled, while the
// bar dies, has no parent, or is loading. The counter is raised during the work, so that
// arrangement triggered from inside it is deferred too.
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
    // Docked, the bar is at least as thick as its row. With FullSize it also stretches along the
    // dock. For example, in a horizontal dock 400 wide with 4 non-client pixels on the dock and 6
    // on the bar, the client becomes 390 wide.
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
    // Only a real change of size goes through SetBounds, and it counts as internal.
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

// Row sizes are rebuilt first, so that the row size asked for is current.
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

// Unbalanced ends are ignored; the end that brings the count to 0 runs a pending Arrange.
void TCustomToolWindow::EndArrangeControls() {
    if (fArrangeControlsDisable <= 0) return;
    if (--fArrangeControlsDisable == 0 && fArrangeNeeded) Arrange();
}

// Floating bars only. With the flag set, a bar is moved only when it lies wholly off its work
// area.
void TCustomToolWindow::MoveOnScreen(bool onlyIfFullyOffscreen) {
    if (!Floating()) return;
    const QRect r = geometry();
    const QRect moved = MoveRectOnScreen(r, WorkAreaOfRect(r), onlyIfFullyOffscreen);
    if (moved != r) SetBounds(moved);
}

// Bounds set while the form was built are relative to the form. They are turned into screen
// coordinates before the bar is moved on screen.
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

// ---- frame ----

TDragHandleInfo TCustomToolWindow::DragHandle() const {
    return DragHandleInfo(fCloseButtonWhenDocked, fDragHandleStyle);
}

// Sizes the docked frame as if dragging were allowed; CalcNCArea asks the dock itself.
TInsets TCustomToolWindow::DockedNCAreaSize(bool vertical) const {
    return DockedNCInsets(vertical, true, DragHandle());
}

TInsets TCustomToolWindow::FloatingNCAreaSize() const {
    return FloatingNCInsets(FloatingFrameSize(), SmallCaptionHeight(), fShowCaption);
}

QSize TCustomToolWindow::AddDockedNCSize(QSize clientSize, bool vertical) const {
    const TInsets in = DockedNCAreaSize(vertical);
    return {clientSize.width() + in.Width(), clientSize.height() + in.Height()};
}

QSize TCustomToolWindow::AddFloatingNCSize(QSize clientSize) const {
    const TInsets in = FloatingNCAreaSize();
    return {clientSize.width() + in.Width(), clientSize.height() + in.Height()};
}

// A bar that is neither docked nor floating gets default insets. The repaint always happens, but
// margins and layout change only when the insets differ.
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

// Repaints only the frame ring outside the contents rectangle.
void TCustomToolWindow::RequestDockedNCPaint() {
    if (!fDockedTo || !isVisible()) return;
    update(QRegion(rect()).subtracted(QRegion(contentsRect())));
}

// The parts add up in fPendingParts until paintEvent draws only those parts. For example, a
// close-button press followed by a title change repaints just the caption and the button.
void TCustomToolWindow::RequestFloatingNCPaint(std::uint8_t parts) {
    if (!Floating() || !isVisible() || parts == 0) return;
    // Requests collapse: the parts add up until the paint, which draws only those.
    fPendingParts |= parts;
    const TFloatingFrame f = FloatingFrame();
    QRegion region;
    for (TFrameParts part : {fpFrame, fpCaption, fpCloseButton})
        if (parts & part) region += FloatingPartRect(f, part);
    update(region.subtracted(QRegion(contentsRect())));
}

TFrameMetrics TCustomToolWindow::FrameMetrics() const {
    return {FloatingFrameSize(), SmallCaptionHeight()};
}

// The dock's background is drawn on the bar only when the dock has one and shows it on toolbars. A
// bar without a dock counts as draggable.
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

// A bar outside any dock or floating parent is all client area.
THitTest TCustomToolWindow::HitTest(QPoint p) const {
    if (fDockedTo) return DockedHitTest(p, DockedFrame());
    if (Floating()) return FloatingHitTest(p, FloatingFrame());
    return htClient;
}

namespace {

// Background fills are drawn from the dock with the bar's tile origin, so the tiles line up across
// bars. With no dock, background fills are painted in their colour instead.
void PaintFills(QPainter& painter, const TFillList& fills, const QWidget* w, TDock* dock,
                const QWidget* tileFor) {
    for (const TFill& f : fills) {
        if (f.Kind == fkBackground && dock)
            dock->PaintBackground(painter, f.Rect, dock->TileOriginFor(tileFor));
        else
            painter.fillRect(f.Rect, Resolve(f.Color, w));
    }
}

// The caption font is a fixed 11-pixel sans-serif face, used both to measure and to draw the
// title.
QFont CaptionFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// FloatingFramePlan measures the title through the lambda, using the same font that draws it. The
// text is clipped to its rectangle.
void TCustomToolWindow::PaintNonClient(QPainter& painter, std::uint8_t parts) {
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
        painter.setClipRect(plan.TextRect, Qt::IntersectClip);
        painter.drawText(plan.TextRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         plan.Text);
        painter.restore();
    }
}

// The client area shows the dock's background on the same terms as the frame, and fColor
// otherwise.
void TCustomToolWindow::PaintClientBackground(QPainter& painter) {
    const QRect client = contentsRect();
    if (fDockedTo && fDockedTo->HasBackground() && fDockedTo->BackgroundOnToolbars())
        fDockedTo->PaintBackground(painter, client, fDockedTo->TileOriginFor(this));
    else
        painter.fillRect(client, Resolve(fColor, this));
}

// ---- visibility ----

QWidget* TCustomToolWindow::ToolWindowParentForm() const {
    // A floating bar's form is its floating parent's ParentForm. A docked bar's form is the
    // top-level window of its dock.
    QWidget* p = parentWidget();
    if (!p) return nullptr;
    if (auto* fp = qobject_cast<TFloatingWindowParent*>(p)) return fp->ParentForm();
    return p->window();
}

// The message pattern gets the bar's object name in place of its "%s".
QWidget* TCustomToolWindow::RequireParentForm() const {
    QWidget* form = ToolWindowParentForm();
    if (!form) {
        const std::string pattern = SParentRequired;
        const std::string name = objectName().toLocal8Bit().toStdString();
        const auto at = pattern.find("%s");
        throw EInvalidOperation(pattern.substr(0, at) + name + pattern.substr(at + 2));
    }
    return form;
}

// Hidden when Visible is off, during SetParent (fHidden), or without a parent. A floating bar in
// fmOnTopOfParentForm mode also hides with its form, including when the form is minimised. With
// HideWhenInactive on, it hides while the application has no active window.
bool TCustomToolWindow::ShouldBeVisible() const {
    if (!fVisible || fHidden > 0 || !parentWidget()) return false;
    if (!Floating()) return true;
    if (fFloatingMode == fmOnTopOfParentForm) {
        const QWidget* form = ToolWindowParentForm();
        if (!form || !form->isVisible() || form->isMinimized()) return false;
    }
    if (fHideWhenInactive && !AppHasActiveWindow()) return false;
    return true;
}

void TCustomToolWindow::UpdateVisibility() {
    // A floating bar that stays shown while the application is inactive draws its caption as
    // inactive.
    const bool inactive = Floating() && !fHideWhenInactive && !AppHasActiveWindow();
    if (inactive != fInactiveCaption) {
        fInactiveCaption = inactive;
        RequestFloatingNCPaint(fpCaption);
    }
    // Acts only when the wanted state differs from Qt's current one.
    if (ShouldBeVisible() != !isHidden()) ShowingChanged();
}

// Shows or hides directly, bypassing the Visible property.
void TCustomToolWindow::ApplyShown(bool shown) {
    ++fInternalVisibility;
    QWidget::setVisible(shown);
    --fInternalVisibility;
}

namespace {

// A control that takes typed text when clicked.
bool TakesTyping(const QWidget* w) {
    // Enabled, accepts input methods, and takes focus on a click.
    return w->isEnabled() && w->testAttribute(Qt::WA_InputMethodEnabled) &&
           (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
}

// The first visible, enabled top-level widget that is not a bar and not stay-on-top. Failing that,
// the first stay-on-top one; null when there is none.
QWidget* FindActivationCandidate(const QWidget* except) {
    QWidget* topmost = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || !w->isEnabled()) continue;
        if (qobject_cast<TCustomToolWindow*>(w)) continue;
        const bool onTop =
            w->windowHandle() && (w->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
        if (!onTop) return w;
        if (!topmost) topmost = w;
    }
    return topmost;
}

} // namespace

// The native window is created before its transient parent and flags are set: fmOnTopOfAllForms
// has no transient parent, and the other modes use the form's window.
void TCustomToolWindow::ShowingChanged() {
    const bool v = ShouldBeVisible();
    if (!v) fMapping = false;
    if (Floating()) {
        if (v) {
            create();
            if (QWindow* win = windowHandle()) {
                QWidget* form = ToolWindowParentForm();
                if (fFloatingMode == fmOnTopOfAllForms)
                    win->setTransientParent(nullptr);
                else if (form && form->windowHandle())
                    win->setTransientParent(form->windowHandle());
            }
            // A window manager minimises the bar with its form, and the bar keeps that state
            // while hidden; shown with it, the bar would be mapped minimised and take the form
            // down with it again.
            if (windowState() & Qt::WindowMinimized)
                setWindowState(windowState() & ~Qt::WindowMinimized);
            if (QWindow* win = windowHandle(); win && (win->windowStates() & Qt::WindowMinimized))
                win->setWindowStates(win->windowStates() & ~Qt::WindowMinimized);
            // A click leaves the bar inactive; presses reach its window before its controls
            // (WindowPressed). The first exposure ends the mapping (WindowExposed).
            if (QWindow* win = windowHandle()) {
                // The position stays unrecorded until the first exposure (see WindowExposed).
                // While the bar is not active, any typing claim is dropped and its window refuses
                // focus.
                fMapping = !win->isExposed();
                win->installEventFilter(this);
                if (QApplication::activeWindow() != this) {
                    fTypingField = nullptr;
                    AcceptFocus(false);
                }
            }
            UpdateTopmost();
        }
        // The floating parent is told whether its bar should show.
        fFloatingParent->SetShouldShow(v);
    }
    // A bar hidden because another program took the keyboard hands nothing on: that would
    // take the keyboard back from it.
    const bool wasActive = !v && isActiveWindow() && isWindow() && AppHasActiveWindow();
    // wasActive is read before hiding, because isActiveWindow becomes false once the bar is
    // hidden.
    ApplyShown(v);
    if (Floating() && v) {
        // The transient hint is set again once the window exists on the platform.
        if (QWindow* win = windowHandle(); win && fFloatingMode == fmOnTopOfAllForms)
            win->setTransientParent(nullptr);
    }
    if (wasActive)
        if (QWidget* c = FindActivationCandidate(this)) c->activateWindow();
}

// Losing activation: the field that had the typing is kept as a claim, and the bar refuses focus
// again.
void TCustomToolWindow::ActivationChanged() {
    if (QApplication::activeWindow() != this) {
        // A modal window (a box the typing in the field opened), another program or a minimise
        // takes the keyboard from the field for a while; the window manager then gives it to
        // the form, which does not know the field. As with the bar docked, only a click or a
        // key in the form moves the typing there (a press on its title bar does not).
        if (fTypingField) KeepTypingClaim(fTypingField);
        fTypingField = nullptr;
        AcceptFocus(false);
        return;
    }
    // Typing belongs to the form, but for a text field of the bar that the user pressed.
    if (fTypingField) return;
    // Activation with no pressed field: the typing goes back to a claimed field when no modal
    // window is open. Otherwise it is handed to the form, or, when the bar is hidden, to another
    // window.
    if (fLeftTypingField && !QApplication::activeModalWidget()) {
        ReturnTyping();
        return;
    }
    if (QWidget* to = isVisible() ? ToolWindowParentForm() : FindActivationCandidate(this))
        to->activateWindow();
}

// Walks up from the control under the press; the first control that takes typing receives the
// keyboard.
void TCustomToolWindow::WindowPressed(QPoint at) {
    // The window manager leaves a clicked bar inactive: a text field pressed asks for the
    // keyboard itself, and Qt gives it the focus.
    for (QWidget* w = childAt(at); w && w != this; w = w->parentWidget()) {
        if (!TakesTyping(w)) continue;
        fTypingField = w;
        AcceptFocus(true);
        if (QApplication::activeWindow() != this) activateWindow();
        return;
    }
}

// Watches the form and its native window, so that eventFilter can see the form's clicks, keys and
// activation.
void TCustomToolWindow::KeepTypingClaim(QWidget* field) {
    DropTypingClaim();
    QWidget* form = ToolWindowParentForm();
    if (!form) return;
    fLeftTypingField = field;
    form->installEventFilter(this);
    fFormWindow = form->windowHandle();
    if (fFormWindow) fFormWindow->installEventFilter(this);
}

// Removes both filters; the form's window pointer goes too.
void TCustomToolWindow::DropTypingClaim() {
    fLeftTypingField = nullptr;
    if (QWidget* form = ToolWindowParentForm()) form->removeEventFilter(this);
    if (fFormWindow) fFormWindow->removeEventFilter(this);
    fFormWindow = nullptr;
}

// Queued, so that a click that came with the activation can drop the claim first.
void TCustomToolWindow::QueueReturnTyping() {
    // After the events that came with the activation: a click in the form drops the claim.
    QPointer<TCustomToolWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            GuardHandler([&] {
                if (self && self->fLeftTypingField && !QApplication::activeModalWidget())
                    self->ReturnTyping();
            });
        },
        Qt::QueuedConnection);
}

// The claim is dropped first in every case. The field gets the typing back only while the bar
// floats, is visible, still contains the field, and the field is visible and still takes typing.
void TCustomToolWindow::ReturnTyping() {
    QWidget* field = fLeftTypingField;
    DropTypingClaim();
    if (!field || !Floating() || !isVisible() || !isAncestorOf(field) || !field->isVisible() ||
        !TakesTyping(field))
        return;
    fTypingField = field;
    AcceptFocus(true);
    field->setFocus(Qt::ActiveWindowFocusReason);
    if (QApplication::activeWindow() != this) activateWindow();
}

void TCustomToolWindow::LeaveTypingToForm() {
    fTypingField = nullptr;
    DropTypingClaim();
}

// Changes the native flag only when it differs from the wanted state, and only for a floating
// bar's existing window.
void TCustomToolWindow::AcceptFocus(bool accept) {
    QWindow* win = windowHandle();
    if (!win || !Floating()) return;
    if (bool(win->flags() & Qt::WindowDoesNotAcceptFocus) != accept) return;
    win->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

// In fmOnTopOfAllForms mode a bar stays on top while it is enabled. In the other modes it copies
// the form's stay-on-top flag. The flag is toggled only when it has to change.
void TCustomToolWindow::UpdateTopmost() {
    if (!Floating()) return;
    QWindow* win = windowHandle();
    if (!win) return;
    bool wanted;
    if (fFloatingMode == fmOnTopOfAllForms) {
        wanted = isEnabled();
    } else {
        const QWidget* form = ToolWindowParentForm();
        wanted = form && form->windowHandle() &&
                 (form->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    }
    const Qt::WindowFlags flags = win->flags();
    if (wanted != bool(flags & Qt::WindowStaysOnTopHint))
        win->setFlags(flags ^ Qt::WindowStaysOnTopHint);
    fTopmost = wanted;
}

// OnMove stays quiet during loading and inside SetParent.
void TCustomToolWindow::Moved() {
    if (!IsLoading(this) && fDisableMoved == 0) DoMoved();
}

// ---- event handlers ----

void TCustomToolWindow::paintEvent(QPaintEvent* e) {
    GuardHandler([&] {
        // Only requested parts when nothing else needs painting.
        std::uint8_t parts = fpAll;
        if (fPendingParts && Floating()) {
            const TFloatingFrame f = FloatingFrame();
            QRegion requested;
            for (TFrameParts part : {fpFrame, fpCaption, fpCloseButton})
                if (fPendingParts & part) requested += FloatingPartRect(f, part);
            if (e->region().subtracted(requested).isEmpty()) parts = fPendingParts;
        }
        fPendingParts = 0;
        QPainter p(this);
        PaintNonClient(p, parts);
        if (e->region().intersects(contentsRect())) PaintClientBackground(p);
    });
}

void TCustomToolWindow::moveEvent(QMoveEvent*) {
    GuardHandler([&] {
        fMoved = true;
        if (fDockedTo && fDockedTo->HasBackground()) {
            RequestDockedNCPaint();
            update();
        }
        // Positions reported while the window is being mapped, or caused internally, are not
        // remembered as the floating position.
        if (Floating() && fUpdatingBounds == 0 && !fMapping && !IsLoading(this)) {
            fFloatingPos = pos();
            fFloatingPosKnown = true;
        }
        Moved();
    });
}

void TCustomToolWindow::resizeEvent(QResizeEvent*) {
    GuardHandler([&] {
        // The dock rearranges after a size change made from outside; its own arrangement runs
        // under fUpdatingBounds.
        if (fDockedTo && fUpdatingBounds == 0) fDockedTo->ArrangeBars(false);
        if (OnResize && !IsLoading(this)) OnResize(this);
    });
}

// The base changeEvent runs after the guarded handling.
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

// Runs once per mapping: the first exposure clears fMapping and moves the bar back to fFloatingPos
// when Qt's position differs from it.
void TCustomToolWindow::WindowExposed() {
    // While a window manager maps a bar, Qt may take the frame it reparents the bar into for the
    // bar's place (the screen's corner) and learn no better: the bar is placed again where it
    // was put, so Qt's idea of it, and what moves, sizes and docks it from there, is right.
    if (!fMapping || !windowHandle()->isExposed()) return;
    fMapping = false;
    if (!Floating() || pos() == fFloatingPos) return;
    ++fUpdatingBounds;
    setGeometry(QRect(fFloatingPos, size()));
    --fUpdatingBounds;
}

// Serves the bar's own window (exposure, presses) and, while a typing claim exists, the form and
// its window. The event is always passed on to QWidget.
bool TCustomToolWindow::eventFilter(QObject* object, QEvent* e) {
    if (e->type() == QEvent::Expose && object == windowHandle())
        GuardHandler([&] { WindowExposed(); });
    // A click or a key in the form: the typing stays there.
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::KeyPress) &&
        fLeftTypingField && fFormWindow && object == fFormWindow.data())
        DropTypingClaim();
    // The form active again (a modal window gone, back from another program or a minimise):
    // once that is through, the field that had the typing takes it back.
    if (e->type() == QEvent::WindowActivate && fLeftTypingField && object == ToolWindowParentForm())
        QueueReturnTyping();
    if ((e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonDblClick) &&
        object == windowHandle() && Floating())
        GuardHandler([&] { WindowPressed(static_cast<QMouseEvent*>(e)->position().toPoint()); });
    return QWidget::eventFilter(object, e);
}

// fClosing stops a form close that closes the bar again from re-entering this handler.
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

// A plain Escape on a floating bar sends the keyboard to its form.
void TCustomToolWindow::keyPressEvent(QKeyEvent* e) {
    if (Floating() && fFloatingParent && fFloatingParent->DialogKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

// Coordinates are relative to the client area. For example, with contents starting at (4,14), a
// press at (10,20) is reported as (6,6).
void TCustomToolWindow::FireMouse(const TToolWindowMouseEvent& event, QMouseEvent* e) {
    if (!event) return;
    const QPoint p = e->position().toPoint() - contentsRect().topLeft();
    event(this, e->button(), e->modifiers(), p.x(), p.y());
}

// A press on a floating bar raises it and, in fmOnTopOfParentForm mode with ActivateParent on,
// activates the form. Left presses then size a floating bar, track the close button, or start a
// move. Moves start only on client area not covered by an opaque visible child, and only when the
// dock allows dragging.
void TCustomToolWindow::mousePressEvent(QMouseEvent* e) {
    e->accept();
    QPointer<TCustomToolWindow> self(this);
    GuardHandler([&] {
        if (Floating()) {
            raise();
            QWidget* form = ToolWindowParentForm();
            if (fFloatingMode == fmOnTopOfParentForm && fActivateParent && form &&
                QApplication::activeWindow() != this)
                form->activateWindow();
        }
        const QPoint at = e->position().toPoint();
        const THitTest hit = HitTest(at);
        if (hit == htClient) {
            FireMouse(OnMouseDown, e);
            // An OnMouseDown handler can delete the bar.
            if (!self) return;
        }
        if (e->button() != Qt::LeftButton || ToolWindowTracking()) return;
        const QPoint global = e->globalPosition().toPoint();
        if (IsSizingHit(hit)) {
            if (Floating()) BeginSizing(SizingHandleOf(hit), at, global);
            return;
        }
        if (hit == htClose) {
            TrackCloseButton();
            return;
        }
        if (hit != htClient) return;
        if (QWidget* child = childAt(at); child && child->isVisible() && !ChildIsTransparent(child))
            return;
        if (fDockedTo && !fDockedTo->AllowDrag()) return;
        BeginMoving(at, global, e->modifiers());
    });
}

// Applies the same client, child and drag tests as a press, then runs DoubleClicked on the next
// turn of the event loop.
void TCustomToolWindow::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    QPointer<TCustomToolWindow> self(this);
    GuardHandler([&] {
        const QPoint at = e->position().toPoint();
        if (HitTest(at) != htClient) return;
        FireMouse(OnMouseDown, e);
        if (!self || e->button() != Qt::LeftButton) return;
        if (QWidget* child = childAt(at); child && child->isVisible() && !ChildIsTransparent(child))
            return;
        if (fDockedTo && !fDockedTo->AllowDrag()) return;
        // The first click's drop is the double click's to decide.
        fDropTimer.stop();
        // Reparenting the bar inside its own event is left to the next turn of the loop.
        QMetaObject::invokeMethod(
            this,
            [self] {
                GuardHandler([&] {
                    if (self) self->DoubleClicked();
                });
            },
            Qt::QueuedConnection);
    });
}

// A docked bar floats only with dmCanFloat, and is moved on screen when it ended up wholly off it.
// A floating bar returns to its last dock, or to its default dock after its row and position are
// reset. With neither dock, nothing happens.
void TCustomToolWindow::DoubleClicked() {
    if (fDockedTo) {
        if (fDockMode != dmCanFloat) return;
        QPointer<TCustomToolWindow> self(this);
        SetParent(RequireParentForm());
        if (self) MoveOnScreen(true);
    } else if (Floating()) {
        if (fLastDock) {
            SetDockedTo(fLastDock);
        } else if (fDefaultDock) {
            fDockRow = 0;
            fDockPos = -8;
            SetDockedTo(fDefaultDock);
        }
    }
}

// Without a button held, the cursor shows horizontal or vertical sizing over the edges; elsewhere
// the cursor is unset.
void TCustomToolWindow::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    GuardHandler([&] {
        const THitTest hit = HitTest(e->position().toPoint());
        if (e->buttons() == Qt::NoButton) {
            if (hit == htLeft || hit == htRight)
                setCursor(Qt::SizeHorCursor);
            else if (hit == htTop || hit == htBottom)
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
        if (hit == htClient) FireMouse(OnMouseMove, e);
    });
}

void TCustomToolWindow::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    GuardHandler([&] {
        if (HitTest(e->position().toPoint()) == htClient) FireMouse(OnMouseUp, e);
    });
}

// With no popup menu set, the event goes to QWidget's default handling.
void TCustomToolWindow::contextMenuEvent(QContextMenuEvent* e) {
    if (fPopupMenu) {
        fPopupMenu->popup(e->globalPos());
        e->accept();
    } else {
        QWidget::contextMenuEvent(e);
    }
}

// A docked bar repaints its frame; a floating bar repaints only the close button.
void TCustomToolWindow::SetClosePressed(bool pressed) {
    if (pressed == fClosePressed) return;
    fClosePressed = pressed;
    if (fDockedTo)
        RequestDockedNCPaint();
    else
        RequestFloatingNCPaint(fpCloseButton);
}

// ---- hooks ----

void ToolWindowHookCallback(THookCode code, const THookPayload& payload) {
    // Bars may float, dock or die from inside UpdateVisibility's handlers: walk a copy.
    std::vector<QPointer<TCustomToolWindow>> bars(gFloatingBars.begin(), gFloatingBars.end());
    // Application activation changes can change every floating bar's visibility and inactive
    // caption.
    switch (code) {
    case hcActivateAppSent:
        for (auto& bar : bars)
            if (bar) bar->UpdateVisibility();
        break;
    case hcWindowPosChangedSent: {
        // Only show, hide and state changes count. Each bar in fmOnTopOfParentForm mode whose form
        // is that window, or lies inside it, is updated.
        if (!(payload.PosFlags & (wpShown | wpHidden | wpStateChanged))) break;
        auto* h = qobject_cast<QWidget*>(payload.Window);
        if (!h) break;
        for (auto& bar : bars) {
            if (!bar || bar->FloatingMode() != fmOnTopOfParentForm) continue;
            const QWidget* form = bar->ToolWindowParentForm();
            if (form && (form == h || h->isAncestorOf(form))) bar->UpdateVisibility();
        }
        break;
    }
    // Each bar whose transient parent is the surface being destroyed is pointed at the top-level
    // window of its parent instead. When that is the same surface or has no window, the bar gets
    // no transient parent.
    case hcBeforeDestroy:
        for (auto& bar : bars) {
            if (!bar || !bar->windowHandle()) continue;
            QWindow* win = bar->windowHandle();
            if (static_cast<QObject*>(win->transientParent()) != payload.Surface) continue;
            QWindow* owner = nullptr;
            if (QWidget* p = bar->parentWidget())
                if (QWidget* top = p->window();
                    top && top->windowHandle() &&
                    static_cast<QObject*>(top->windowHandle()) != payload.Surface)
                    owner = top->windowHandle();
            win->setTransientParent(owner);
        }
        break;
    case hcMouseMovePosted:
        break;
    }
}

// ============================ TFloatingWindowParent ============================

TFloatingWindowParent::TFloatingWindowParent(QWidget* form) : QWidget(form), fParentForm(form) {
    // The name carries the object's address as hex digits, zero-padded to pointer width: 16 digits
    // on a 64-bit build.
    setObjectName(
        QStringLiteral("DockFloatingParent_%1")
            .arg(reinterpret_cast<quintptr>(this), int(sizeof(void*) * 2), 16, QLatin1Char('0')));
    // An empty, hidden widget that is transparent to the mouse: it only holds floating bars. As a
    // child of the form, it is deleted with the form.
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget::setVisible(false);
}

// Only direct children are told, since those are the bars that float here.
TFloatingWindowParent::~TFloatingWindowParent() {
    // Its bars die with it (they are its children) and must not free it again.
    for (TCustomToolWindow* bar : findChildren<TCustomToolWindow*>(Qt::FindDirectChildrenOnly))
        bar->FloatingParentGone(this);
}

// Only Escape without Shift, Control or Alt counts. It activates the form and gives it focus;
// without a form, the key is not handled here.
bool TFloatingWindowParent::DialogKey(int key, Qt::KeyboardModifiers modifiers) {
    if (key != Qt::Key_Escape ||
        (modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (!fParentForm) return false;
    fParentForm->activateWindow();
    fParentForm->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace fprn::toolbars

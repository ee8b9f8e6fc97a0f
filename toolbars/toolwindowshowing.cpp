// When a tool window's window shows: its dock, form and the application decide; a floating
// bar's window is made, kept on top and placed again once mapped.
#include "toolwindow.h"

#include "dockconsts.h"
#include "dockinternal.h"

#include <QApplication>
#include <QWindow>

namespace fprn::toolbars {

QWidget* TCustomToolWindow::ToolWindowParentForm() const {
    QWidget* p = parentWidget();
    if (!p) return nullptr;
    if (auto* fp = qobject_cast<TFloatingWindowParent*>(p)) return fp->ParentForm();
    return p->window();
}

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
    const bool inactive = Floating() && !fHideWhenInactive && !AppHasActiveWindow();
    if (inactive != fInactiveCaption) {
        fInactiveCaption = inactive;
        RequestFloatingNCPaint(fpCaption);
    }
    if (ShouldBeVisible() != !isHidden()) ShowingChanged();
}

void TCustomToolWindow::ApplyShown(bool shown) {
    ++fInternalVisibility;
    QWidget::setVisible(shown);
    --fInternalVisibility;
}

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
                fMapping = !win->isExposed();
                win->installEventFilter(this);
                if (QApplication::activeWindow() != this) {
                    fTypingField = nullptr;
                    AcceptFocus(false);
                }
            }
            UpdateTopmost();
        }
        fFloatingParent->SetShouldShow(v);
    }
    // A bar hidden because another program took the keyboard hands nothing on: that would
    // take the keyboard back from it.
    const bool wasActive = !v && isActiveWindow() && isWindow() && AppHasActiveWindow();
    ApplyShown(v);
    if (Floating() && v) {
        // The transient hint is set again once the window exists on the platform.
        if (QWindow* win = windowHandle(); win && fFloatingMode == fmOnTopOfAllForms)
            win->setTransientParent(nullptr);
    }
    if (wasActive)
        if (QWidget* c = FindActivationCandidate(this)) c->activateWindow();
}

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

// ---- hooks ----

void ToolWindowHookCallback(THookCode code, const THookPayload& payload) {
    // Bars may float, dock or die from inside UpdateVisibility's handlers: walk a copy.
    std::vector<QPointer<TCustomToolWindow>> bars(gFloatingBars.begin(), gFloatingBars.end());
    switch (code) {
    case hcActivateAppSent:
        for (auto& bar : bars)
            if (bar) bar->UpdateVisibility();
        break;
    case hcWindowPosChangedSent: {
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

} // namespace fprn::toolbars

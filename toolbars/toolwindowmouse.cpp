// The mouse on a tool window: presses that start a move, a size or the close button, the
// double click that docks or floats it, the sizing cursors and the client area's mouse events.
#include "toolwindow.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

namespace fprn::toolbars {

// Skips when no handler is set, and reports the point relative to the contents rectangle: a press
// at (10,30) with contents starting at (4,20) reaches the handler as (6,10).
void TCustomToolWindow::FireMouse(const TToolWindowMouseEvent& event, QMouseEvent* e) {
    if (!event) return;
    const QPoint p = e->position().toPoint() - contentsRect().topLeft();
    event(this, e->button(), e->modifiers(), p.x(), p.y());
}

void TCustomToolWindow::mousePressEvent(QMouseEvent* e) {
    e->accept();
    // The OnMouseDown handler may destroy the window, so this guard is checked before any member
    // is touched again.
    QPointer<TCustomToolWindow> self(this);
    GuardHandler([&] {
        if (Floating()) {
            raise();
            QWidget* form = ToolWindowParentForm();
            // Only a bar floating over its parent form, with parent activation enabled, brings
            // that form forward, and not while the bar itself is the active window.
            if (fFloatingMode == fmOnTopOfParentForm && fActivateParent && form &&
                QApplication::activeWindow() != this)
                form->activateWindow();
        }
        const QPoint at = e->position().toPoint();
        const THitTest hit = HitTest(at);
        if (hit == htClient) {
            FireMouse(OnMouseDown, e);
            if (!self) return;
        }
        // Only a left press starts a size, close or move, and never while a tracking loop is
        // already running.
        if (e->button() != Qt::LeftButton || ToolWindowTracking()) return;
        const QPoint global = e->globalPosition().toPoint();
        if (IsSizingHit(hit)) {
            // A press on a sizing edge of a docked bar is consumed without starting anything.
            if (Floating()) BeginSizing(SizingHandleOf(hit), at, global);
            return;
        }
        if (hit == htClose) {
            TrackCloseButton();
            return;
        }
        if (hit != htClient) return;
        // A visible child that is not transparent keeps the press for itself, so moving starts
        // only from the bar's own surface or transparent children.
        if (QWidget* child = childAt(at); child && child->isVisible() && !ChildIsTransparent(child))
            return;
        // The dock can forbid dragging its bars.
        if (fDockedTo && !fDockedTo->AllowDrag()) return;
        BeginMoving(at, global, e->modifiers());
    });
}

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
                // The queued call runs after this handler has returned, so it is guarded
                // separately and checks that the bar still exists.
                GuardHandler([&] {
                    if (self) self->DoubleClicked();
                });
            },
            Qt::QueuedConnection);
    });
}

void TCustomToolWindow::DoubleClicked() {
    // A docked bar floats only in dmCanFloat mode; after reparenting to its form it is moved on
    // screen, but only if it survived.
    if (fDockedTo) {
        if (fDockMode != dmCanFloat) return;
        QPointer<TCustomToolWindow> self(this);
        SetParent(RequireParentForm());
        if (self) MoveOnScreen(true);
    } else if (Floating()) {
        if (fLastDock) {
            SetDockedTo(fLastDock);
        } else if (fDefaultDock) {
            // Without a previous dock, the bar goes to the default dock at row 0 and position -8.
            fDockRow = 0;
            fDockPos = -8;
            SetDockedTo(fDefaultDock);
        }
    }
}

void TCustomToolWindow::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    GuardHandler([&] {
        const THitTest hit = HitTest(e->position().toPoint());
        // The cursor follows the edge only while no button is held, so a drag keeps its cursor.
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

void TCustomToolWindow::contextMenuEvent(QContextMenuEvent* e) {
    // The bar's own menu replaces default handling; without one the event goes to QWidget.
    if (fPopupMenu) {
        fPopupMenu->popup(e->globalPos());
        e->accept();
    } else {
        QWidget::contextMenuEvent(e);
    }
}

} // namespace fprn::toolbars

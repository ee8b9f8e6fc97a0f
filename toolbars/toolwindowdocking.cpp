// Moving a tool window between docks and forms: reparenting with the docks' brackets, the
// floating list, and what a dying dock or floating parent leaves behind.
#include "toolwindow.h"

#include "dockinternal.h"

#include <functional>

namespace fprn::toolbars {

namespace {

bool IsForm(const QWidget* w) {
    return w && w->isWindow() && !qobject_cast<const TCustomToolWindow*>(w);
}

} // namespace

void TCustomToolWindow::SetParent(QWidget* newParent) {
    TDock* newDock = qobject_cast<TDock*>(newParent);
    if (newParent && !newDock && !IsForm(newParent))
        throw EInvalidOperation(STBToolwinParentNotAllowed);

    // A form: float over it, through its own hidden parent.
    TFloatingWindowParent* const previousFloatingParent = fFloatingParent;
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

    if (newParent == parentWidget()) {
        fDockedTo = newDock;
        UpdateFloatingList();
        return;
    }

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

    ++fHidden;
    ++fDisableMoved;
    TDock* const oldDock = qobject_cast<TDock*>(parentWidget());
    QPointer<TDock> oldDockAlive(oldDock);
    QWidget* const oldParent = parentWidget();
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
        ++fUpdatingBounds;
        boundsOpen = true;

        if (newParent) {
            DockChangingHidden(newDock);
            if (!self) {
                if (oldOpen && oldDockAlive) oldDockAlive->EndArrange();
                if (newOpen && newDockAlive) newDockAlive->EndArrange();
                return;
            }
            if (fLastOrientationKnown) ArrangeControlsAndSize(fLastOrientation, newDock, false);
        }
        fArrangeNeeded = true;
        BeginArrangeControls();
        controlsOpen = true;

        if (oldDock) {
            if (!fUseLastDock) oldDock->ChangeDockList(false, this);
            oldDock->ChangeVisibleList(this, true);
        }

        Reparent(newParent);
        fDockedTo = newDock;
        CalcNCArea();

        if (auto* old = qobject_cast<TFloatingWindowParent*>(oldParent); old && old != newParent) {
            if (fFloatingParent == old) fFloatingParent = nullptr;
            delete old;
        }

        if (newDock) {
            if (fUseLastDock) {
                SetLastDock(newDock);
                newDock->ChangeVisibleList(this, false);
            } else {
                newDock->ChangeDockList(true, this);
            }
        }
        UpdateFloatingList();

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

    --fDisableMoved;
    --fHidden;
    UpdateVisibility();
    if (parentWidget()) Moved();
    if (!fDestroying && newParent) {
        if (OnRecreated) OnRecreated(this);
        if (self && OnDockChanged) OnDockChanged(this);
    }
}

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
        QWidget::setParent(newParent, Qt::Tool | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_ShowWithoutActivating);
    } else {
        QWidget::setParent(nullptr);
    }
    // Qt shows a reparented widget hidden; the Visible property decides again.
    QWidget::setVisible(false);
}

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

void TCustomToolWindow::DockGone(TDock* dock) {
    if (fDefaultDock == dock) fDefaultDock = nullptr;
    if (fLastDock == dock) fLastDock = nullptr;
    if (fDockedTo == dock) {
        // Docked bars are deleted by the dock right after this.
        fDockedTo = nullptr;
    }
    dock->ForgetBar(this);
}

void TCustomToolWindow::FloatingParentGone(TFloatingWindowParent* parent) {
    if (fFloatingParent == parent) fFloatingParent = nullptr;
    Remove(gFloatingBars, this);
}

} // namespace fprn::toolbars

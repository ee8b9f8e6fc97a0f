// The keyboard and the activation of a floating tool window: a text field pressed takes the
// typing and gives it back when its form is active again; otherwise the form keeps it.
#include "toolwindow.h"

#include "dockinternal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

namespace fprn::toolbars {

namespace {

// A control that takes typed text when clicked.
bool TakesTyping(const QWidget* w) {
    return w->isEnabled() && w->testAttribute(Qt::WA_InputMethodEnabled) &&
           (w->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus;
}

} // namespace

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
    if (fLeftTypingField && !QApplication::activeModalWidget()) {
        ReturnTyping();
        return;
    }
    if (QWidget* to = isVisible() ? ToolWindowParentForm() : FindActivationCandidate(this))
        to->activateWindow();
}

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

void TCustomToolWindow::KeepTypingClaim(QWidget* field) {
    DropTypingClaim();
    QWidget* form = ToolWindowParentForm();
    if (!form) return;
    fLeftTypingField = field;
    form->installEventFilter(this);
    fFormWindow = form->windowHandle();
    if (fFormWindow) fFormWindow->installEventFilter(this);
}

void TCustomToolWindow::DropTypingClaim() {
    fLeftTypingField = nullptr;
    if (QWidget* form = ToolWindowParentForm()) form->removeEventFilter(this);
    if (fFormWindow) fFormWindow->removeEventFilter(this);
    fFormWindow = nullptr;
}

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

void TCustomToolWindow::AcceptFocus(bool accept) {
    QWindow* win = windowHandle();
    if (!win || !Floating()) return;
    if (bool(win->flags() & Qt::WindowDoesNotAcceptFocus) != accept) return;
    win->setFlag(Qt::WindowDoesNotAcceptFocus, !accept);
}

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

void TCustomToolWindow::keyPressEvent(QKeyEvent* e) {
    if (Floating() && fFloatingParent && fFloatingParent->DialogKey(e->key(), e->modifiers())) {
        e->accept();
        return;
    }
    QWidget::keyPressEvent(e);
}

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

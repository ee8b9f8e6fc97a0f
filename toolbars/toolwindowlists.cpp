// The lists of live and floating tool windows, the form loading bracket and the floating bars'
// hidden parent.
#include "toolwindow.h"

#include "dockinternal.h"

namespace fprn::toolbars {

namespace {

constexpr const char* kLoadingProperty = "fprnToolbarLoading";

} // namespace

// The floating bars, in the order they floated.
std::vector<TCustomToolWindow*> gFloatingBars;
std::vector<TCustomToolWindow*> gAllBars;

// ---- loading ----

void BeginLoading(QWidget* form) {
    if (!form) return;
    form->setProperty(kLoadingProperty, form->property(kLoadingProperty).toInt() + 1);
}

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

bool IsLoading(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kLoadingProperty).toInt() > 0) return true;
        if (auto* fp = qobject_cast<const TFloatingWindowParent*>(w)) w = fp->ParentForm();
        if (!w) break;
    }
    return false;
}

int DockPositionOfControl(const QWidget* control) {
    for (const QWidget* w = control; w; w = w->parentWidget())
        if (auto* bar = qobject_cast<const TCustomToolWindow*>(w))
            return bar->DockedTo() ? static_cast<int>(bar->DockedTo()->Position()) : kNotDocked;
    return kNotDocked;
}

const std::vector<TCustomToolWindow*>& FloatingToolWindows() {
    return gFloatingBars;
}

// ============================ TFloatingWindowParent ============================

TFloatingWindowParent::TFloatingWindowParent(QWidget* form) : QWidget(form), fParentForm(form) {
    setObjectName(
        QStringLiteral("DockFloatingParent_%1")
            .arg(reinterpret_cast<quintptr>(this), int(sizeof(void*) * 2), 16, QLatin1Char('0')));
    setGeometry(0, 0, 0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    QWidget::setVisible(false);
}

TFloatingWindowParent::~TFloatingWindowParent() {
    // Its bars die with it (they are its children) and must not free it again.
    for (TCustomToolWindow* bar : findChildren<TCustomToolWindow*>(Qt::FindDirectChildrenOnly))
        bar->FloatingParentGone(this);
}

} // namespace fprn::toolbars

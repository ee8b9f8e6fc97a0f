/*
 * Builds the page controls at fixed positions under their component names, and reads the text of
 * edits as bytes of the 8-bit charset for the commands. Each New function goes through Placed for
 * the name and geometry, then sets what its kind of control needs. Only NewEdit adds the charset
 * guard. The Typed readers share one template: a blank text may give the caller's default,
 * otherwise a parser decides. On failure they show a box naming the field, put the focus and a
 * selection on the edit, and return nothing, so the caller sends nothing.
 */
#include "pageedits.h"

#include "charsetguard.h"
#include "currencyedit.h"
#include "fieldreadings.h"
#include "languagetext.h"
#include "maskedit.h"
#include "messagebox.h"
#include "numbertext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

namespace fprn::console {

namespace {

// Names and positions a new widget and hands it back with its own type, so each factory can go on
// setting it.
template <typename W> W* Placed(W* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

} // namespace

QLineEdit* NewEdit(QWidget* parent, const char* name, const QRect& geometry, int maxLength) {
    auto* edit = Placed(new QLineEdit(parent), name, geometry);
    // Zero or a negative length leaves QLineEdit's own limit in place.
    if (maxLength > 0) edit->setMaxLength(maxLength);
    // The guard beeps on a refused character and shows its message in an error box. The box's
    // window is looked up when the character is refused, so it is the window the edit sits in at
    // that time.
    lang::GuardCharset(edit, {editcontrols::EditBeep, [edit](const QString& message) {
                                  ShowErrorBox(edit->window(), message);
                              }});
    return edit;
}

editcontrols::TMaskEdit* NewMaskEdit(QWidget* parent, const char* name, const QRect& geometry,
                                     const char* mask) {
    auto* edit = Placed(new editcontrols::TMaskEdit(parent), name, geometry);
    edit->SetEditMask(QString::fromLatin1(mask));
    return edit;
}

editcontrols::TCurrencyEdit* NewCurrencyEdit(QWidget* parent, const char* name,
                                             const QRect& geometry, const char* displayFormat,
                                             int maxLength, int decimals, double maxValue) {
    auto* edit = Placed(new editcontrols::TCurrencyEdit(parent), name, geometry);
    edit->SetDisplayFormat(QString::fromLatin1(displayFormat));
    edit->SetDecimalPlaces(decimals);
    edit->SetMaxLength(maxLength);
    // A maxValue of 0 or below sets no largest value and leaves the currency edit's own.
    if (maxValue > 0) edit->SetMaxValue(maxValue);
    return edit;
}

QSpinBox* NewSpinEdit(QWidget* parent, const char* name, const QRect& geometry, int minimum,
                      int maximum) {
    auto* spin = Placed(new QSpinBox(parent), name, geometry);
    spin->setRange(minimum, maximum);
    return spin;
}

QDateEdit* NewDatePicker(QWidget* parent, const char* name, const QRect& geometry) {
    auto* picker = Placed(new QDateEdit(parent), name, geometry);
    picker->setCalendarPopup(true);
    return picker;
}

QComboBox* NewDropDown(QWidget* parent, const char* name, const QRect& geometry,
                       const QStringList& items) {
    auto* box = Placed(new QComboBox(parent), name, geometry);
    box->setEditable(false);
    box->addItems(items);
    box->setCurrentIndex(0);
    return box;
}

QRadioButton* NewRadioButton(QWidget* parent, const char* name, const QRect& geometry,
                             const QString& caption) {
    return Placed(new QRadioButton(caption, parent), name, geometry);
}

std::string EditBytes(const QLineEdit* edit) {
    // An in-place text edit is read through its own Text rather than QLineEdit::text. Either text
    // then goes through ToCharset to the bytes the commands send.
    if (auto* text = qobject_cast<const editcontrols::TInplaceTextEdit*>(edit))
        return lang::ToCharset(text->Text());
    return lang::ToCharset(edit->text());
}

std::string TrimmedEditBytes(const QLineEdit* edit) {
    // TrimBlanks gives a view into the temporary from EditBytes. That view is copied into a string
    // before the temporary ends, at the end of the full expression.
    return std::string(TrimBlanks(EditBytes(edit)));
}

namespace {

template <typename T>
std::optional<T> Typed(QLineEdit* edit, const QString& name, std::optional<T> whenEmpty,
                       const char* what, std::optional<T> (*read)(std::string_view)) {
    const std::string text = EditBytes(edit);
    // A text of only blanks gives the default only when the caller passed one. Without a default
    // it goes on to the parser.
    if (whenEmpty && TrimBlanks(text).empty()) return whenEmpty;
    // The parser gets the untrimmed text; the integer reader trims it itself.
    if (std::optional<T> value = read(text)) return value;
    // For a field named Price holding 12a, the box reads: Price: "12a" is not a number; nothing
    // was sent.
    ShowErrorBox(edit->window(), QStringLiteral("%1: \"%2\" is not %3; nothing was sent.")
                                     .arg(name, lang::FromCharset(text), QLatin1String(what)));
    // The focus and the selection go to the edit after the box, so the user can retype the bad
    // text at once.
    edit->setFocus();
    edit->selectAll();
    return std::nullopt;
}

} // namespace

std::optional<double> TypedNumber(QLineEdit* edit, const QString& name,
                                  std::optional<double> whenEmpty) {
    return Typed<double>(edit, name, whenEmpty, "a number",
                         [](std::string_view text) -> std::optional<double> {
                             double value = 0;
                             if (!editcontrols::ParseEitherSeparator(text, value))
                                 return std::nullopt;
                             return value;
                         });
}

template <int Places>
std::optional<Fixed<Places>> TypedFixed(QLineEdit* edit, const QString& name,
                                        std::optional<Fixed<Places>> whenEmpty) {
    // PlainFixed<Places> already has the signature of a reader, so it is passed directly as the
    // function pointer.
    return Typed<Fixed<Places>>(edit, name, whenEmpty, "a number", PlainFixed<Places>);
}
// The only widths made here are cents (Money) and thousandths (Quantity). The template body lives
// only in this file, so other widths have no definition to link against.
template std::optional<Money> TypedFixed<2>(QLineEdit*, const QString&, std::optional<Money>);
template std::optional<Quantity> TypedFixed<3>(QLineEdit*, const QString&, std::optional<Quantity>);

std::optional<std::int32_t> TypedInteger(QLineEdit* edit, const QString& name,
                                         std::optional<std::int32_t> whenEmpty) {
    return Typed<std::int32_t>(edit, name, whenEmpty, "a whole number",
                               [](std::string_view text) { return ReadInteger(TrimBlanks(text)); });
}

QString FieldName(const QWidget* labelOrButton) {
    QString caption;
    // A widget that is neither a label nor a button gives an empty caption.
    if (auto* label = qobject_cast<const QLabel*>(labelOrButton))
        caption = label->text();
    else if (auto* button = qobject_cast<const QAbstractButton*>(labelOrButton))
        caption = button->text();
    // Example: "&Price :" loses the mark and becomes "Price :". It is trimmed, loses the colon to
    // become "Price ", and the last trim gives "Price".
    caption.remove(QLatin1Char('&'));
    caption = caption.trimmed();
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.trimmed();
}

EmptiedAfterwards::~EmptiedAfterwards() {
    // The edit must still exist when the guard ends, because the pointer is used without a check.
    edit_->clear();
}

} // namespace fprn::console

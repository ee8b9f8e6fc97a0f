/*
 * Shows a PluSheet in a QTableView. PluGridModel maps the sheet's 1-based cells to 0-based indices
 * and converts their bytes through the language charset. Flush turns the sheet's collected changes
 * into one dataChanged signal. TMyStringGrid sends every change of current cell through
 * PluSelectionModel, which asks ApproveMove, and through it the OnSelectCell handler, even for
 * moves Qt starts on its own. Keys go to OnKeyDown, then to OnKeyPress for printable characters,
 * then to navigation, both in the grid and in the PluCellEditor that SetEditing opens. Headers and
 * the corner button are painted as raised fixed cells, and Ctrl shortcuts are left to the window.
 */
#include "plugrid.h"

#include "languagetext.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace fprn::itemeditor {

namespace {

// The face colour of fixed cells.
const QColor kNavy(0x00, 0x00, 0x80);

// Printable means a first character from space up, not DEL, typed without Ctrl, Alt or Meta; Shift
// still counts as typing.
bool IsPrintable(const QKeyEvent* e) {
    const QString text = e->text();
    if (text.isEmpty() || text.at(0).unicode() < 32 || text.at(0).unicode() == 0x7F) return false;
    return !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

// The current cell's dotted frame on its edge pixels, every other pixel set. Styles draw
// their focus frame only after keyboard navigation, or not at all, so it is drawn here.
void DrawFocusFrame(QPainter& painter, const QRect& r, const QColor& color) {
    // Nothing is drawn for an empty rectangle.
    if (r.width() < 1 || r.height() < 1) return;
    const QBrush dots(color, Qt::Dense4Pattern);
    // Four one-pixel strips along the top, bottom, left and right edges.
    painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), dots);
    painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), dots);
    painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), dots);
    painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), dots);
}

} // namespace

// ---- model

PluGridModel::PluGridModel(QObject* parent) : QAbstractTableModel(parent) {
    // Title 0 belongs to the sequence column and is later painted on the corner button.
    for (std::size_t i = 0; i < titles_.size(); ++i)
        titles_[i] = QString::fromLatin1(itemfile::kPluColumnTitles[i]);
}

int PluGridModel::rowCount(const QModelIndex& parent) const {
    // A flat table: only the invisible root has rows, and every index below it has none.
    return parent.isValid() ? 0 : kRows;
}

int PluGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant PluGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    // Model positions are 0-based and the sheet's are 1-based. Here the whole cell is converted
    // from the charset.
    return lang::FromCharset(sheet_.Cell(index.row() + 1, index.column() + 1));
}

bool PluGridModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only edits are taken; every other role is refused.
    if (!index.isValid() || role != Qt::EditRole) return false;
    SetCellText(index.row() + 1, index.column() + 1, value.toString());
    return true;
}

Qt::ItemFlags PluGridModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant PluGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < kColumns ? titles_[static_cast<std::size_t>(section) + 1]
                                                  : QString();
    // Rows are numbered 1 to 5000.
    return QString::number(section + 1);
}

void PluGridModel::SetCellText(int row, int column, const QString& text) {
    // The text goes back to charset bytes with control bytes blanked, and is written through Edit.
    Edit([&](PluSheet& s) { s.SetCell(row, column, BlankControls(lang::ToCharset(text))); });
}

void PluGridModel::SetTitles(const std::array<QString, kColumns + 1>& titles) {
    titles_ = titles;
    // Every horizontal section is repainted with the new titles.
    emit headerDataChanged(Qt::Horizontal, 0, kColumns - 1);
}

void PluGridModel::Flush() {
    // A sheet block of rows 3 to 10, columns 2 to 5 becomes indices (2,1) to (9,4), sent as a
    // single dataChanged.
    CellRect changed = sheet_.TakeChanged();
    if (changed.Empty()) return;
    emit dataChanged(index(changed.top - 1, changed.left - 1),
                     index(changed.bottom - 1, changed.right - 1));
}

// ---- drawing

void DrawShadowText(QPainter& painter, const QString& text, const QRect& rect, int shadowDown,
                    int shadowRight, const QColor& shadow, int highlightUp, int highlightLeft,
                    const QColor& highlight, int flags) {
    // The painter's current pen is the face colour; it is kept so it can be restored for the last
    // pass.
    const QPen face = painter.pen();
    // The highlight is drawn up and to the left first, then the shadow down and to the right, then
    // the face on top. A pass whose offsets are both zero is skipped.
    if (highlightUp + highlightLeft > 0) {
        painter.setPen(highlight);
        painter.drawText(rect.translated(-highlightLeft, -highlightUp), flags, text);
    }
    if (shadowDown + shadowRight > 0) {
        painter.setPen(shadow);
        painter.drawText(rect.translated(shadowRight, shadowDown), flags, text);
    }
    painter.setPen(face);
    painter.drawText(rect, flags, text);
}

PluHeaderView::PluHeaderView(Qt::Orientation orientation, TMyStringGrid* grid)
    : QHeaderView(orientation, grid) {
    // Headers do not react to clicks, do not highlight the current row or column, and keep a fixed
    // size.
    setSectionsClickable(false);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Fixed);
}

void PluHeaderView::PaintFixedCell(QPainter& painter, QWidget* widget, const QRect& rect,
                                   const QString& text) {
    QStyleOptionHeader option;
    option.initFrom(widget);
    option.rect = rect;
    // The section is drawn raised, like a button face.
    option.state |= QStyle::State_Raised;
    widget->style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, widget);
    // Text wider than the cell is aligned left so that its start stays visible; narrower text is
    // centred.
    const bool wide = painter.fontMetrics().horizontalAdvance(text) > rect.width();
    const int flags =
        Qt::TextSingleLine | Qt::AlignVCenter | (wide ? Qt::AlignLeft : Qt::AlignHCenter);
    painter.save();
    // The clip keeps the offset highlight and any wide text inside the cell.
    painter.setClipRect(rect);
    painter.setPen(kNavy);
    const QPalette& palette = widget->palette();
    // No shadow, and a one-pixel Light highlight up and to the left of the navy text.
    DrawShadowText(painter, text, rect, 0, 0, palette.color(QPalette::Dark), 1, 1,
                   palette.color(QPalette::Light), flags);
    painter.restore();
}

void PluHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!rect.isValid()) return;
    const QString text =
        model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    // PaintFixedCell takes a non-const widget, so the const is cast away.
    PaintFixedCell(*painter, const_cast<PluHeaderView*>(this), rect, text);
}

// ---- editor and delegate

PluCellEditor::PluCellEditor(TMyStringGrid* grid, QWidget* parent)
    : QLineEdit(parent), grid_(grid) {
    // A frameless editor fills the cell the way the painted text does.
    setFrame(false);
    setObjectName("PluGridEditor");
}

bool PluCellEditor::event(QEvent* e) {
    // Ignoring the override for Ctrl+A, C, V, X or Delete lets those keys reach the window's
    // shortcuts instead of the line edit's own copy and paste.
    if (e->type() == QEvent::ShortcutOverride && IsMenuShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    return QLineEdit::event(e);
}

void PluCellEditor::keyPressEvent(QKeyEvent* e) {
    // The grid decides first; what it passes on is typed here.
    int key = e->key();
    // OnKeyDown can set the key to 0, which swallows it.
    if (grid_->OnKeyDown) grid_->OnKeyDown(key, e->modifiers());
    if (key == 0) return e->accept();
    if (IsPrintable(e)) {
        QChar ch = e->text().at(0);
        if (grid_->OnKeyPress) grid_->OnKeyPress(ch);
        // OnKeyPress may change `ch`. If it is unchanged the key is typed as usual, a different
        // character is typed in its place, and a null one is dropped.
        if (ch == e->text().at(0)) {
            QLineEdit::keyPressEvent(e);
        } else if (!ch.isNull()) {
            // The handler typed another character for this key.
            QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, e->modifiers(), QString(ch));
            // The replacement keeps the key's modifiers and carries only the new character as its
            // text.
            QLineEdit::keyPressEvent(&typed);
        }
        return e->accept();
    }
    // Up and Down leave the text and move the grid's cursor. Left, Right, Home, Backspace and the
    // other keys work inside the editor.
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) return grid_->Navigate(e);
    QLineEdit::keyPressEvent(e);
    e->accept();
}

PluCellDelegate::PluCellDelegate(TMyStringGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

void PluCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    const QPalette& palette = option.palette;
    const bool focused = option.state & QStyle::State_HasFocus;
    const bool selected = option.state & QStyle::State_Selected;
    QColor background = palette.color(QPalette::Base), text = palette.color(QPalette::Text);
    // A selected cell that is not the current one gets Highlight. The current cell keeps Base and
    // gets the dotted frame. Unselected even rows, counted from 1, get ToolTipBase as banding.
    if (selected && !focused) {
        background = palette.color(QPalette::Highlight);
        text = palette.color(QPalette::HighlightedText);
    } else if (!focused && (index.row() + 1) % 2 == 0) {
        background = palette.color(QPalette::ToolTipBase);
    }
    painter->save();
    painter->fillRect(option.rect, background);
    painter->setClipRect(option.rect);
    painter->setPen(text);
    painter->setFont(option.font);
    // The text sits 2 px in from the cell's left and top edges.
    const QRect textRect = option.rect.adjusted(2, 2, 0, 0);
    // Text wider than the cell is cut off with an ellipsis.
    const QString shown = painter->fontMetrics().elidedText(ShownText(index, textRect.width()),
                                                            Qt::ElideRight, textRect.width());
    painter->drawText(textRect, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, shown);
    if (focused) DrawFocusFrame(*painter, option.rect, text);
    painter->restore();
}

QSize PluCellDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    // No column shows more than the grid's width.
    const QFontMetrics metrics(option.font);
    // The 4 px match the text inset; the height matches SetColumnWidths' row height without its
    // grid line.
    return {metrics.horizontalAdvance(ShownText(index, grid_->viewport()->width())) + 4,
            metrics.height() + metrics.leading() + 4};
}

QString PluCellDelegate::ShownText(const QModelIndex& index, int width) const {
    // A field may be megabytes long, far more than any cell shows: only its start is converted
    // and laid out. No character is narrower than a pixel, so one per pixel and one more tell
    // whether the field goes on.
    const Bytes& cell = grid_->Model()->Sheet().Cell(index.row() + 1, index.column() + 1);
    return lang::FromCharset(
        BytesView(cell).substr(0, static_cast<std::size_t>(std::max(width, 0)) + 1));
}

QWidget* PluCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                       const QModelIndex&) const {
    auto* editor = new PluCellEditor(grid_, parent);
    editor->setFont(grid_->font());
    // The grid keeps the editor so that CommitEditor, SendCharToEditor and its key handling can
    // reach it; SetEditing clears it on close.
    grid_->editor_ = editor;
    return editor;
}

void PluCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = static_cast<QLineEdit*>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // setText moves the cursor to the end, so an unchanged text is not set again while the user
    // types.
    if (line->text() != text) line->setText(text);
}

void PluCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                   const QModelIndex& index) const {
    // The editor's text is written through SetCellText, which blanks control bytes.
    static_cast<PluGridModel*>(model)->SetCellText(index.row() + 1, index.column() + 1,
                                                   static_cast<QLineEdit*>(editor)->text());
}

void PluCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const {
    // The editor covers the cell exactly, with no margin.
    editor->setGeometry(option.rect);
}

bool PluCellDelegate::eventFilter(QObject*, QEvent*) {
    // Returning false turns off the styled delegate's own handling of Tab, Enter, Escape and
    // focus-out, which would commit and close the editor. The grid and its handlers decide that
    // instead.
    return false;
}

PluSelectionModel::PluSelectionModel(QAbstractItemModel* model, TMyStringGrid* grid)
    : QItemSelectionModel(model, grid), grid_(grid) {}

void PluSelectionModel::setCurrentIndex(const QModelIndex& index,
                                        QItemSelectionModel::SelectionFlags command) {
    // Every change of current cell, including those Qt's view makes by itself, must pass
    // ApproveMove; a refusal keeps the current cell. An invalid index or the same cell passes
    // without asking.
    if (index.isValid() && index != currentIndex() && !grid_->ApproveMove(index)) return;
    QItemSelectionModel::setCurrentIndex(index, command);
}

bool IsMenuShortcut(const QKeyEvent* e) {
    // The keypad flag is ignored, so Ctrl with the keypad Delete counts too. Any modifier besides
    // Ctrl, such as Shift, does not.
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::ControlModifier) return false;
    switch (e->key()) {
    case Qt::Key_A:
    case Qt::Key_C:
    case Qt::Key_V:
    case Qt::Key_X:
    case Qt::Key_Delete:
        return true;
    default:
        return false;
    }
}

// ---- grid

TMyStringGrid::TMyStringGrid(QWidget* parent) : QTableView(parent) {
    setHorizontalHeader(new PluHeaderView(Qt::Horizontal, this));
    setVerticalHeader(new PluHeaderView(Qt::Vertical, this));
    model_ = new PluGridModel(this);
    setModel(model_);
    // setModel has created a default selection model. It is replaced by one that asks ApproveMove,
    // and the old one is deleted, because setSelectionModel leaves that to the caller.
    QItemSelectionModel* initial = selectionModel();
    selection_ = new PluSelectionModel(model_, this);
    setSelectionModel(selection_);
    delete initial;
    delegate_ = new PluCellDelegate(this);
    setItemDelegate(delegate_);

    // There are no edit triggers: a cell editor opens only through SetEditing.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // The corner button is disabled, but its painting is taken over in eventFilter.
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
    // Focus changes across the whole application are watched in order to call OnExit.
    connect(qApp, &QApplication::focusChanged, this, &TMyStringGrid::FocusChanged);
    const QModelIndex first = model_->index(0, 0);
    // The cursor starts at row 1, column 1. No OnSelectCell is set yet, so the move is approved.
    selection_->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect);
    anchor_ = first;
}

int TMyStringGrid::Col() const {
    // Col and Row are 1-based, and 1 when there is no current cell.
    return currentIndex().isValid() ? currentIndex().column() + 1 : 1;
}

int TMyStringGrid::Row() const {
    return currentIndex().isValid() ? currentIndex().row() + 1 : 1;
}

bool TMyStringGrid::ApproveMove(const QModelIndex& index) {
    // approved_ lets a move that MoveTo or Navigate has already approved pass the selection
    // model's second check without asking again.
    if (approved_.isValid() && index == approved_) return true;
    // While OnSelectCell runs, any other move requested meanwhile is refused, so the handler is
    // never entered twice.
    if (vetoRunning_) return false;
    bool canSelect = true;
    vetoRunning_ = true;
    // The handler gets the column and row 1-based, and may clear canSelect.
    if (OnSelectCell) OnSelectCell(index.column() + 1, index.row() + 1, canSelect);
    vetoRunning_ = false;
    return canSelect;
}

bool TMyStringGrid::MoveTo(int column, int row) {
    const QModelIndex target = model_->index(row - 1, column - 1);
    // A position outside the table gives an invalid index.
    if (!target.isValid()) return false;
    if (target != currentIndex()) {
        if (!ApproveMove(target)) return false;
        approved_ = target;
        selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        approved_ = QPersistentModelIndex();
    } else {
        // A click on the current cell narrows the selection to that cell.
        SelectBlock(target, target);
    }
    // The anchor is where Shift+arrow blocks start from.
    anchor_ = target;
    // True only when the cursor ended up on the target.
    return currentIndex() == target;
}

CellRect TMyStringGrid::Selection() const {
    // The block encloses the current cell and every selected range, 1-based. With the current cell
    // at (5,2) and a range over rows 5 to 8, columns 2 to 3, it gives {5,2,8,3}.
    CellRect block{Row(), Col(), Row(), Col()};
    for (const QItemSelectionRange& range : selection_->selection()) {
        block.top = std::min(block.top, range.top() + 1);
        block.left = std::min(block.left, range.left() + 1);
        block.bottom = std::max(block.bottom, range.bottom() + 1);
        block.right = std::max(block.right, range.right() + 1);
    }
    return block;
}

void TMyStringGrid::MoveRow(int from, int to) {
    model_->Edit([&](PluSheet& s) { s.MoveRow(from, to); });
}

void TMyStringGrid::SetEditing(bool on) {
    editing_ = on;
    if (on) {
        if (!editor_) {
            // The cell's text at opening is kept for RestoreOpenedText.
            opened_ = model_->Sheet().Cell(Row(), Col());
            // edit() calls createEditor, which sets editor_. If no editor opens, editor_ stays
            // null and nothing gets the focus.
            edit(currentIndex());
        }
        if (editor_) editor_->setFocus(Qt::OtherFocusReason);
    } else if (editor_) {
        // Closing does not write the editor's text to the cell; CommitEditor does that.
        closeEditor(editor_, QAbstractItemDelegate::NoHint);
        editor_ = nullptr;
    }
}

void TMyStringGrid::CommitEditor() {
    // The text is written to the current cell, the one the editor was opened on.
    if (editor_) model_->SetCellText(Row(), Col(), editor_->text());
}

void TMyStringGrid::RestoreOpenedText() {
    if (!editor_) return;
    const int row = Row(), column = Col();
    // The cell gets back the text it held when the editor opened.
    model_->Edit([&](PluSheet& s) { s.SetCell(row, column, opened_); });
}

void TMyStringGrid::SendCharToEditor(QChar key) {
    if (!editor_) return;
    // The press goes through PluCellEditor::keyPressEvent, so OnKeyDown and OnKeyPress see it as a
    // typed key.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(key));
    QCoreApplication::sendEvent(editor_, &press);
}

void TMyStringGrid::SetColumnWidths(const std::array<QString, kColumns + 1>& titles,
                                    const std::array<int, kColumns + 1>& digits) {
    const QFontMetrics metrics(font());
    // A section holds its grid line as well: the cell inside it keeps the computed size.
    const int line = showGrid() ? 1 : 0;
    // The row height is the font's height, plus leading, plus 4 px of padding, plus the grid line.
    const int height = metrics.height() + metrics.leading() + 4 + line;
    const int digit = metrics.horizontalAdvance(QLatin1Char('0'));
    std::array<int, kColumns + 1> widths{};
    // Each column is as wide as its digit count of '0's or as its title, whichever is wider, plus
    // 4 px and the line. With a 7 px digit, PLU NAME's 32 digits give 7 x 32 + 4 + 1 = 229.
    for (std::size_t i = 0; i < widths.size(); ++i)
        widths[i] =
            std::max(digit * digits[i] + 4, metrics.horizontalAdvance(titles[i]) + 4) + line;
    // The minimum is lowered if it lies above the computed height, so the default section size can
    // take that height.
    verticalHeader()->setMinimumSectionSize(
        std::min(height, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(height);
    horizontalHeader()->setFixedHeight(height);
    // The vertical header takes column 0's width, computed from its 8 digits.
    verticalHeader()->setFixedWidth(widths[0]);
    horizontalHeader()->setMinimumSectionSize(1);
    for (int c = 1; c <= kColumns; ++c) setColumnWidth(c - 1, widths[static_cast<std::size_t>(c)]);
}

bool TMyStringGrid::Inside(const QWidget* w) const {
    // The grid itself or any of its descendants, such as the cell editor and the headers.
    return w != nullptr && (w == this || isAncestorOf(w));
}

void TMyStringGrid::FocusChanged(QWidget* old, QWidget* now) {
    // Only a move to another widget of this window leaves the grid: not a deactivation, a menu,
    // a popup or a message box, and never again while the exit check runs.
    if (exiting_ || !Inside(old) || now == nullptr || Inside(now) || now->window() != window())
        return;
    // The flag stops a focus change made during OnExit from calling it again.
    exiting_ = true;
    if (OnExit) OnExit();
    exiting_ = false;
}

void TMyStringGrid::SelectBlock(const QModelIndex& a, const QModelIndex& b) {
    // The corners are sorted so that a block dragged up and to the left works too. The whole
    // selection is replaced, and the current cell stays where it is.
    const QModelIndex topLeft =
        model_->index(std::min(a.row(), b.row()), std::min(a.column(), b.column()));
    const QModelIndex bottomRight =
        model_->index(std::max(a.row(), b.row()), std::max(a.column(), b.column()));
    selection_->select(QItemSelection(topLeft, bottomRight), QItemSelectionModel::ClearAndSelect);
}

bool TMyStringGrid::event(QEvent* e) {
    // As in the cell editor, menu shortcuts are left to the window.
    if (e->type() == QEvent::ShortcutOverride && IsMenuShortcut(static_cast<QKeyEvent*>(e))) {
        e->ignore();
        return true;
    }
    return QTableView::event(e);
}

void TMyStringGrid::keyPressEvent(QKeyEvent* e) {
    // The grid passes typed characters on to its open cell editor, which takes the focus back:
    // a Tab out of the editor with no other control to go to leaves the focus on the grid.
    if (editing_ && editor_ && (IsPrintable(e) || e->key() == Qt::Key_Backspace)) {
        editor_->setFocus(Qt::OtherFocusReason);
        QCoreApplication::sendEvent(editor_, e);
        return;
    }
    int key = e->key();
    // OnKeyDown can set the key to 0, which swallows it.
    if (OnKeyDown) OnKeyDown(key, e->modifiers());
    if (key == 0) return e->accept();
    if (IsPrintable(e)) {
        QChar ch = e->text().at(0);
        // The grid types nothing itself; OnKeyPress alone decides what a printable key does here.
        if (OnKeyPress) OnKeyPress(ch);
        return e->accept();
    }
    Navigate(e);
}

void TMyStringGrid::Navigate(QKeyEvent* e) {
    CursorAction action;
    switch (e->key()) {
    case Qt::Key_Up:
        action = MoveUp;
        break;
    case Qt::Key_Down:
        action = MoveDown;
        break;
    case Qt::Key_Left:
        action = MoveLeft;
        break;
    case Qt::Key_Right:
        action = MoveRight;
        break;
    case Qt::Key_Home:
        action = MoveHome;
        break;
    case Qt::Key_End:
        action = MoveEnd;
        break;
    case Qt::Key_PageUp:
        action = MovePageUp;
        break;
    case Qt::Key_PageDown:
        action = MovePageDown;
        break;
    default:
        // Tab, Enter and the rest do not move the cursor here.
        e->ignore();
        return;
    }
    e->accept();
    const QModelIndex old = currentIndex();
    // moveCursor applies the view's rules for the key, for example PageDown by a viewport of rows.
    const QModelIndex target = moveCursor(action, e->modifiers());
    if (!target.isValid() || target == old) return;
    // A refused move leaves the cursor where it was.
    if (!ApproveMove(target)) return;
    approved_ = target;
    if (e->modifiers() & Qt::ShiftModifier) {
        // With Shift the current cell moves without touching the selection. Then, only if the move
        // happened, the block from the anchor (or the old cell) to the target is selected.
        selection_->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        if (currentIndex() == target)
            SelectBlock(anchor_.isValid() ? QModelIndex(anchor_) : old, target);
    } else {
        // Without Shift the selection becomes the target alone, and the anchor moves with it.
        selection_->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        anchor_ = currentIndex();
    }
    // The approval is cleared, so later moves ask again.
    approved_ = QPersistentModelIndex();
}

void TMyStringGrid::mousePressEvent(QMouseEvent* e) {
    const QModelIndex index = indexAt(e->position().toPoint());
    // Every press is accepted, so the view's own press handling never runs.
    e->accept();
    if (e->button() != Qt::LeftButton || !index.isValid()) return;
    // The grid takes the focus unless the focus is already in it or in its editor.
    if (!hasFocus() && !Inside(QApplication::focusWidget())) setFocus(Qt::MouseFocusReason);
    if (e->modifiers() & Qt::ShiftModifier) {
        // Shift-click extends the block from the current cell without moving it.
        SelectBlock(currentIndex(), index);
        return;
    }
    // A refused move ends the press, and no drag starts.
    if (!MoveTo(index.column() + 1, index.row() + 1)) return;
    // While an editor is open the focus stays in it.
    if (!editor_) setFocus(Qt::MouseFocusReason);
    dragging_ = true;
}

void TMyStringGrid::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
    const QModelIndex index = indexAt(e->position().toPoint());
    // Dragging selects from the current cell to the cell under the pointer; positions off the
    // cells are ignored.
    if (index.isValid()) SelectBlock(currentIndex(), index);
}

void TMyStringGrid::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    e->accept();
}

void TMyStringGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    // Only a left double click on a cell reaches OnDblClick.
    if (e->button() == Qt::LeftButton && indexAt(e->position().toPoint()).isValid() && OnDblClick)
        OnDblClick();
}

void TMyStringGrid::resizeEvent(QResizeEvent* e) {
    // The base handler runs first, so OnResize sees the new viewport size.
    QTableView::resizeEvent(e);
    if (OnResize) OnResize();
}

bool TMyStringGrid::eventFilter(QObject* object, QEvent* event) {
    // The viewport's own painting passes through unchanged.
    if (event->type() == QEvent::Paint && object != viewport()) {
        if (auto* corner = qobject_cast<QAbstractButton*>(object)) {
            QPainter painter(corner);
            // The corner is painted as a fixed cell showing title 0, the sequence column's title.
            PluHeaderView::PaintFixedCell(painter, corner, corner->rect(), model_->Titles()[0]);
            return true;
        }
    }
    return QTableView::eventFilter(object, event);
}

} // namespace fprn::itemeditor

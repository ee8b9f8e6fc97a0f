/*
 * Builds and runs the editor's main window: a grid of PLU rows under a dock that holds a main
 * toolbar and a search toolbar, with File, Edit and Help menus. Every menu action, grid callback
 * and show or close handler runs through Guarded, which turns an exception into an error box.
 * Captions and messages start as built-in English texts, and ApplyLanguageStrings replaces them
 * once FormCreate has loaded the language library. Opening reads into a scratch table and gives it
 * to the grid's model only on success. Saving keeps a file identity so that a change made by
 * another program is asked about before it is overwritten. The modified_ flag is set by edits and
 * cleared by New, Open and Save, and it decides whether QuerySaveChanges asks before a New, an
 * Open or a close.
 */
#include "mainform.h"

#include "charsetguard.h"
#include "dockcontrols.h"
#include "docktoolbar.h"
#include "filedialog.h"
#include "languagetext.h"
#include "programstart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <csignal>
#include <cstdio>
#include <exception>
#include <unistd.h>

// Resources of a static library must be registered by name from the global namespace.
static void InitEditorGlyphs() {
    // Registers the editorglyphs resource so that the ":/itemeditor/..." glyph paths used by the
    // toolbar buttons resolve. BuildToolbars calls this before any button loads its image.
    Q_INIT_RESOURCE(editorglyphs);
}

namespace fprn::itemeditor {

namespace {

// A function-local static, so the hook exists on first use whatever the static initialisation
// order. It stays empty until SetBeepHook installs one.
std::function<void()>& BeepHook() {
    static std::function<void()> hook;
    return hook;
}

// Runs a handler; nothing it throws leaves the Qt event that called it.
template <typename F> void Guarded(QWidget* parent, F&& run) {
    try {
        run();
    } catch (const std::exception& e) {
        ShowErrorBox(parent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        ShowErrorBox(parent, "Unexpected error");
    }
}

int AskBox(QWidget* parent, QMessageBox::Icon icon, const QString& caption, const QString& text,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    // Plain text keeps file names or messages that look like markup from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    // Modal; returns the StandardButton that was pressed, which callers compare with Yes or No.
    return box.exec();
}

std::string FilePath(const QString& path) {
    // encodeName gives the path in the local 8-bit file-name encoding, so the item-file reader and
    // writer get the bytes the filesystem expects.
    return QFile::encodeName(path).toStdString();
}

QKeySequence Ctrl(Qt::Key key) {
    return QKeySequence(Qt::CTRL | key);
}

// Menu entries with the language identifiers of their captions and hints.
struct MenuText {
    // Matches the object name given in BuildMenu; ApplyLanguageStrings finds the action with
    // findChild and skips a name it cannot find.
    const char* name;
    // Both identifiers go to LanguageText: the caption becomes the action text, and the hint is
    // split by SetHint into tooltip and status tip.
    std::int32_t caption;
    std::int32_t hint;
};
constexpr MenuText kMenuTexts[] = {
    {"File1", 11390, 11410},     {"FileNew1", 11391, 11411},    {"FileOpen1", 11392, 11412},
    {"FileSave1", 11393, 11413}, {"FileSaveAs1", 11394, 11414}, {"FileExit1", 11395, 11415},
    {"Edit1", 11396, 11416},     {"CutItem", 11397, 11417},     {"CopyItem", 11398, 11418},
    {"PasteItem", 11399, 11419}, {"InsertAc", 11400, 11420},    {"DeleteAc", 11401, 11421},
    {"Help1", 11402, 11422},     {"HelpAbout1", 11403, 11423},
};

// The toolbar buttons: their actions, glyphs and hint texts.
struct ToolButtonEntry {
    const char* name;
    const char* action;
    const char* glyph;
    std::int32_t hint;
    // Object name of a separator placed just before this button, or nullptr for none; in
    // kMainButtons only the exit button has one.
    const char* separatorBefore;
};
// Order matters: BuildToolbars places these left to right in this order, each after the last.
constexpr ToolButtonEntry kMainButtons[] = {
    {"ToolbarButton1", "FileNew1", ":/itemeditor/NEW.xpm", 11411, nullptr},
    {"OpenBtn", "FileOpen1", ":/itemeditor/OPEN.xpm", 11412, nullptr},
    {"SaveBtn", "FileSave1", ":/itemeditor/SAVE.xpm", 11413, nullptr},
    {"ExitBtn", "FileExit1", ":/itemeditor/EXIT.xpm", 11415, "ToolbarSep2"},
};
// Kept apart from kMainButtons because it sits on the search toolbar, after the combo box and the
// edit field.
constexpr ToolButtonEntry kSearchButton = {"SearchBtn", "SearchAc", ":/itemeditor/FIND.xpm", 11424,
                                           nullptr};

// A toolbar button with its picture alone, flat and transparent on the bar; the glyph strip
// holds the normal and the disabled picture.
toolbars::TToolbarButton* NewGlyphButton(QWidget* bar, const ToolButtonEntry& entry,
                                         QAction* action) {
    auto* button = new toolbars::TToolbarButton(bar);
    button->setObjectName(entry.name);
    button->SetGlyph(QImage(QString::fromLatin1(entry.glyph)));
    button->SetDisplayMode(toolbars::dmGlyphOnly);
    button->SetOpaque(false);
    // Linked to the same QAction as the menu entry of that name, so the click runs the same
    // Guarded handler.
    button->SetAction(action);
    return button;
}

} // namespace

// Returns the previous hook so that it can be put back; passing an empty function brings back
// QApplication::beep.
std::function<void()> SetBeepHook(std::function<void()> hook) {
    return std::exchange(BeepHook(), std::move(hook));
}

// Used for refused keys and for cells that fail their check.
void Beep() {
    if (BeepHook())
        BeepHook()();
    else
        QApplication::beep();
}

ScopedHourglass::ScopedHourglass() {
    // Qt stacks override cursors, so nested hourglasses each push and pop one entry, and the
    // normal cursor returns only when the outermost one ends.
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

ScopedHourglass::~ScopedHourglass() {
    QApplication::restoreOverrideCursor();
}

void ShowErrorBox(QWidget* parent, const QString& message) {
    // The box caption is the application name, not a per-message title.
    AskBox(parent, QMessageBox::Critical, QApplication::applicationName(), message, QMessageBox::Ok,
           QMessageBox::Ok);
}

// "Open|Open a file" gives "Open" here and "Open a file" from LongHint; a hint without a bar, such
// as "Insert", gives its whole text to both.
QString ShortHint(const QString& hint) {
    const qsizetype bar = hint.indexOf('|');
    return bar < 0 ? hint : hint.left(bar);
}

QString LongHint(const QString& hint) {
    const qsizetype bar = hint.indexOf('|');
    // Everything after the first bar only, so "a|b|c" gives "b|c".
    return bar < 0 ? hint : hint.mid(bar + 1);
}

// ---- construction

TMainForm::TMainForm(const EditorOptions& options, QWidget* parent) : QMainWindow(parent) {
    setObjectName("MainForm");
    // Runs to kColumns inclusive: slots 0 to kColumns hold the column titles, and the message
    // slots follow.
    for (std::size_t i = 0; i <= kColumns; ++i)
        texts_[i] = QString::fromLatin1(itemfile::kPluColumnTitles[i]);
    // These English defaults stay in use whenever ApplyLanguageStrings finds no language object.
    texts_[kCaptionText] = "PLU Editor";
    texts_[kSaveQuestionText] = "PLU Content Has Been Changed,Save or Not?";
    texts_[kInsertFailedText] = "PLU Count Beyond Limitation,Insert Failed!";
    texts_[kSearchFailedText] = "Search Failed,found nothting!";
    // The %s is filled with the absolute path and the %d of the next two texts with a count or
    // line number, both through FormatLanguageText.
    texts_[kChangedFileText] =
        "The file %s was changed by another program since it was opened. Overwrite it?";
    texts_[kLinesLeftText] =
        "The file has more lines than the table takes. Saving will keep only the first 5000.";
    texts_[kEndMarkText] =
        "The file has data after an end-of-file mark at line %d. Saving will not keep it.";
    texts_[kPasteLeftText] =
        "The table ends at row 5000: %d line(s) of the paste will be left out. Paste the rest?";

    setWindowTitle("PLU");
    setWindowState(Qt::WindowMaximized);
    QFont font("Times New Roman");
    font.setPixelSize(13);
    setFont(font);

    // statusBar() creates the bar on first call; the status tips set by SetHint show there.
    statusBar_ = statusBar();
    statusBar_->setObjectName("StatusBar");

    // The bars arrange once, when the form is complete.
    toolbars::BeginLoading(this);
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Created here but added to the layout only in BuildToolbars, after the top dock, so that the
    // dock sits above the grid.
    grid_ = new TMyStringGrid(central);
    grid_->setObjectName("PluGrid");
    setCentralWidget(central);

    // The by-reference arguments (can, key) let these handlers refuse a cell move or swallow a
    // key; Guarded keeps a throwing check from escaping into the grid's event code.
    grid_->OnSelectCell = [this](int c, int r, bool& can) {
        Guarded(this, [&] { PLUGridSelectCell(c, r, can); });
    };
    grid_->OnKeyDown = [this](int& key, Qt::KeyboardModifiers m) {
        Guarded(this, [&] { PLUGridKeyDown(key, m); });
    };
    grid_->OnKeyPress = [this](QChar& key) { Guarded(this, [&] { PLUGridKeyPress(key); }); };
    grid_->OnDblClick = [this] { Guarded(this, [&] { PLUGridDblClick(); }); };
    grid_->OnExit = [this] { Guarded(this, [&] { PLUGridExit(); }); };

    // BuildMenu must run first: the toolbar buttons find their actions by object name.
    BuildMenu();
    BuildToolbars(layout);
    // Ends the loading state begun by BeginLoading, after both bars exist, so the dock arranges
    // them once.
    toolbars::Loaded(this);

    aboutBox_ = new TAboutBox(this);
    openDialog_ = new QFileDialog(this);
    openDialog_->setObjectName("OpenDialog");
    openDialog_->setAcceptMode(QFileDialog::AcceptOpen);
    openDialog_->setFileMode(QFileDialog::ExistingFile);
    saveDialog_ = new TSaveDialog(this);
    saveDialog_->setObjectName("SaveDialog");
    // Both dialogs use Qt's own widget dialog, with the same filter and the default suffix added
    // to a typed name that has none.
    for (QFileDialog* dialog : {openDialog_, saveDialog_}) {
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setNameFilter(itemfile::kPluFilter);
        dialog->setDefaultSuffix(itemfile::kPluExtension);
    }

    // Last, because ApplyLanguageStrings writes to the search combo, the buttons and the grid
    // titles, which all exist by now.
    FormCreate(options);
}

TMainForm::~TMainForm() {
    // The library stays loaded for the process; only the language object goes.
    lang::DropLanguageObject();
}

// addAction on the form makes each shortcut work while the window is active, including Find, which
// has no menu entry.
QAction* TMainForm::AddAction(const char* name, const char* caption, const char* hint,
                              const QKeySequence& shortcut, std::function<void()> run) {
    auto* action = new QAction(QString::fromLatin1(caption), this);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    SetHint(action, QString::fromLatin1(hint));
    // run is copied into the lambda; the triggered flag is ignored.
    connect(action, &QAction::triggered, this, [this, run] { Guarded(this, run); });
    addAction(action);
    return action;
}

void TMainForm::BuildMenu() {
    file1_ = menuBar()->addMenu("&File");
    file1_->setObjectName("File1");
    // The menu and its menu action share the name, so the QAction lookup in ApplyLanguageStrings
    // can reach the menu title.
    file1_->menuAction()->setObjectName("File1");
    SetHint(file1_->menuAction(), "File related commands");
    file1_->addAction(AddAction("FileNew1", "&New", "New|Create a new file", Ctrl(Qt::Key_N),
                                [this] { FileNew1Execute(); }));
    file1_->addAction(AddAction("FileOpen1", "&Open", "Open|Open a file", Ctrl(Qt::Key_O),
                                [this] { FileOpen1Execute(); }));
    file1_->addAction(AddAction("FileSave1", "&Save", "Save|Save current file", Ctrl(Qt::Key_S),
                                [this] { FileSave1Execute(); }));
    file1_->addAction(AddAction("FileSaveAs1", "Save &As...",
                                "Save As|Save current file with different name", Ctrl(Qt::Key_A),
                                [this] { FileSaveAs1Execute(); }));
    file1_->addSeparator();
    file1_->addAction(AddAction("FileExit1", "E&xit", "Exit|Exit application", {},
                                [this] { FileExit1Execute(); }));

    edit1_ = menuBar()->addMenu("&Edit");
    edit1_->setObjectName("Edit1");
    edit1_->menuAction()->setObjectName("Edit1");
    SetHint(edit1_->menuAction(), "Edit commands");
    edit1_->addAction(AddAction("CutItem", "Cu&t",
                                "Cut|Cuts the selection and puts it on the Clipboard",
                                Ctrl(Qt::Key_X), [this] { EditCut1Execute(); }));
    edit1_->addAction(AddAction("CopyItem", "&Copy",
                                "Copy|Copies the selection and puts it on the Clipboard",
                                Ctrl(Qt::Key_C), [this] { EditCopy1Execute(); }));
    edit1_->addAction(AddAction("PasteItem", "&Paste", "Paste|Inserts Clipboard contents",
                                Ctrl(Qt::Key_V), [this] { EditPaste1Execute(); }));
    edit1_->addSeparator();
    edit1_->addAction(AddAction("InsertAc", "Insert", "Insert", QKeySequence(Qt::Key_Insert),
                                [this] { InsertAcExecute(); }));
    edit1_->addAction(AddAction("DeleteAc", "Delete", "Delete", Ctrl(Qt::Key_Delete),
                                [this] { DeleteAcExecute(); }));

    help1_ = menuBar()->addMenu("&Help");
    help1_->setObjectName("Help1");
    help1_->menuAction()->setObjectName("Help1");
    SetHint(help1_->menuAction(), "Help topics");
    help1_->addAction(AddAction("HelpAbout1", "&About...",
                                "About|Shows the program name, version and build", {},
                                [this] { HelpAbout1Execute(); }));
    // Kept only as a form action so that the search toolbar button can find it by name; it appears
    // in no menu.
    AddAction("SearchAc", "Find", "Find", {}, [this] { SearchAcExecute(); });
}

void TMainForm::BuildToolbars(QVBoxLayout* layout) {
    using namespace toolbars;
    InitEditorGlyphs();
    QWidget* central = layout->parentWidget();
    topDock_ = new TDock(central);
    topDock_->setObjectName("TopDock");
    layout->addWidget(topDock_);
    layout->addWidget(grid_, 1);
    // Both bars may dock only at the top or the bottom.
    constexpr TDockableTo kTopOrBottom = SetBit(dpTop) | SetBit(dpBottom);
    // While the form loads, bars and controls take their order from their positions, as a
    // designed form's would: each is placed after the one before.
    int x = 0;
    // For the search bar: the combo sits at x=0 (110 wide), the edit at x=110 (150 wide), and the
    // find button at x=260.
    const auto place = [&x](QWidget* control) {
        control->move(x, 0);
        x += control->width();
    };

    // Built without a parent and filled first; SetParent(topDock_) below docks it.
    auto* mainBar = new TToolbar;
    mainBar->setObjectName("MainToolbar");
    mainBar->SetCaption("MainToolbar");
    mainBar->SetDockableTo(kTopOrBottom);
    for (const ToolButtonEntry& entry : kMainButtons) {
        if (entry.separatorBefore) {
            auto* separator = new TToolbarSep(mainBar);
            separator->setObjectName(entry.separatorBefore);
            place(separator);
        }
        place(NewGlyphButton(mainBar, entry, findChild<QAction*>(entry.action)));
    }
    // Position 0 puts the main bar first in the dock's row.
    mainBar->SetDockPos(0);
    mainBar->SetParent(topDock_);

    auto* searchBar = new TToolbar;
    searchBar->setObjectName("SearchToolbar");
    searchBar->SetCaption("SearchToolbar");
    searchBar->SetDockableTo(kTopOrBottom);
    searchCB_ = new QComboBox(searchBar);
    searchCB_->setObjectName("SearchCB");
    searchCB_->addItems({"Seq. No.", "PLU Name", "Barcode"});
    // -1 leaves no mode chosen; FindItem then passes -1 to Find.
    searchCB_->setCurrentIndex(-1);
    searchCB_->setFixedSize(110, 22);
    // Positions are relative to each bar, so counting starts again at 0.
    x = 0;
    place(searchCB_);
    searchEdit_ = new QLineEdit(searchBar);
    searchEdit_->setObjectName("SearchEdit");
    searchEdit_->setFixedSize(150, 22);
    // Lets eventFilter run FindItem on Return or Enter in this field.
    searchEdit_->installEventFilter(this);
    lang::GuardCharset(searchEdit_, CharsetRefusalHooks());
    place(searchEdit_);
    place(NewGlyphButton(searchBar, kSearchButton, findChild<QAction*>(kSearchButton.action)));
    // After the main bar: the dock moves it on past the main bar's end.
    searchBar->SetDockPos(1);
    searchBar->SetParent(topDock_);
}

// A beep callback and a message callback, shared by the search field and every grid editor that
// SetGridEditing guards.
lang::CharsetRefusal TMainForm::CharsetRefusalHooks() {
    return {[] { Beep(); }, [this](const QString& message) { ShowErrorBox(this, message); }};
}

void TMainForm::SetHint(QAction* action, const QString& hint) {
    action->setToolTip(ShortHint(hint));
    action->setStatusTip(LongHint(hint));
}

void TMainForm::FormCreate(const EditorOptions& options) {
    lang::SetLanguageObject(std::make_unique<lang::TBsLocale>());
    // On failure the box is shown and the language object dropped, so the English defaults stay.
    if (lang::LanguageObject()->LoadLib(options.languageLibrary)) {
        ApplyLanguageStrings();
    } else {
        AskBox(this, QMessageBox::Critical, "Error", "Can not load Peltrane.dll", QMessageBox::Ok,
               QMessageBox::Ok);
        lang::DropLanguageObject();
    }
    ApplyLanguageStrings();
    // The caption comes from texts_ whichever branch ran.
    setWindowTitle(texts_[kCaptionText]);
}

// Titles come from identifiers 11380 upward, one per column, and messages from 11430 upward in
// slot order; for example, slot kSaveQuestionText+2 takes 11432.
void TMainForm::ApplyLanguageStrings() {
    if (lang::LanguageObject() == nullptr) return;
    for (int i = 0; i <= kColumns; ++i)
        texts_[static_cast<std::size_t>(i)] = lang::LanguageText(11380 + i);
    texts_[kCaptionText] = lang::LanguageText(11387);
    for (int i = kSaveQuestionText; i <= kPasteLeftText; ++i)
        texts_[static_cast<std::size_t>(i)] = lang::LanguageText(11430 + i - kSaveQuestionText);
    std::array<QString, kColumns + 1> titles;
    // Only the first kColumns+1 texts are titles; the message slots are not copied.
    std::copy_n(texts_.begin(), titles.size(), titles.begin());
    grid_->Model()->SetTitles(titles);

    searchCB_->clear();
    // The search modes are named after the first three column titles, and no mode stays chosen.
    searchCB_->addItems({texts_[0], texts_[1], texts_[2]});
    searchCB_->setCurrentIndex(-1);

    for (const MenuText& entry : kMenuTexts) {
        QAction* action = findChild<QAction*>(entry.name);
        if (action == nullptr) continue;
        action->setText(lang::LanguageText(entry.caption));
        SetHint(action, lang::LanguageText(entry.hint));
    }
    // Only the hints change here: the buttons show glyphs alone.
    for (const ToolButtonEntry& entry : kMainButtons)
        if (auto* button = findChild<toolbars::TToolbarButton*>(entry.name))
            button->SetHint(lang::LanguageText(entry.hint));
    if (auto* find = findChild<toolbars::TToolbarButton*>(kSearchButton.name))
        find->SetHint(lang::LanguageText(kSearchButton.hint));
}

void TMainForm::InitGridColumns() {
    std::array<QString, kColumns + 1> titles;
    std::copy_n(texts_.begin(), titles.size(), titles.begin());
    // Widths come from the titles and kColumnDigits, so this runs after the language texts are in
    // place.
    grid_->SetColumnWidths(titles, kColumnDigits);
}

void TMainForm::FormShow() {
    InitGridColumns();
    // The default file is opened only if it exists; otherwise the grid stays empty and unnamed.
    if (QFileInfo::exists(itemfile::kDefaultPluFile)) OpenPluFile(itemfile::kDefaultPluFile);
}

void TMainForm::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // showEvent can come again after the window is hidden and shown; shown_ keeps FormShow to the
    // first show.
    if (shown_) return;
    shown_ = true;
    Guarded(this, [&] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* e) {
    // Starts false: if FormCloseQuery throws, Guarded reports the error and the window stays open.
    bool close = false;
    Guarded(this, [&] { close = FormCloseQuery(); });
    if (close)
        e->accept();
    else
        e->ignore();
}

bool TMainForm::eventFilter(QObject* object, QEvent* event) {
    if (object == searchEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Guarded(this, [&] { FindItem(); });
            // Consumed, so Return does not reach the line edit or the form.
            return true;
        }
    }
    return QMainWindow::eventFilter(object, event);
}

void TMainForm::SetCaption() {
    // With the caption "PLU Editor" and the file "/data/a.plu", the title reads "PLU
    // Editor~[/data/a.plu]".
    setWindowTitle(fileName_.isEmpty() ? texts_[kCaptionText]
                                       : texts_[kCaptionText] + "~[" + fileName_ + "]");
}

// ---- file commands

bool TMainForm::FormCloseQuery() {
    return QuerySaveChanges();
}

bool TMainForm::QuerySaveChanges() {
    if (!modified_) return true;
    const int answer =
        AskBox(this, QMessageBox::Warning, "Warning", texts_[kSaveQuestionText],
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::No) return true;
    // Any answer other than Yes or No, Cancel or Escape included, keeps the table and stops the
    // caller.
    if (answer != QMessageBox::Yes) return false;
    // Going on is safe only once the table is in a file.
    return ValidateActiveGrid(true) && FileSave1Execute();
}

void TMainForm::NewPluFile() {
    ScopedHourglass hourglass;
    SetGridEditing(grid_, false);
    ClearGridCells(grid_);
    fileName_.clear();
    // With no identity, a later save has no opened file to compare against.
    identity_ = {};
    setWindowTitle(texts_[kCaptionText]);
    modified_ = false;
}

bool TMainForm::OpenPluFile(const QString& path) {
    // A scratch table: a file that cannot be read leaves the shown one as it was.
    itemfile::PluTable scratch;
    itemfile::FileIdentity identity;
    itemfile::Status status;
    bool linesLeft = false;
    int markLine = 0;
    {
        ScopedHourglass hourglass;
        status = itemfile::ReadPluFile(scratch, FilePath(path), &identity, &linesLeft, &markLine);
    }
    // NotFound goes on like success: the grid takes the scratch table, and the path becomes the
    // file name.
    if (!status.ok() && status.code != itemfile::Status::Code::NotFound) {
        ShowErrorBox(this, QString::fromLocal8Bit(status.message.c_str()));
        return false;
    }
    {
        ScopedHourglass hourglass;
        SetGridEditing(grid_, false);
        // The whole table is replaced in one edit of the model.
        grid_->Model()->Edit([&](PluSheet& s) { s.Assign(std::move(scratch)); });
        // Kept absolute so that SavePluFile's same-file test matches whatever the current
        // directory is later.
        fileName_ = QFileInfo(path).absoluteFilePath();
        identity_ = identity;
        modified_ = false;
        SetCaption();
    }
    // The lines past the table's last row are not read: said before a save can drop them.
    // So are the lines after an end-of-file byte (a copy joined behind an old file), which the
    // console still reads.
    if (linesLeft) {
        AskBox(this, QMessageBox::Warning, "Warning", texts_[kLinesLeftText], QMessageBox::Ok,
               QMessageBox::Ok);
    } else if (markLine > 0) {
        // The text is formatted in the charset bytes, with the line as a 64-bit argument for %d,
        // then turned back into a QString.
        const QString text = lang::FromCharset(lang::FormatLanguageText(
            lang::ToCharset(texts_[kEndMarkText]), {lang::FormatArg(std::int64_t{markLine})}));
        AskBox(this, QMessageBox::Warning, "Warning", text, QMessageBox::Ok, QMessageBox::Ok);
    }
    return true;
}

bool TMainForm::SavePluFile(const QString& path) {
    // Puts the editor's text into the table, so the write holds what the user sees.
    grid_->CommitEditor();
    const std::string file = FilePath(path);
    const itemfile::PluTable& table = grid_->Model()->Sheet().Table();
    // Over the file the table came from, a change another program made since is not lost
    // without a question.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // Only a save over the opened file passes identity_; a save under another path skips the
    // change check.
    const bool sameFile =
        !fileName_.isEmpty() && QFileInfo(fileName_).absoluteFilePath() == absolute;
    itemfile::FileIdentity written;
    itemfile::Status status;
    {
        ScopedHourglass hourglass;
        status = itemfile::WritePluFile(table, file, sameFile ? &identity_ : nullptr, &written);
    }
    // Changed means the file differs from identity_; on Yes it is written again without a check.
    if (status.code == itemfile::Status::Code::Changed) {
        const QString question = lang::FromCharset(
            lang::FormatLanguageText(lang::ToCharset(texts_[kChangedFileText]),
                                     {lang::FormatArg(lang::ToCharset(absolute))}));
        if (AskBox(this, QMessageBox::Warning, "Warning", question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return false;
        ScopedHourglass hourglass;
        status = itemfile::WritePluFile(table, file, nullptr, &written);
    }
    if (!status.ok()) {
        ShowErrorBox(this, QString::fromLocal8Bit(status.message.c_str()));
        return false;
    }
    // The next save checks against this write, not the state at opening; callers set fileName_.
    identity_ = written;
    modified_ = false;
    return true;
}

void TMainForm::FileNew1Execute() {
    if (QuerySaveChanges()) NewPluFile();
}

void TMainForm::FileOpen1Execute() {
    if (!QuerySaveChanges()) return;
    openDialog_->setDirectory(QDir::currentPath());
    const QString chosen = RunFileDialog(*openDialog_);
    if (!chosen.isEmpty()) OpenPluFile(chosen);
}

bool TMainForm::FileSave1Execute() {
    if (!ValidateActiveGrid(true)) return false;
    QString name = fileName_;
    if (name.isEmpty()) {
        // With no name, the default file is written directly only if it does not exist yet;
        // otherwise Save As asks for a name.
        if (QFileInfo::exists(itemfile::kDefaultPluFile)) return FileSaveAs1Execute();
        name = itemfile::kDefaultPluFile;
    }
    if (!SavePluFile(name)) return false;
    fileName_ = name;
    return true;
}

bool TMainForm::FileSaveAs1Execute() {
    if (!ValidateActiveGrid(true)) return false;
    saveDialog_->setDirectory(QDir::currentPath());
    const QString chosen = RunFileDialog(*saveDialog_);
    if (chosen.isEmpty() || !SavePluFile(chosen)) return false;
    // Made absolute, like OpenPluFile does, for the same-file test of later saves.
    fileName_ = QFileInfo(chosen).absoluteFilePath();
    SetCaption();
    return true;
}

void TMainForm::FileExit1Execute() {
    // close() goes through closeEvent, so unsaved changes are asked about there.
    close();
}

void TMainForm::HelpAbout1Execute() {
    aboutBox_->exec();
}

// ---- clipboard, rows, search

bool TMainForm::PrepareEdit() {
    // A command that changes cells closes the open one, and only through its check: a cell that
    // fails stays open and the command does nothing.
    return !grid_->Editing() || ValidateCurrentCell(grid_);
}

void TMainForm::EditCopy1Execute() {
    // Copy changes no cells, so the editor's text is taken without a cell check.
    grid_->CommitEditor();
    // CopyText gives charset bytes, turned into a QString for the clipboard.
    QApplication::clipboard()->setText(
        lang::FromCharset(grid_->Model()->Sheet().CopyText(grid_->Selection())));
}

void TMainForm::EditCut1Execute() {
    if (!PrepareEdit()) return;
    const CellRect block = grid_->Selection();
    // Taken before Clear; afterwards the block holds only empty cells.
    const QString text = lang::FromCharset(grid_->Model()->Sheet().CopyText(block));
    grid_->Model()->Edit([&](PluSheet& s) { s.Clear(block); });
    QApplication::clipboard()->setText(text);
    modified_ = true;
}

void TMainForm::EditPaste1Execute() {
    const QString clip = QApplication::clipboard()->text();
    // Checked before PrepareEdit, so a refused clipboard leaves an open cell as it was.
    if (const std::optional<char32_t> c = lang::FirstCharNotInCharset(clip)) {
        ShowErrorBox(this, lang::CharNotInCharsetMessage(*c));
        return;
    }
    if (!PrepareEdit()) return;
    const Bytes text = lang::ToCharset(clip);
    const CellRect block = grid_->Selection();
    // The lines below the last row are not pasted: said first, and the user may keep the table.
    if (const int left = PluSheet::LinesPastTheEnd(text, block.top); left > 0) {
        const QString question = lang::FromCharset(lang::FormatLanguageText(
            lang::ToCharset(texts_[kPasteLeftText]), {lang::FormatArg(std::int64_t{left})}));
        if (AskBox(this, QMessageBox::Warning, "Warning", question,
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
    }
    // The paste starts at the top-left cell of the selection.
    grid_->Model()->Edit([&](PluSheet& s) { s.Paste(text, block.top, block.left); });
    modified_ = true;
}

void TMainForm::InsertAcExecute() {
    if (!PrepareEdit()) return;
    const int row = grid_->Row();
    // Edit returns InsertRow's result; false means the table is full.
    if (!grid_->Model()->Edit([&](PluSheet& s) { return s.InsertRow(row); })) {
        AskBox(this, QMessageBox::NoIcon, "Error", texts_[kInsertFailedText], QMessageBox::Ok,
               QMessageBox::Ok);
        return;
    }
    // The cursor goes to the name column of the new row.
    grid_->MoveTo(kNameColumn, row);
    modified_ = true;
}

void TMainForm::DeleteAcExecute() {
    if (!PrepareEdit()) return;
    const int row = grid_->Row();
    grid_->Model()->Edit([&](PluSheet& s) { s.DeleteRow(row); });
    modified_ = true;
}

void TMainForm::SearchAcExecute() {
    FindItem();
}

void TMainForm::FindItem() {
    // The cell being edited is searched with the text its editor shows.
    grid_->CommitEditor();
    const Bytes text = lang::ToCharset(searchEdit_->text());
    // An empty search text does nothing and shows no message.
    if (text.empty()) return;
    const int mode = searchCB_->currentIndex();
    // The current row is passed to Find as the search start.
    const std::optional<int> row = grid_->Model()->Sheet().Find(mode, text, grid_->Row());
    if (row) {
        grid_->MoveTo(grid_->Col(), *row);
    } else if (mode != 0) {
        AskBox(this, QMessageBox::NoIcon, "Warning", texts_[kSearchFailedText], QMessageBox::Ok,
               QMessageBox::Ok);
    }
}

// ---- grid rules

void TMainForm::SetGridEditing(TMyStringGrid* grid, bool on) {
    grid->SetEditing(on);
    // Each call guards the editor the grid has at that moment.
    if (grid->Editor()) lang::GuardCharset(grid->Editor(), CharsetRefusalHooks());
    // Opening an editor marks the table modified even if the cell keeps its text.
    if (on) modified_ = true;
}

bool TMainForm::ValidateCurrentCell(TMyStringGrid* grid, bool saving) {
    // The check must see the typed text, not the cell's text from before.
    grid->CommitEditor();
    const int column = grid->Col(), row = grid->Row();
    const CellCheck check = grid->Model()->Edit(
        [&](PluSheet& s) { return s.ValidateCell(column, row, CellDecimalSeparator()); });
    switch (check.result) {
    case CellCheck::Result::Ok:
        // The editor closes only on a passing check.
        SetGridEditing(grid, false);
        return true;
    case CellCheck::Result::Invalid:
        Beep();
        // The editor is kept or reopened so the user can correct the cell.
        SetGridEditing(grid, true);
        // A beep alone would leave the user to think the file saved.
        if (saving) ShowCellBox(grid, lang::FromCharset(check.message));
        return false;
    case CellCheck::Result::Duplicate:
        // The box ends the command: the editing state stays as it was.
        ShowCellBox(grid, lang::FromCharset(check.message));
        return false;
    }
    return false;
}

bool TMainForm::ValidateActiveGrid(bool saving) {
    // The grid itself or its cell editor: an edited cell is checked before it is saved, also
    // while the keys go to a floating bar.
    QWidget* focused = focusWidget();
    // An open editor is always checked; otherwise only when the focus is in the grid.
    if (grid_->Editing() ||
        (focused != nullptr && (focused == grid_ || grid_->isAncestorOf(focused))))
        return ValidateCurrentCell(grid_, saving);
    return true;
}

void TMainForm::ShowCellBox(TMyStringGrid* grid, const QString& message) {
    // The box is about the cell: once it closes, the keys go there, not back to a floating
    // bar's field that had them before.
    if (grid->Editor())
        grid->Editor()->setFocus(Qt::OtherFocusReason);
    else
        grid->setFocus(Qt::OtherFocusReason);
    // Only the floating bars of this form give the typing back.
    for (toolbars::TCustomToolWindow* bar : toolbars::FloatingToolWindows())
        if (bar->ToolWindowParentForm() == this) bar->LeaveTypingToForm();
    ShowErrorBox(this, message);
}

bool TMainForm::AcceptKeyForCell(TMyStringGrid* grid, QChar key) {
    const QLineEdit* editor = grid->Editor();
    const Bytes text = editor ? lang::ToCharset(editor->text())
                              : grid->Model()->Sheet().Cell(grid->Row(), grid->Col());
    const Bytes typed = lang::ToCharset(QString(key));
    // A character with no charset byte is judged as '?', and only the first byte of the typed key
    // counts.
    return itemeditor::AcceptKeyForCell(grid->Col(), text, editor && editor->hasSelectedText(),
                                        typed.empty() ? '?' : typed[0], CellDecimalSeparator());
}

void TMainForm::ClearSelectedCells(TMyStringGrid* grid) {
    const CellRect block = grid->Selection();
    grid->Model()->Edit([&](PluSheet& s) { s.Clear(block); });
    modified_ = true;
}

void TMainForm::ClearGridCells(TMyStringGrid* grid) {
    // Covers rows 1 to kRows and columns 1 to kColumns; modified_ is left for the caller.
    grid->Model()->Edit([](PluSheet& s) { s.Clear({1, 1, kRows, kColumns}); });
}

void TMainForm::PLUGridSelectCell(int column, int row, bool& canSelect) {
    // Clicking the current cell again does nothing; a move away is refused while the cell fails
    // its check.
    if (column != grid_->Col() || row != grid_->Row()) canSelect = ValidateCurrentCell(grid_);
}

void TMainForm::PLUGridExit() {
    // On failure the focus returns to the editor or the grid, so the bad cell stays in front.
    if (ValidateCurrentCell(grid_)) return;
    if (grid_->Editor())
        grid_->Editor()->setFocus(Qt::OtherFocusReason);
    else
        grid_->setFocus(Qt::OtherFocusReason);
}

void TMainForm::PLUGridDblClick() {
    SetGridEditing(grid_, true);
}

void TMainForm::PLUGridKeyDown(int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        // With no editor open, the grid moves as usual.
        if (!grid_->Editing()) return;
        if (!ValidateCurrentCell(grid_) || (key == Qt::Key_Up && grid_->Row() == 1) ||
            (key == Qt::Key_Down && grid_->Row() == kRows))
            key = 0;
        return;
    }
    if (key == Qt::Key_Delete) {
        // Delete empties the selection only when no cell is open; in an editor it deletes text.
        if (!grid_->Editing()) ClearSelectedCells(grid_);
        return;
    }
    if (key == Qt::Key_Escape) {
        // The edit is taken back: the cell closes with the text it had when it opened.
        if (!grid_->Editing()) return;
        grid_->RestoreOpenedText();
        SetGridEditing(grid_, false);
        key = 0;
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        const bool valid = ValidateCurrentCell(grid_);
        key = 0;
        if (!valid) return;
        const int column = grid_->Col(), row = grid_->Row();
        // At the last column of row 3, Enter moves to kNameColumn of row 4; at the last column of
        // row kRows it stays.
        if (column < kColumns)
            grid_->MoveTo(column + 1, row);
        else if (row < kRows)
            grid_->MoveTo(kNameColumn, row + 1);
        return;
    }
    if (key == Qt::Key_F2) {
        SetGridEditing(grid_, true);
        key = 0;
    }
}

void TMainForm::PLUGridKeyPress(QChar& key) {
    // Control characters pass unchanged to the grid.
    if (key.unicode() < 32) return;
    // Refused before typing over the cell empties it.
    if (lang::FirstCharNotInCharset(QString(key))) {
        Beep();
        key = QChar();
        return;
    }
    if (!grid_->Editing()) {
        // Typing over a cell replaces its text; the editor opens on the old one first, which
        // Escape puts back.
        const QChar typed = key;
        key = QChar();
        SetGridEditing(grid_, true);
        if (grid_->Editor()) grid_->Editor()->clear();
        grid_->Model()->SetCellText(grid_->Row(), grid_->Col(), QString());
        // The typed character goes to the freshly emptied editor, so it becomes the cell's first
        // character.
        grid_->SendCharToEditor(typed);
        return;
    }
    const Bytes typed = lang::ToCharset(QString(key));
    if (typed.size() == 1) {
        // CellKey can give another byte for this column; the key is then replaced with that
        // character before the check.
        const char cellKey = itemeditor::CellKey(grid_->Col(), typed[0], CellDecimalSeparator());
        if (cellKey != typed[0]) key = lang::FromCharset(Bytes(1, cellKey)).at(0);
    }
    if (!AcceptKeyForCell(grid_, key)) {
        Beep();
        // An empty QChar drops the refused key.
        key = QChar();
    }
}

// ---- program

int SorvaneMain(int argc, char** argv, const std::function<void(TMainForm&)>& onShown) {
    // A write past the file-size limit then fails with EFBIG, which the save reports, instead
    // of ending the editor with unsaved edits.
    std::signal(SIGXFSZ, SIG_IGN);
    // Kept until exec returns, so the application lives as long as the form.
    const auto app = programstart::OpenApplication(argc, argv, "sorvane");
    TMainForm form;
    form.show();
    // Runs once the event loop starts; form and onShown outlive it because exec returns only after
    // the loop ends.
    if (onShown) QTimer::singleShot(0, &form, [&form, &onShown] { onShown(form); });
    // Lets a test see that the program reached its message loop.
    if (qEnvironmentVariableIsSet("FPRN_SORVANE_READY"))
        QTimer::singleShot(0, &form, [] {
            // Prints the process id and flushes, so a reader of stdout sees the line at once.
            std::printf("ready %d\n", static_cast<int>(::getpid()));
            std::fflush(stdout);
        });
    return QApplication::exec();
}

} // namespace fprn::itemeditor

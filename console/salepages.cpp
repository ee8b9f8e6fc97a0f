// Pages 6 to 9, 19 and 24: cash into and out of the drawer, the sale page with its sale list,
// item cancellation, discount or increase and subtotal, the payments and the system number,
// the receipt's close and cancellation, and the return and sale of packages.
#include "salepages.h"

#include "currencyedit.h"
#include "fieldreadings.h"
#include "formcontrols.h"
#include "itemstock.h"
#include "language.h"
#include "languagetable.h"
#include "languagetext.h"
#include "mainform.h"
#include "messagebox.h"
#include "pageedits.h"
#include "replydecode.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace fprn::console {

namespace {

using editcontrols::TCurrencyEdit;

// Where every back button on these pages is placed.
constexpr QPoint kBackAt(592, 340);
// 999999.99 in cents, the upper limit named in the price-range message.
constexpr Money kMaxPrice{99999999};
constexpr int kMessagePriceRange = 11444;
constexpr int kMessageNoItemFile = 11445;
constexpr int kCaptionDiscount = 11099;
constexpr int kCaptionIncrease = 11100;
// The system number is padded with spaces to this width before it is sent.
constexpr std::size_t kSystemNumberWidth = 16;
// The printer's refusal of a command its receipt state does not allow ("E005").
constexpr std::int32_t kSequenceRefused = 5;

// Kept per form through GroupState; only ReceiptStarted reaches it.
struct SaleState {
    bool receiptStarted = false;
};

template <typename T = QWidget> T* Get(TMainForm& form, const char* name) {
    return form.Control<T>(QString::fromLatin1(name));
}
QLineEdit* Edit(TMainForm& form, const char* name) {
    return Get<QLineEdit>(form, name);
}
TCurrencyEdit* Currency(TMainForm& form, const char* name) {
    return Get<TCurrencyEdit>(form, name);
}
// The name the user knows a field by: the caption of its label or button.
QString Named(TMainForm& form, const char* labelOrButton) {
    return FieldName(Get(form, labelOrButton));
}
bool Checked(TMainForm& form, const char* radio) {
    return Get<QRadioButton>(form, radio)->isChecked();
}
void Enable(TMainForm& form, const char* button, bool enabled) {
    form.Button(QString::fromLatin1(button))->setEnabled(enabled);
}

// A sum the pages show (the receipt total, a package total, the amount left to pay): its own
// text, read back exactly; 0 when it is none.
Money Sum(const QString& text) {
    return LocaleFixed<2>(lang::ToCharset(text)).value_or(Money{});
}
Money Sum(TMainForm& form, const char* edit) {
    return Sum(Edit(form, edit)->text());
}
QString SumText(Money value) {
    return lang::FromCharset(FixedText(value));
}
void SetSum(TMainForm& form, const char* edit, Money value) {
    Edit(form, edit)->setText(SumText(value));
}
// A currency edit's figure as its value reads: 0 for an empty text or one that is no number.
template <int Places> Fixed<Places> EditFigure(const TCurrencyEdit* edit) {
    return LocaleFixed<Places>(edit->Text().toStdString()).value_or(Fixed<Places>{});
}

QStringList FieldsOf(const SaleLine& line) {
    QStringList fields;
    // Latin-1 keeps every byte as it is.
    for (const std::string& f : line) fields << QString::fromLatin1(f.data(), qsizetype(f.size()));
    return fields;
}

// A second role keeps stockInFile beside the fields in Qt::UserRole, because the shown text can
// never be split back into a line.
constexpr int kStockInFileRole = Qt::UserRole + 1;

// Fields absent from the stored list stay empty; toLatin1 gives back the bytes FieldsOf stored.
SaleLine LineOf(const QListWidgetItem* item) {
    SaleLine line;
    const QStringList fields = item->data(Qt::UserRole).toStringList();
    for (int i = 0; i < kSaleFieldCount && i < fields.size(); ++i)
        line[static_cast<std::size_t>(i)] = fields[i].toLatin1().toStdString();
    line.stockInFile = item->data(kStockInFileRole).toBool();
    return line;
}

QListWidgetItem* NewLineItem(const SaleLine& line) {
    // The visible text goes through the charset conversion, while the data roles keep the raw
    // bytes.
    auto* item = new QListWidgetItem(lang::FromCharset(SaleLineText(line)));
    item->setData(Qt::UserRole, FieldsOf(line));
    item->setData(kStockInFileRole, line.stockInFile);
    return item;
}

// Whether the printer holds an open receipt, by its software status (dumped as every reply is,
// but not shown on its page); nothing when the query failed, its box saying why.
std::optional<bool> PrinterHoldsReceipt(TMainForm& form) {
    std::string reply;
    std::int32_t size = 0;
    // The lambda is called once with no buffer, where *n gives the reply size, and again with a
    // buffer; the copy is clamped to the size reported in the first call.
    if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            form.User().cmSoftwareStatus(r, b, n);
            if (!b) {
                size = *n;
            } else if (r->Code >= 0) {
                reply.assign(b, static_cast<std::size_t>(std::clamp<std::int32_t>(*n, 0, size)));
            }
        }))
        return std::nullopt;
    const std::optional<SoftwareStatus> status = ParseSoftwareStatus(reply, "", "");
    // A reply that cannot be parsed also gives nothing, so a caller comparing the result with true
    // or false does nothing in that case.
    if (!status) return std::nullopt;
    return status->receiptOpen;
}

// Every stock update of a receipt's lines, reported together.
void ReportStock(TMainForm& form, const itemfile::Status& status) {
    ReportStockFailures(form, {status});
}

// "Cash Into Drawer" and "Paid Out".
void BuildDrawerPages(TMainForm& form) {
    QWidget* in = form.Page(6);
    NewLabel(in, "lblCashIntoDrawer", QPoint(16, 20));
    NewEdit(in, "ReceiveAccountEdit", QRect(100, 16, 140, 26), 10);
    form.OnClick(NewButton(in, "bbtnReceiveCash", QRect(16, 60, 150, 30)), [&form] {
        // With no default, an empty field sends nothing.
        const std::optional<double> amount = TypedNumber(
            Edit(form, "ReceiveAccountEdit"), Named(form, "lblCashIntoDrawer"), std::nullopt);
        if (!amount) return;
        // The menu page comes back only once the printer has accepted.
        if (form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
                form.User().cmReceiveCash(r, *amount, b, n);
            }))
            form.ShowPage(1);
    });
    form.AddBackButton(6, "BackBtn5", kBackAt);

    QWidget* out = form.Page(7);
    NewEdit(out, "PaidOutEdit", QRect(16, 16, 140, 26), 10);
    form.OnClick(NewButton(out, "PaidOutBtn1", QRect(16, 60, 150, 30)), [&form] {
        const std::optional<Money> amount =
            TypedFixed<2>(Edit(form, "PaidOutEdit"), Named(form, "PaidOutBtn1"), std::nullopt);
        if (!amount) return;
        if (form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
                form.User().cmPaidOut(r, amount->Value(), b, n);
            }))
            form.ShowPage(1);
    });
    form.AddBackButton(7, "BackBtn6", kBackAt);
}

// Cancels the selected line on the printer, then removes it, takes its total off edTotal and gives
// its quantity back to the item file. A line without a current and selected item does nothing.
// Unreadable figures in the line are sent as 0.
void CancelItem(TMainForm& form) {
    QListWidget* list = SaleList(form);
    QListWidgetItem* item = list->currentItem();
    if (!item || !item->isSelected()) return;
    const SaleLine line = LineOf(item);
    const Quantity quantity = PlainFixed<3>(line[kSaleQty]).value_or(Quantity{});
    const Money price = PlainFixed<2>(line[kSalePrice]).value_or(Money{});
    const Money returnPrice = PlainFixed<2>(line[kSaleReturnPrice]).value_or(Money{});
    // "C" gives "03", the same department DepartmentCode sent at sale time for index 2.
    const std::string department = LetterDepartmentCode(line[kSaleLetter]);
    bool sized = false;
    if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            // The first call is the size query; only the second carries the line's values.
            if (!sized) { // the size query needs no item
                sized = true;
                form.User().cmCancelItem(r, 0, "", 0, "", "", 0, 0, b, n);
                return;
            }
            form.User().cmCancelItem(r, quantity.Value(), line[kSaleUnit].c_str(), price.Value(),
                                     department.c_str(), line[kSaleName].c_str(),
                                     returnPrice > Money{} ? 1 : 0, returnPrice.Value(), b, n);
        }))
        return;
    // takeItem hands the item over, so it is deleted here.
    delete list->takeItem(list->row(item));
    // Nothing stays selected: a second click must not cancel the neighbouring line.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    // The subtraction uses the line's stored total, so any discount already on the line is removed
    // with it.
    SetSum(form, "edTotal",
           Sum(form, "edTotal") - PlainFixed<2>(line[kSaleTotal]).value_or(Money{}));
    // A sale that did not reach the file has nothing in it to undo.
    if (!PluFileName(form).empty() && line.stockInFile)
        ReportStock(form, AdjustPluStock(form, line[kSaleBarcode], false, quantity));
}

// Sends one discount or increase to the printer, on the last line (base 0) or the whole subtotal
// (base 1), as a rate in percent or an amount in whole units. The same change is then applied to
// the line totals and edTotal.
void Discount(TMainForm& form) {
    const int base = Checked(form, "rbDiscBase1") ? 0 : 1;
    const bool discount = Checked(form, "rbDiscCmd1");
    const bool rateMode = Checked(form, "rbDiscAmt1");
    QLineEdit* edit = Edit(form, "edDiscRate");
    const QString name = Named(form, "lblChangeAmt");
    // An empty field sends no change, as it always did.
    std::optional<double> typed;
    if (rateMode) {
        typed = TypedNumber(edit, name, 0.0);
    } else if (std::optional<std::int32_t> amount = TypedInteger(edit, name, 0)) {
        typed = *amount;
    }
    if (!typed) return;
    std::int32_t value = 0;
    if (rateMode) {
        // Hundredths of a percent, ties to even.
        double hundredths = std::nearbyint(*typed * 100);
        // Written as a negation so that NaN fails the test as well and throws.
        if (!(std::fabs(hundredths) <= std::numeric_limits<std::int32_t>::max()))
            throw ConversionError("'" + EditBytes(edit) + "' is no rate that can be sent");
        value = static_cast<std::int32_t>(hundredths);
    } else {
        value = static_cast<std::int32_t>(*typed);
    }
    if (!form.RunCommand(PortKind::User, "32", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            form.User().cmDiscount(r, base, value, discount ? 1 : 0, rateMode ? 1 : 0, b, n);
        }))
        return;
    std::vector<SaleLine> lines = SaleLines(form);
    // The lines it changes: the last one, or every one for the subtotal.
    const std::size_t from = base == 0 && !lines.empty() ? lines.size() - 1 : 0;
    std::vector<Money> amounts;
    Money changed;
    for (std::size_t i = from; i < lines.size(); ++i) {
        amounts.push_back(PlainFixed<2>(lines[i][kSaleTotal]).value_or(Money{}));
        changed = changed + amounts.back();
    }
    // Taken once on what it changes, as the printer takes it (a fixed amount in whole units);
    // the lines then share it so that they add up to the total shown.
    Money change = rateMode ? RateChange(changed, value) : Money{std::int64_t{value} * 100};
    if (discount) change = -change;
    const std::vector<Money> parts = SpreadChange(change, amounts);
    Money total = Sum(form, "edTotal");
    for (std::size_t k = 0; k < parts.size(); ++k) {
        lines[from + k][kSaleTotal] = FixedText(amounts[k] + parts[k]);
        total = total + parts[k];
    }
    // For the last line only that item is replaced, so the other items keep their stock flags
    // untouched; the subtotal rebuilds the whole list.
    if (base == 0) {
        if (!lines.empty()) {
            QListWidget* list = SaleList(form);
            delete list->takeItem(list->count() - 1);
            AppendSaleLine(form, lines.back());
        }
    } else {
        SetSaleLines(form, lines);
    }
    SetSum(form, "edTotal", total);
    // After one change, neither another discount nor an item cancel is allowed; the next sold item
    // enables the discount button again.
    Enable(form, "bbtnDiscount", false);
    Enable(form, "btnCancelItem", false);
}

// The discount button names what it does; without a language object its built-in captions.
void rbDiscCmd1Click(TMainForm& form) {
    const bool discount = Checked(form, "rbDiscCmd1");
    QString caption = lang::LanguageObject()
                          ? lang::LanguageText(discount ? kCaptionDiscount : kCaptionIncrease)
                          : BuiltInCaption(discount ? "bbtnDiscount" : "rbDiscCmd2");
    form.Button(QStringLiteral("bbtnDiscount"))->setText(caption);
}

void rbDiscAmt1Click(TMainForm& form) {
    const bool rate = Checked(form, "rbDiscAmt1");
    // A rate takes up to 4 characters and an amount up to 10; the percent mark shows only for a
    // rate.
    Edit(form, "edDiscRate")->setMaxLength(rate ? 4 : 10);
    Get<QLabel>(form, "lbPercentMark")->setVisible(rate);
}

// The cancel page shows only the cancel button. The close page moves the close button into the
// cancel button's place and shows the BitBtn11 back button.
void ShowFooterPage(TMainForm& form, bool cancel) {
    Edit(form, "edFootMsg")->clear();
    QAbstractButton* cancelButton = form.Button(QStringLiteral("bbtnExecCancelRecp"));
    QAbstractButton* closeButton = form.Button(QStringLiteral("bbtnExecCloseRecp"));
    cancelButton->setVisible(cancel);
    closeButton->setVisible(!cancel);
    if (!cancel) {
        closeButton->move(cancelButton->x(), closeButton->y());
        form.Button(QStringLiteral("BitBtn11"))->show();
    }
    form.ShowPage(19);
}

void BuildSalePage(TMainForm& form) {
    QWidget* page = form.Page(8);
    NewLabel(page, "lblBarcode", QPoint(8, 12));
    NewEdit(page, "edBarcode", QRect(96, 8, 140, 26), 13);
    NewLabel(page, "lblPluName", QPoint(250, 12));
    NewEdit(page, "edName", QRect(310, 8, 260, 26), 32);
    NewLabel(page, "lblUnit", QPoint(8, 44));
    NewEdit(page, "edUnit", QRect(96, 40, 60, 26), 4);
    NewLabel(page, "lblQty", QPoint(170, 44));
    NewCurrencyEdit(page, "edQty", QRect(240, 40, 100, 26), "0.000", 0, 3, 0)
        ->SetText(QStringLiteral("1"));
    NewLabel(page, "lblPrice", QPoint(354, 44));
    NewCurrencyEdit(page, "edPrice", QRect(410, 40, 110, 26), "0.00", 0, 2, 0)
        ->SetText(QStringLiteral("0"));
    NewLabel(page, "lblReturnPkgPrice", QPoint(8, 76));
    NewCurrencyEdit(page, "edRtnPrice", QRect(160, 72, 100, 26), "0.00", 0, 2, 0)
        ->SetText(QStringLiteral("0"));
    NewLabel(page, "lblTaxType", QPoint(274, 76));
    NewDropDown(page, "cbDepId", QRect(350, 72, 60, 26),
                {"A", "B", "C", "D", "E", "F", "G", "H", "I"});
    NewLabel(page, "lblSaleTotal", QPoint(430, 76));
    // Read-only: only the code changes the receipt total.
    QLineEdit* total = NewEdit(page, "edTotal", QRect(480, 72, 130, 26));
    total->setReadOnly(true);
    total->setText(QStringLiteral("0"));
    auto* list = new QListWidget(page);
    list->setObjectName(QStringLiteral("SaleList"));
    list->setGeometry(8, 106, 440, 150);

    QGroupBox* from = NewGroupBox(page, "GroupBox4", QRect(456, 104, 256, 50));
    NewRadioButton(from, "rbDiscBase1", QRect(8, 22, 120, 22))->setChecked(true);
    NewRadioButton(from, "rbDiscBase2", QRect(132, 22, 110, 22));
    QGroupBox* how = NewGroupBox(page, "GroupBox14", QRect(456, 158, 256, 50));
    QRadioButton* discount = NewRadioButton(how, "rbDiscCmd1", QRect(8, 22, 120, 22));
    discount->setChecked(true);
    NewRadioButton(how, "rbDiscCmd2", QRect(132, 22, 110, 22));
    NewLabel(page, "lblChangeAmt", QPoint(456, 220));
    NewEdit(page, "edDiscRate", QRect(580, 216, 70, 26), 5);
    NewLabel(page, "lbPercentMark", QPoint(656, 220), QStringLiteral("%"));
    QGroupBox* calc = NewGroupBox(page, "GroupBox13", QRect(456, 250, 256, 50));
    QRadioButton* rate = NewRadioButton(calc, "rbDiscAmt1", QRect(8, 22, 120, 22));
    rate->setChecked(true);
    NewRadioButton(calc, "rbDiscAmt2", QRect(132, 22, 110, 22));
    // The rate or amount choice is hidden, so rate mode stays as checked above.
    calc->hide();
    // toggled fires on checking and unchecking alike, so the caption follows either change.
    QObject::connect(discount, &QRadioButton::toggled, &form,
                     [&form] { form.Guarded([&form] { rbDiscCmd1Click(form); }); });
    QObject::connect(rate, &QRadioButton::toggled, &form,
                     [&form] { form.Guarded([&form] { rbDiscAmt1Click(form); }); });

    form.OnClick(NewButton(page, "btnSaleItem", QRect(8, 264, 104, 30)),
                 [&form] { btnSaleItemClick(form); });
    QPushButton* discountButton = NewButton(page, "bbtnDiscount", QRect(118, 264, 104, 30));
    discountButton->setEnabled(false); // nothing sold yet
    form.OnClick(discountButton, [&form] { Discount(form); });
    form.OnClick(NewButton(page, "btnCancelItem", QRect(228, 264, 104, 30)),
                 [&form] { CancelItem(form); });
    form.OnClick(NewButton(page, "btnPrnSubtotal", QRect(338, 264, 110, 30)),
                 [&form] { form.RunCommand(PortKind::User, "", form.User().cmPrintSubTotal); });
    form.OnClick(NewButton(page, "btnSaleOK", QRect(8, 300, 104, 30)), [&form] {
        const QString total = Edit(form, "edTotal")->text();
        // Nothing sold, nothing to pay: the page would refuse every payment.
        if (total.isEmpty() || SaleList(form)->count() == 0) return;
        // On page 9 the open receipt is guarded by BackBtn8 staying disabled, not by this flag.
        ReceiptStarted(form) = false;
        Enable(form, "BackBtn8", false);
        form.ShowPage(9);
        Get<QLabel>(form, "TotalLabel")->setText(total);
        QLineEdit* cash = Edit(form, "CashEdit");
        // Prefilled with the whole total, so one Cash click settles the receipt.
        cash->setText(total);
        cash->setFocus();
        cash->selectAll();
    });
    form.OnClick(NewButton(page, "btnSaleVoid", QRect(118, 300, 120, 30)),
                 [&form] { ShowFooterPage(form, true); });
    // The batch sale: in the form, shown by nothing.
    QPushButton* batch =
        NewButton(page, "btnSale200", QRect(456, 304, 100, 30), QStringLiteral("Sale Batch"));
    form.OnClick(batch, [&form] { btnSale200Click(form); });
    // Hidden together with its start edit.
    batch->hide();
    QLineEdit* batchStart = NewEdit(page, "edBatch", QRect(562, 306, 60, 26));
    batchStart->setText(QStringLiteral("200"));
    batchStart->hide();
    form.AddBackButton(8, "BackBtn7", kBackAt);
    HookItemLookup(form);
}

// Pays an amount of the given type: 0 is cash with the name " ", and 1 carries the name typed.
// TotalLabel keeps the amount still due: 10.5 due and 4 paid leaves 6.5. Page 1 comes back once
// nothing is due.
void Pay(TMainForm& form, const char* amountEdit, const char* amountLabel, std::int32_t type,
         const std::string& name) {
    // An empty field pays 0, as it always did.
    const std::optional<Money> amount =
        TypedFixed<2>(Edit(form, amountEdit), Named(form, amountLabel), Money{});
    if (!amount) return;
    // Copied out of the lambda so the printer's answer can still be read after a failure.
    TFPrnResult outcome{};
    if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            form.User().cmPayment(r, type, name.c_str(), amount->Value(), b, n);
            outcome = *r;
        })) {
        // The printer no longer holds the receipt (ended or lost there): nothing is left to pay,
        // and the page lets the cashier go.
        if (outcome.Code == -4 && outcome.ErrorNumber == kSequenceRefused &&
            PrinterHoldsReceipt(form) == false)
            Enable(form, "BackBtn8", true);
        return;
    }
    QLabel* label = Get<QLabel>(form, "TotalLabel");
    const Money remaining = Sum(label->text()) - *amount;
    label->setText(SumText(remaining));
    if (remaining <= Money{}) form.ShowPage(1);
}

void BuildPayPage(TMainForm& form) {
    QWidget* page = form.Page(9);
    NewLabel(page, "Label34", QPoint(16, 20));
    NewValueLabel(page, "TotalLabel", QRect(110, 16, 200, 26));
    NewLabel(page, "Label31", QPoint(16, 56));
    NewEdit(page, "CashEdit", QRect(110, 52, 130, 26), 10);
    form.OnClick(NewButton(page, "CashBtn", QRect(250, 50, 80, 30)),
                 [&form] { Pay(form, "CashEdit", "Label31", 0, " "); });
    NewLabel(page, "Label32", QPoint(16, 100));
    NewLabel(page, "Label39", QPoint(32, 128));
    NewEdit(page, "Pay1NameEdit", QRect(110, 124, 220, 26), 20);
    NewLabel(page, "Label40", QPoint(32, 164));
    NewEdit(page, "Pay1Edit", QRect(110, 160, 130, 26), 10);
    form.OnClick(NewButton(page, "Pay1Btn", QRect(250, 158, 80, 30)), [&form] {
        Pay(form, "Pay1Edit", "Label40", 1, EditBytes(Edit(form, "Pay1NameEdit")));
    });
    NewLabel(page, "Label26", QPoint(16, 228));
    NewEdit(page, "edSystemNumber", QRect(130, 224, 200, 26), 16);
    form.OnClick(NewButton(page, "btnSetSysNum", QRect(340, 222, 70, 30)), [&form] {
        std::string number = EditBytes(Edit(form, "edSystemNumber"));
        // A shorter number is padded with spaces to 16 characters; a longer one is sent as it is.
        if (number.size() < kSystemNumberWidth) number.resize(kSystemNumberWidth, ' ');
        form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            form.User().cmSetSysNum(r, number.c_str(), b, n);
        });
    });
    // Enabled only once the printer says that it holds no receipt to pay.
    form.AddBackButton(9, "BackBtn8", kBackAt)->setEnabled(false);
}

void BuildFooterPage(TMainForm& form) {
    QWidget* page = form.Page(19);
    NewLabel(page, "Label78", QPoint(16, 20));
    NewEdit(page, "edFootMsg", QRect(140, 16, 320, 26), 32);
    form.OnClick(NewButton(page, "bbtnExecCancelRecp", QRect(16, 60, 150, 30)), [&form] {
        std::string footer = EditBytes(Edit(form, "edFootMsg"));
        if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
                form.User().cmReceiptCancel(r, footer.c_str(), b, n);
            }))
            return;
        form.ShowPage(1);
        ReceiptStarted(form) = false;
        // Without an item file there is no stock to give back.
        if (PluFileName(form).empty()) return;
        // Every line goes back to stock, also after one that cannot.
        std::vector<itemfile::Status> results;
        // The list is not cleared here, so it still holds the cancelled receipt's lines.
        for (const SaleLine& line : SaleLines(form))
            if (line.stockInFile)
                results.push_back(
                    AdjustPluStock(form, line[kSaleBarcode], false,
                                   PlainFixed<3>(line[kSaleQty]).value_or(Quantity{})));
        // Failures are reported together, after every line has been tried.
        ReportStockFailures(form, results);
    });
    form.OnClick(NewButton(page, "bbtnExecCloseRecp", QRect(180, 60, 150, 30)), [&form] {
        std::string footer = EditBytes(Edit(form, "edFootMsg"));
        if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
                form.User().cmReceiptClose(r, footer.c_str(), b, n);
            }))
            return;
        form.ShowPage(1);
        ReceiptStarted(form) = false;
    });
    form.AddBackButton(19, "BitBtn11", kBackAt);
}

using PackageCommand = void (*TovarinApi::*)(TFPrnResult*, double, const char*, double, const char*,
                                             char*, std::int32_t*);
using PackagePayment = void (*TovarinApi::*)(TFPrnResult*, std::int32_t, char*, std::int32_t*);

// Sends one package line, returned or sold, and adds its amount to that kind's running total,
// rounded as LineAmount rounds. The fields are then reset for the next line. The back button stays
// disabled until a package payment is tried.
void PackageLine(TMainForm& form, PackageCommand command, const char* runningTotal) {
    // Empty fields send 0, as they always did.
    const std::optional<Money> price =
        TypedFixed<2>(Edit(form, "edPrice2"), Named(form, "Label94"), Money{});
    if (!price) return;
    const std::optional<Quantity> quantity =
        TypedFixed<3>(Edit(form, "edQty2"), Named(form, "Label96"), Quantity{});
    if (!quantity) return;
    std::string unit = EditBytes(Edit(form, "edUnit2"));
    std::string name = EditBytes(Edit(form, "edName2"));
    if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            (form.User().*command)(r, quantity->Value(), unit.c_str(), price->Value(), name.c_str(),
                                   b, n);
        }))
        return;
    // The running total grows only after the printer has accepted the line.
    SetSum(form, runningTotal, Sum(form, runningTotal) + LineAmount(*quantity, *price));
    Edit(form, "edName2")->clear();
    Edit(form, "edUnit2")->clear();
    Edit(form, "edPrice2")->setText(QStringLiteral("0"));
    Edit(form, "edQty2")->setText(QStringLiteral("1"));
    Edit(form, "edName2")->setFocus();
    Enable(form, "BitBtn15", false);
}

void PackagePay(TMainForm& form, PackagePayment command) {
    const bool paid =
        form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            (form.User().*command)(r, 0, b, n);
        });
    // Refused too: what would let the printer pay (cash into the drawer) is on another page.
    Enable(form, "BitBtn15", true);
    if (paid) form.ShowPage(1);
}

void BuildPackagePage(TMainForm& form) {
    QWidget* page = form.Page(24);
    const struct {
        const char *label, *edit, *text;
        int width, maxLength;
    } rows[] = {{"Label92", "edName2", "", 260, 32},
                {"Label94", "edPrice2", "0", 120, 0},
                {"Label100", "edUnit2", "", 60, 4},
                {"Label96", "edQty2", "1", 120, 0}};
    // Rows are 36 apart, starting at y 16.
    int y = 16;
    for (const auto& row : rows) {
        NewLabel(page, row.label, QPoint(16, y + 4));
        NewEdit(page, row.edit, QRect(110, y, row.width, 26), row.maxLength)
            ->setText(QString::fromLatin1(row.text));
        y += 36;
    }
    NewLabel(page, "Label102", QPoint(420, 20));
    for (const char* name : {"edTotal2", "edTotal3"}) {
        // name[7] is the final digit: "edTotal2" goes at y 16 and "edTotal3" at y 52.
        QLineEdit* sum = NewEdit(page, name, QRect(480, name[7] == '2' ? 16 : 52, 130, 26));
        sum->setReadOnly(true);
        sum->setText(QStringLiteral("0"));
    }
    form.OnClick(NewButton(page, "btnExecRtnPck", QRect(16, 168, 160, 30)),
                 [&form] { PackageLine(form, &TovarinApi::cmReturnPackage, "edTotal2"); });
    form.OnClick(NewButton(page, "btnSalePackage", QRect(186, 168, 160, 30)),
                 [&form] { PackageLine(form, &TovarinApi::cmSalePackage, "edTotal3"); });
    form.OnClick(NewButton(page, "btnExecPckPay", QRect(16, 208, 160, 30)),
                 [&form] { PackagePay(form, &TovarinApi::cmPackagePayment); });
    form.OnClick(NewButton(page, "btnSalePackagePayment", QRect(186, 208, 180, 30)),
                 [&form] { PackagePay(form, &TovarinApi::cmSalePackagePayment); });
    form.AddBackButton(24, "BitBtn15", kBackAt);
}

void ConnectMenu(TMainForm& form) {
    form.OnClick(QStringLiteral("bbtnReceiveAccount"), [&form] { form.ShowPage(6); });
    form.OnClick(QStringLiteral("bbtnPaidOut"), [&form] { form.ShowPage(7); });
    form.OnClick(QStringLiteral("bbtnSale"), [&form] {
        bbtnSaleClick(form);
        // A receipt left open (the console closed or the printer restarted meanwhile) would take
        // this receipt's sales on top of its own.
        if (form.CurrentPage() == 8 && PrinterHoldsReceipt(form) == true)
            ShowPlainMessage(&form, lang::FromCharset(MessageTexts().receiptOpenNotice));
    });
    form.OnClick(QStringLiteral("bbtnCloseRecp"), [&form] { ShowFooterPage(form, false); });
    form.OnClick(QStringLiteral("bbtnRtnPackage"), [&form] {
        form.ShowPage(24);
        // Entering the page always allows leaving it again.
        Enable(form, "BitBtn15", true);
    });
    form.OnClick(QStringLiteral("bbtnLoadPlu"), [&form] { bbtnLoadPluClick(form); });
    // Qt's own dialog, the same on every desktop; "DEFAULT.PLU" matches "*.plu" too.
    form.OpenDialog1->setOption(QFileDialog::DontUseNativeDialog);
    // Clears the case-sensitivity bit, so the filter also matches upper-case names.
    form.OpenDialog1->setFilter(form.OpenDialog1->filter() & ~QDir::CaseSensitive);
    form.OpenDialog1->setNameFilter(QStringLiteral("Plu Files (*.plu)"));
}

// A receipt begun on the sale page, or not yet paid on the pay page, stays open on the printer
// when the window closes.
bool ReceiptOpenOnSalePages(TMainForm& form) {
    switch (form.CurrentPage()) {
    case 8:
        return ReceiptStarted(form);
    case 9:
        // A disabled BackBtn8 means the receipt has not been paid.
        return !form.Button(QStringLiteral("BackBtn8"))->isEnabled();
    default:
        return false;
    }
}

void BuildSalePages(TMainForm& form) {
    BuildDrawerPages(form);
    BuildSalePage(form);
    BuildPayPage(form);
    BuildFooterPage(form);
    BuildPackagePage(form);
    ConnectMenu(form);
    form.AddCloseQuestion([&form] {
        // An empty text means no question is asked.
        return ReceiptOpenOnSalePages(form) ? MessageTexts().receiptOpenQuestion : std::string();
    });
}

FPRN_CONSOLE_PAGES(Sales, {"sales", {6, 7, 8, 9, 19, 24}, BuildSalePages});

} // namespace

bool& ReceiptStarted(TMainForm& form) {
    // Returns a reference, so callers set the flag by assigning to it.
    return form.GroupState<SaleState>().receiptStarted;
}

QListWidget* SaleList(TMainForm& form) {
    return Get<QListWidget>(form, "SaleList");
}

// Copies each item's stored fields and stock flag, in list order.
std::vector<SaleLine> SaleLines(TMainForm& form) {
    QListWidget* list = SaleList(form);
    std::vector<SaleLine> lines;
    lines.reserve(static_cast<std::size_t>(list->count()));
    for (int i = 0; i < list->count(); ++i) lines.push_back(LineOf(list->item(i)));
    return lines;
}

void AppendSaleLine(TMainForm& form, const SaleLine& line) {
    SaleList(form)->addItem(NewLineItem(line));
}

void SetSaleLines(TMainForm& form, const std::vector<SaleLine>& lines) {
    QListWidget* list = SaleList(form);
    list->clear();
    for (const SaleLine& line : lines) list->addItem(NewLineItem(line));
}

// Starts an empty sale page: the total goes to 0, the list is cleared and leaving is allowed
// again. Without an item file it only shows a message, and nothing on the page changes.
// ReceiptStarted is left as it is.
void bbtnSaleClick(TMainForm& form) {
    if (PluFileName(form).empty()) {
        ShowPlainMessage(&form, lang::LanguageText(kMessageNoItemFile));
        return;
    }
    Edit(form, "edTotal")->setText(QStringLiteral("0"));
    form.ShowPage(8);
    SaleList(form)->clear();
    Enable(form, "BackBtn7", true);
    // Nothing is listed yet, so there is nothing to postpone.
    Enable(form, "btnPostpone", false);
    Enable(form, "btnCancelItem", true);
}

// Sells the item in the edits. The barcode is looked up first, and the name and price are checked
// as filled in, with prices of at most 999999.99. The sale goes to the printer, and only on
// acceptance is the line listed, added to the total and counted against the item file's stock. The
// fields are then reset for the next item.
void btnSaleItemClick(TMainForm& form) {
    // A barcode typed but never looked up (no FocusOut came) sells its item, not blank fields.
    const SaleLookup item = LookUpBeforeSale(form);
    if (item == SaleLookup::Stop) return;
    TCurrencyEdit* qtyEdit = Currency(form, "edQty");
    TCurrencyEdit* priceEdit = Currency(form, "edPrice");
    TCurrencyEdit* returnEdit = Currency(form, "edRtnPrice");
    // An unknown barcode empties both: the printer would refuse a sale without them.
    QLineEdit* nameEdit = Edit(form, "edName");
    QStringList missing;
    if (TrimmedEditBytes(nameEdit).empty()) missing << Named(form, "lblPluName");
    if (TrimmedEditBytes(priceEdit).empty()) missing << Named(form, "lblPrice");
    if (!missing.isEmpty()) {
        ShowErrorBox(&form, QStringLiteral("%1 %2 not filled in; nothing was sent.")
                                .arg(missing.join(QStringLiteral(" and ")),
                                     QLatin1String(missing.size() == 1 ? "is" : "are")));
        (TrimmedEditBytes(nameEdit).empty() ? static_cast<QWidget*>(nameEdit) : priceEdit)
            ->setFocus();
        return;
    }
    form.OpenPort(PortKind::User);
    const Quantity quantity = EditFigure<3>(qtyEdit);
    const Money price = EditFigure<2>(priceEdit), returnPrice = EditFigure<2>(returnEdit);
    if (price > kMaxPrice || returnPrice > kMaxPrice) {
        ShowPlainMessage(&form, lang::FromCharset(lang::FormatLanguageText(
                                    lang::GetLanguageText(kMessagePriceRange),
                                    {lang::FormatArg("0"), lang::FormatArg("999999.99")})));
        (price <= kMaxPrice ? returnEdit : priceEdit)->setFocus();
        return;
    }
    // The printer books the return-package price on its own, each rounded once.
    const Money lineTotal = LineAmount(quantity, price) + LineAmount(quantity, returnPrice);
    auto* letters = Get<QComboBox>(form, "cbDepId");
    const std::string department = DepartmentCode(letters->currentIndex());
    // The line keeps the edits' texts exactly as typed; only the total is computed.
    SaleLine line{EditBytes(qtyEdit),
                  EditBytes(Edit(form, "edUnit")),
                  EditBytes(priceEdit),
                  lang::ToCharset(letters->currentText()),
                  EditBytes(Edit(form, "edName")),
                  FixedText(lineTotal),
                  EditBytes(returnEdit),
                  EditBytes(Edit(form, "edBarcode"))};
    if (!form.RunCommand(PortKind::User, "", [&](TFPrnResult* r, char* b, std::int32_t* n) {
            form.User().cmSaleItem(r, quantity.Value(), line[kSaleUnit].c_str(), price.Value(),
                                   department.c_str(), line[kSaleName].c_str(),
                                   returnPrice > Money{} ? 1 : 0, returnPrice.Value(), b, n);
        }))
        return;
    SetSum(form, "edTotal", Sum(form, "edTotal") + lineTotal);
    std::optional<itemfile::Status> stock;
    // A barcode without an item in the file loaded counts no stock, also should another program
    // have added it since.
    if (!PluFileName(form).empty() && item == SaleLookup::Item) {
        stock = AdjustPluStock(form, line[kSaleBarcode], true, quantity);
        // The flag records whether the file really changed, so a later cancel gives back only what
        // was taken.
        line.stockInFile = stock->ok();
    }
    AppendSaleLine(form, line);
    Edit(form, "edBarcode")->clear();
    Edit(form, "edName")->clear();
    Edit(form, "edUnit")->clear();
    priceEdit->SetText(QStringLiteral("0"));
    qtyEdit->SetText(QStringLiteral("1"));
    returnEdit->SetText(QStringLiteral("0"));
    letters->setCurrentIndex(0);
    Enable(form, "bbtnDiscount", true);
    Enable(form, "btnPostpone", true);
    // The list is no longer empty, and taking up a postponed receipt needs an empty list.
    Enable(form, "btnCancelPostpone", false);
    Edit(form, "edBarcode")->setFocus();
    // The first line sold marks the receipt as open and blocks leaving the page.
    if (!ReceiptStarted(form)) {
        ReceiptStarted(form) = true;
        Enable(form, "BackBtn7", false);
    }
    // Reported last, so a stock failure never undoes a sale the printer has already booked.
    if (stock) ReportStock(form, *stock);
}

} // namespace fprn::console

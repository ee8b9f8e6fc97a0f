/*
 * Changes the stock count of one item in the item file under the file lock: AdjustStock runs
 * UpdateLocked with a change that finds the first line whose barcode matches without regard to
 * case, locates its QTY field and replaces it with the sum or difference in thousandths. When the
 * file is gone, the loaded list's lines stand in for it, and on success that list is reloaded from
 * the bytes written.
 */
#include "stock.h"

#include "numbertext.h"

#include <exception>
#include <limits>

namespace fprn::itemfile {

namespace {

// Where a line's QTY field lies in the whole content, and how many TAB-separated fields the line
// has.
struct Located {
    std::size_t qtyBegin = 0;
    std::size_t qtyLength = 0;
    int fields = 0;
};

// Field count and QTY place of the line at `span`.
Located Locate(BytesView content, const LineSpan& span) {
    Located at;
    BytesView line = content.substr(span.begin, span.length);
    std::size_t start = 0;
    for (at.fields = 1;; ++at.fields) {
        std::size_t tab = line.find('\t', start);
        // kQty + 1 is the sixth field, so the line "a\tb\tc\td\te\t7" gives a qtyBegin at the 7
        // and a qtyLength of 1.
        if (at.fields == kQty + 1) {
            at.qtyBegin = span.begin + start;
            at.qtyLength = (tab == BytesView::npos ? line.size() : tab) - start;
        }
        if (tab == BytesView::npos) break;
        start = tab + 1;
    }
    return at;
}

Status ChangeQty(Bytes& content, BytesView barcode, StockSign sign, std::int64_t thousandths,
                 const editcontrols::LocaleInfo& locale, const std::string& item) {
    const CaseFold fold = CaseFold::ForProcessLocale();
    const LineSpan* found = nullptr;
    auto spans = SplitLines(content);
    for (const auto& span : spans) {
        if (fold.Equal(LineBarcode(BytesView(content).substr(span.begin, span.length)), barcode)) {
            found = &span;
            break;
        }
    }
    if (!found) return Status::Missing("No item " + item + " in the item file");

    Located at = Locate(content, *found);
    if (at.fields <= kQty)
        return Status::Error("its line has " + std::to_string(at.fields) +
                             " fields, not the six of an item");
    BytesView qty = BytesView(content).substr(at.qtyBegin, at.qtyLength);
    std::int64_t old = 0;
    // Written under any locale: its point or comma is the decimal separator. Thousandths as the
    // printer counts them, so no binary fraction ever enters the sum.
    if (qty.find_first_not_of(' ') != BytesView::npos &&
        !editcontrols::ParseEitherSeparatorUnits(qty, 3, old))
        return Status::Error("its QTY \"" + Bytes(qty) + "\" is not a number");
    std::int64_t now = 0;
    // Both limits of int64 are refused even before adding, so a QTY at either limit is never
    // written back.
    if (old == std::numeric_limits<std::int64_t>::min() ||
        old == std::numeric_limits<std::int64_t>::max() ||
        (sign == StockSign::Add ? __builtin_add_overflow(old, thousandths, &now)
                                : __builtin_sub_overflow(old, thousandths, &now)))
        return Status::Error("the new QTY is beyond what the item file counts");
    // Only the QTY bytes change; the rest of the file, line ends included, stays as it was read.
    content.replace(at.qtyBegin, at.qtyLength, editcontrols::UnitsText(now, 3, locale));
    return Status::Done();
}

} // namespace

Status AdjustStock(const std::string& path, BytesView barcode, StockSign sign,
                   std::int64_t thousandths, ItemList* loaded,
                   const editcontrols::LocaleInfo& locale) {
    const std::string item = "\"" + Bytes(barcode) + "\"";
    try {
        const editcontrols::LocaleInfo byteLocale = OneByteSeparator(locale);
        Bytes written;
        Status status = UpdateLocked(path, [&](Bytes& content, bool existed) {
            if (!existed) {
                if (!loaded || loaded->Size() == 0)
                    return Status::Error("the item file \"" + path + "\" is gone");
                content = loaded->Joined();
            }
            Status changed = ChangeQty(content, barcode, sign, thousandths, byteLocale, item);
            // The bytes are kept so that the loaded list can be rebuilt from exactly what was
            // saved, without reading the file again.
            if (changed.ok()) written = content;
            return changed;
        });
        // Only a failure gets the item prefix, since a NotFound message already names the item.
        if (status.code == Status::Code::Failed)
            status.message = "Item " + item + ": " + status.message;
        if (status.ok() && loaded) loaded->Assign(written);
        return status;
    } catch (const std::exception& e) {
        return Status::Error("Item " + item + ": " + e.what());
    }
}

} // namespace fprn::itemfile

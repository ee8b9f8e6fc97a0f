/*
 * Implements the editor's table logic on byte strings: number parsing, two-decimal price
 * formatting, filters for typed keys, and PluSheet. PluSheet wraps a PluTable whose change hook
 * sends every cell write to CellChanged. CellChanged keeps per-column counts of case-folded PLU
 * NAME and BARCODE texts and grows one block of changed cells until TakeChanged. Row moves pause
 * the counting because they only shift texts between rows, and Assign rebuilds the counts from
 * scratch. ValidateCell checks length first, then the column's number rule, which rewrites the
 * cell in its standard form, then, for key columns, duplicates, reporting every holder but the
 * first.
 */
#include "plucore.h"

#include "itemlines.h"
#include "localeinfo.h"
#include "numbertext.h"

#include <algorithm>
#include <charconv>

namespace fprn::itemeditor {

namespace {

// PLU NAME and BARCODE are the key columns: only their texts are counted and checked for
// duplicates.
bool IsKeyColumn(int column) {
    return column == kNameColumn || column == kBarcodeColumn;
}

// A price as decimal digits: |value| = 0.<digits> x 10^point, the digits without leading zeros
// (none for zero).
struct PriceDigits {
    bool negative = false;
    std::string digits;
    // Power of ten at the first digit's position: "012.50" gives digits "1250" and point 2, read
    // as 0.1250 x 10^2.
    std::int64_t point = 0;
};

// The number grammar's shape, with a digit before or after the separator and, after an exponent
// letter, exponent digits: the grammar's lone separator and bare "e" are no price.
bool ScanPrice(BytesView text, char decimalSeparator, PriceDigits& price) {
    price = {};
    const std::size_t n = text.size();
    auto digit = [&](std::size_t i) { return i < n && text[i] >= '0' && text[i] <= '9'; };
    std::size_t i = 0;
    while (i < n && text[i] == ' ') ++i;
    // Blanks before the sign were skipped; the sign only sets `negative`, and the digits stay
    // unsigned.
    if (i < n && (text[i] == '+' || text[i] == '-')) price.negative = text[i++] == '-';
    std::int64_t whole = 0;
    // `whole` counts the digits before the separator, leading zeros included; they are taken off
    // again as `lead` below.
    for (; digit(i); ++i, ++whole) price.digits.push_back(text[i]);
    // Only the given separator is read: "1,5" scanned with '.' fails at the end check, because the
    // ',' is left over.
    if (i < n && text[i] == decimalSeparator)
        for (++i; digit(i); ++i) price.digits.push_back(text[i]);
    // No digit on either side of the separator: "", "-" and "." are refused here.
    if (price.digits.empty()) return false;
    std::int64_t exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
        // An exponent letter needs at least one digit after it: "1e" and "1e+" fail.
        if (!digit(i)) return false;
        for (; digit(i); ++i)
            if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
        if (negative) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    // Anything left over, such as a thousands separator or a second sign, makes the text no price.
    if (i != n) return false;
    // For all-zero digits find_first_not_of gives npos; min turns that into the full length, so
    // the erase removes every digit.
    const std::size_t lead = std::min(price.digits.find_first_not_of('0'), price.digits.size());
    price.digits.erase(0, lead);
    // "0.05" gives digits "005", whole 1 and lead 2, so digits "5" and point -1, that is 0.5 x
    // 10^-1. Zero gets point 0.
    price.point = price.digits.empty() ? 0 : whole + exponent - static_cast<std::int64_t>(lead);
    return true;
}

} // namespace

bool ParsePrice(BytesView text, char decimalSeparator, double& value) {
    value = 0;
    PriceDigits digits;
    // The scan refuses shapes the grammar accepts, such as a lone separator, a bare exponent
    // letter or thousands separators. Only a text that passes is handed to the grammar for its
    // value.
    if (!ScanPrice(text, decimalSeparator, digits)) return false;
    editcontrols::LocaleInfo locale = editcontrols::CLocaleInfo();
    locale.decimalSeparator = std::string(1, decimalSeparator);
    // The thousands separator is the other of point and comma, so it can never equal the decimal
    // one.
    locale.thousandSeparator = decimalSeparator == ',' ? "." : ",";
    return editcontrols::ParseNumberGrammar(text, value, locale);
}

bool ParseInt64(BytesView text, std::int64_t& value) {
    const char* first = text.data();
    const char* last = first + text.size();
    // from_chars takes a minus but not a plus, so a plus is skipped here. "+-5" is refused so that
    // the skipped plus cannot stand before a minus.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') return false;
    }
    // An empty text or a lone "+" is no number.
    if (first == last) return false;
    auto [ptr, ec] = std::from_chars(first, last, value, 10);
    // A value outside 64 bits sets result_out_of_range. `ptr == last` refuses trailing bytes: "12
    // " fails.
    return ec == std::errc() && ptr == last;
}

Bytes FormatPrice(BytesView text, char decimalSeparator) {
    double value = 0;
    PriceDigits price;
    // ParsePrice must accept the text; ScanPrice then supplies its decimal digits, which the
    // rounding below uses instead of the double.
    if (!ParsePrice(text, decimalSeparator, value) || !ScanPrice(text, decimalSeparator, price))
        return {};
    // Hundredths: the digits before position point + 2 (no more than a double's 309 places
    // plus two), rounded up in magnitude when the first one dropped is 5 or more.
    Bytes cents;
    int dropped = 0;
    // `keep` is how many digits lie left of the cut after the hundredths: "2.675" has digits
    // "2675" and point 1, so keep 3, giving cents "267" with 5 dropped.
    const std::int64_t keep = price.point + 2;
    if (keep > 0) {
        const auto k = static_cast<std::size_t>(keep);
        cents = price.digits.substr(0, k);
        // Zeros pad the digits when the point lies past them: "12" has digits "12" and point 2, so
        // keep 4 and cents "1200".
        cents.append(k - cents.size(), '0');
        if (k < price.digits.size()) dropped = price.digits[k] - '0';
    } else if (keep == 0 && !price.digits.empty()) {
        dropped = price.digits[0] - '0';
    }
    if (dropped >= 5) {
        std::size_t k = cents.size();
        // The carry turns trailing 9s into 0s: "9.995" makes "999" into "000", then a "1" is put
        // in front, giving "1000", which prints as "10.00".
        for (; k > 0 && cents[k - 1] == '9'; --k) cents[k - 1] = '0';
        if (k == 0)
            cents.insert(cents.begin(), '1');
        else
            ++cents[k - 1];
    }
    // At least three digits, so the whole part keeps one: "0.005" rounds to cents "1", padded to
    // "001", which prints as "0.01".
    if (cents.size() < 3) cents.insert(0, 3 - cents.size(), '0');
    // A price whose digits are all zero prints without a minus: "-0" gives "0.00".
    Bytes out = price.negative && !price.digits.empty() ? "-" : "";
    out.append(cents, 0, cents.size() - 2);
    out += decimalSeparator;
    out.append(cents, cents.size() - 2, 2);
    return out;
}

Bytes FormatInt64(std::int64_t value) {
    // 24 bytes hold the longest int64 text, 20 characters including its minus.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return Bytes(buf, res.ptr);
}

char CellDecimalSeparator() {
    // The first byte of the locale's one-byte separator text is the cells' decimal separator.
    return itemfile::OneByteSeparator(editcontrols::LocaleSettings::Current()).decimalSeparator[0];
}

bool IsQuantity(BytesView text) {
    // `digits` takes the run of leading digits off `text` and returns how many it took.
    auto digits = [&text] {
        const std::size_t n = std::min(text.find_first_not_of("0123456789"), text.size());
        text.remove_prefix(n);
        return n;
    };
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (digits() == 0) return false;
    if (text.empty()) return true;
    // A point or a comma, whatever the locale: "1,250" and "1.250" both pass; "1." and "1.2345"
    // fail below.
    if (text[0] != '.' && text[0] != ',') return false;
    text.remove_prefix(1);
    const std::size_t decimals = digits();
    return decimals >= 1 && decimals <= 3 && text.empty();
}

char CellKey(int column, char key, char decimalSeparator) {
    // Every other key, and any key outside PRICE, stays as typed.
    return column == kPriceColumn && (key == '.' || key == ',') ? decimalSeparator : key;
}

bool IsPriceKeyAllowed(BytesView text, char key, char decimalSeparator) {
    // Digits always pass. The separator passes only while the text holds neither a point nor a
    // comma, so "12.5" refuses a second one.
    if (key >= '0' && key <= '9') return true;
    // A price from a file may hold the other separator, which its check reads as this one.
    return key == decimalSeparator && text.find(decimalSeparator) == BytesView::npos &&
           text.find_first_of(".,") == BytesView::npos;
}

bool AcceptKeyForCell(int column, BytesView text, bool hasSelection, char key,
                      char decimalSeparator) {
    // The sequence column, and indices outside the table, take any key.
    if (column < 1 || column > kColumns) return true;
    // A full cell refuses every key unless a selection is there for the key to replace. The length
    // counts bytes: a BARCODE with 13 digits takes no more.
    if (static_cast<int>(text.size()) >= kColumnDigits[static_cast<std::size_t>(column)] &&
        !hasSelection)
        return false;
    if (column == kPriceColumn) return IsPriceKeyAllowed(text, key, decimalSeparator);
    return true;
}

Bytes BlankControls(Bytes text) {
    // Bytes are read unsigned, so bytes 128 to 255 are kept.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32) c = ' ';
    return text;
}

// A text longer than its column fails the length check before any duplicate check, so it is
// never looked up: it is left out of the index rather than copied to be folded (a name may be
// megabytes long).
bool PluSheet::Countable(int column, BytesView text) {
    // Empty cells are never counted, so any number of empty key cells is no duplicate.
    return !text.empty() &&
           text.size() <= static_cast<std::size_t>(kColumnDigits[static_cast<std::size_t>(column)]);
}

PluSheet::PluSheet(itemfile::CaseFold fold) : fold_(fold) {
    // Each write to the table reports here with the cell's old text, whether it comes from
    // SetCell, Clear or a row move.
    table_.OnCellChanged = [this](int row, int column, const Bytes& before) {
        CellChanged(row, column, before);
    };
}

void PluSheet::Count(int column, const Bytes& text, int delta) {
    if (!Countable(column, text)) return;
    auto& counts = counts_[static_cast<std::size_t>(column - 1)];
    Bytes key = fold_.Fold(text);
    auto it = counts.find(key);
    if (it == counts.end()) {
        // A decrement for a text that is not in the index does nothing: only texts with a positive
        // count are stored.
        if (delta > 0) counts.emplace(std::move(key), delta);
        return;
    }
    it->second += delta;
    // The entry goes at zero, so the map holds only texts that are present.
    if (it->second <= 0) counts.erase(it);
}

void PluSheet::CellChanged(int row, int column, const Bytes& before) {
    // During MoveRow texts only change rows, so the counts are left alone; the changed block still
    // grows.
    if (IsKeyColumn(column) && !movingRows_) {
        Count(column, before, -1);
        Count(column, table_.Cell(row, column), +1);
    }
    if (changed_.Empty()) {
        // Writes at (3,2) and then (10,5) give the block rows 3 to 10, columns 2 to 5.
        changed_ = {row, column, row, column};
        return;
    }
    changed_.top = std::min(changed_.top, row);
    changed_.bottom = std::max(changed_.bottom, row);
    changed_.left = std::min(changed_.left, column);
    changed_.right = std::max(changed_.right, column);
}

void PluSheet::RebuildIndex() {
    for (auto& counts : counts_) counts.clear();
    for (int row = 1; row <= kRows; ++row) {
        Count(kNameColumn, table_.Cell(row, kNameColumn), +1);
        Count(kBarcodeColumn, table_.Cell(row, kBarcodeColumn), +1);
    }
}

void PluSheet::Assign(itemfile::PluTable table) {
    // The assignment would replace the change hook with the incoming table's, so the hook is set
    // aside and put back.
    auto hook = std::move(table_.OnCellChanged);
    table_ = std::move(table);
    table_.OnCellChanged = std::move(hook);
    // The counts are rebuilt from the new cells, and the whole table is marked changed so that a
    // view redraws all of it.
    RebuildIndex();
    changed_ = {1, 1, kRows, kColumns};
}

void PluSheet::Clear(CellRect block) {
    // The block is clipped to the table; each clear goes through SetCell, so the cleared keys
    // leave the counts.
    for (int row = std::max(block.top, 1); row <= std::min(block.bottom, kRows); ++row)
        for (int column = std::max(block.left, 1); column <= std::min(block.right, kColumns);
             ++column)
            SetCell(row, column, {});
}

void PluSheet::MoveRow(int from, int to) {
    if (from == to) return;
    // Moving rows keeps every key's count: the index is left alone while they move.
    struct Moving {
        bool& flag;
        explicit Moving(bool& f) : flag(f) { flag = true; }
        ~Moving() { flag = false; }
    } guard(movingRows_);
    std::array<Bytes, kColumns> moving;
    // Row `from` is saved before the shifting overwrites it.
    for (int c = 1; c <= kColumns; ++c) moving[static_cast<std::size_t>(c - 1)] = Cell(from, c);
    const int step = from < to ? 1 : -1;
    // MoveRow(5000, 3): the step is -1, so rows 5000 down to 4 each take the row above, and then
    // row 3 gets the saved row 5000.
    for (int row = from; row != to; row += step)
        for (int c = 1; c <= kColumns; ++c) SetCell(row, c, Cell(row + step, c));
    for (int c = 1; c <= kColumns; ++c)
        SetCell(to, c, std::move(moving[static_cast<std::size_t>(c - 1)]));
}

bool PluSheet::InsertRow(int row) {
    // Only the last row's PLU NAME is checked; its other cells are dropped along with it.
    if (!Cell(kRows, kNameColumn).empty()) return false;
    MoveRow(kRows, row);
    // The last row comes up to `row` and is then cleared. The clear runs outside the move, so it
    // takes the dropped name and barcode out of the counts.
    Clear({row, 1, row, kColumns});
    return true;
}

void PluSheet::DeleteRow(int row) {
    // Clearing first takes the row's keys out of the counts, which the move itself leaves
    // untouched.
    Clear({row, 1, row, kColumns});
    MoveRow(row, kRows);
}

Bytes PluSheet::CopyText(CellRect block) const {
    Bytes text;
    for (int row = block.top; row <= block.bottom; ++row) {
        for (int column = block.left; column <= block.right; ++column) {
            text += Cell(row, column);
            if (column < block.right) text += '\t';
        }
        if (row < block.bottom) text += "\r\n";
    }
    return text;
}

CellRect PluSheet::Paste(BytesView text, int top, int left) {
    // The block starts empty, with bottom and right one before top and left, and grows only as
    // lines are written.
    CellRect written{top, left, top - 1, left - 1};
    std::vector<Bytes> pieces;
    int row = top;
    for (std::size_t pos = 0; pos < text.size();) {
        const BytesView line = itemfile::NextLine(text, pos);
        // The first line past the last row stops the paste.
        if (row > kRows) break;
        pieces.clear();
        itemfile::SplitString(line, "\t", pieces);
        int column = left;
        for (const Bytes& piece : pieces) {
            // Pieces past the last column are dropped for this line only.
            if (column > kColumns) break;
            SetCell(row, column, BlankControls(Bytes(itemfile::TrimBlanks(piece))));
            written.right = std::max(written.right, column);
            ++column;
        }
        // "a\tb\r\nc" pasted at row 4999, column 2 writes (4999,2), (4999,3) and (5000,2), and
        // returns rows 4999 to 5000, columns 2 to 3.
        written.bottom = row;
        ++row;
    }
    return written;
}

int PluSheet::LinesPastTheEnd(BytesView text, int top) {
    // `room` is the number of rows from `top` to the last row, or 0 when `top` lies past it.
    const int room = std::max(kRows - top + 1, 0);
    int lines = 0;
    // Lines are counted the way Paste splits them.
    for (std::size_t pos = 0; pos < text.size(); ++lines) itemfile::NextLine(text, pos);
    // Three lines pasted from row 4999 have room for 2, so 1 falls past the end.
    return std::max(lines - room, 0);
}

std::optional<int> PluSheet::Find(int mode, BytesView text, int currentRow) const {
    if (text.empty()) return std::nullopt;
    if (mode == 0) {
        std::int64_t number = 0;
        // A text that is no number becomes 0 and finds nothing.
        if (!ParseInt64(text, number)) number = 0;
        if (number >= 1 && number <= kRows) return static_cast<int>(number);
        return std::nullopt;
    }
    const int column = mode == 1 ? kNameColumn : kBarcodeColumn;
    int row = currentRow;
    for (int n = 0; n < kRows; ++n) {
        // The search starts after the current row and wraps from 5000 to 1, so the last of the
        // kRows steps reaches currentRow itself. With currentRow 5000, row 1 is checked first.
        row = row >= kRows ? 1 : row + 1;
        const Bytes& cell = Cell(row, column);
        if (!cell.empty() && cell.find(text) != Bytes::npos) return row;
    }
    return std::nullopt;
}

int PluSheet::KeyCount(int column, BytesView text) const {
    // Non-key columns and texts that cannot be counted are never in the index.
    if (!IsKeyColumn(column) || !Countable(column, text)) return 0;
    const auto& counts = counts_[static_cast<std::size_t>(column - 1)];
    auto it = counts.find(fold_.Fold(text));
    return it == counts.end() ? 0 : it->second;
}

std::optional<int> PluSheet::FirstRowWith(int column, BytesView text) const {
    // A linear scan that compares each cell with fold_.Equal.
    for (int row = 1; row <= kRows; ++row)
        if (fold_.Equal(Cell(row, column), text)) return row;
    return std::nullopt;
}

CellCheck PluSheet::ValidateCell(int column, int row, char decimalSeparator) {
    if (column < 1 || column > kColumns || row < 1 || row > kRows) return {};
    const Bytes text = Cell(row, column);
    const std::string title = itemfile::kPluColumnTitles[static_cast<std::size_t>(column)];
    const std::string place = ".(Seq. No. : " + std::to_string(row) + ")";
    const int limit = kColumnDigits[static_cast<std::size_t>(column)];
    // The length check comes first, so an over-long text never reaches the number rules or the
    // index.
    if (static_cast<int>(text.size()) > limit)
        return {CellCheck::Result::Invalid, "Error: " + title + " IS LONGER THAN " +
                                                std::to_string(limit) + " CHARACTERS" + place};
    // An empty cell passes every rule.
    if (text.empty()) return {};
    switch (column) {
    case kPriceColumn: {
        const CellCheck refused{CellCheck::Result::Invalid,
                                std::string("Error: PRICE IS NOT A NUMBER UP TO 9999999") +
                                    decimalSeparator + "99" + place};
        // A file saved under another locale holds the other separator: read it as this one's.
        const std::optional<Bytes> price =
            itemfile::PriceWithSeparator(text, BytesView(&decimalSeparator, 1));
        double value = 0;
        // The price fails when PriceWithSeparator cannot rewrite it, when the scan or the grammar
        // refuses it, or when its value exceeds kPriceLimit.
        if (!price || !ParsePrice(*price, decimalSeparator, value) || value > kPriceLimit)
            return refused;
        // A rewritten price longer than the column would fail at the next check.
        Bytes written = FormatPrice(*price, decimalSeparator);
        // "12345678" becomes "12345678.00", 11 bytes, and is refused. The largest price that fits
        // is 9999999.99, the bound the message names.
        if (static_cast<int>(written.size()) > kColumnDigits[kPriceColumn]) return refused;
        // On success the cell holds the rewritten text: "3,5" under '.' becomes "3.50".
        SetCell(row, column, std::move(written));
        return {};
    }
    case kBarcodeColumn:
    case kQtyColumn: {
        std::int64_t value = 0;
        if (ParseInt64(text, value)) {
            // The cell gets its standard form: "+007" becomes "7". BARCODE then goes on to the
            // duplicate check; QTY, not a key column, passes there at once.
            SetCell(row, column, FormatInt64(value));
            break;
        }
        // The console writes a QTY sold by weight with decimals: as it wrote it, it stays.
        if (column == kQtyColumn && IsQuantity(text)) return {};
        return {CellCheck::Result::Invalid,
                "Error: " + title +
                    (column == kQtyColumn ? " IS NOT A NUMBER WITH AT MOST THREE DECIMALS"
                                          : " IS NOT A WHOLE NUMBER") +
                    place};
    }
    default:
        break;
    }
    if (!IsKeyColumn(column)) return {};
    const Bytes& now = Cell(row, column);
    // The counts compare folded texts, so a key held once passes without any scan.
    if (KeyCount(column, now) <= 1) return {};
    // Only a row after the first holder reports. With barcode "123" at rows 4 and 9, row 9 reports
    // "(Seq. No. : 4,9)" and row 4 passes. If no row matches, value_or(row) lets the cell pass.
    const int first = FirstRowWith(column, now).value_or(row);
    if (first == row) return {};
    return {CellCheck::Result::Duplicate,
            "Error: " + title + " ARE DUPLICATED.(Seq. No. : " + std::to_string(first) + "," +
                std::to_string(row) + ")"};
}

CellRect PluSheet::TakeChanged() {
    // The block is reset, so the next write starts a new one.
    CellRect out = changed_;
    changed_ = {};
    return out;
}

} // namespace fprn::itemeditor

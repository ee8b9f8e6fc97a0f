#pragma once
// The sale list's lines and the numbers the sale pages compute, without Qt. Texts are bytes of
// the 8-bit charset; numbers are read and written with the edits' locale settings.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fprn::console {

// The eight fields of a sale-list line, in the order they are shown.
enum SaleField {
    kSaleQty,
    kSaleUnit,
    kSalePrice,
    kSaleLetter,
    kSaleName,
    kSaleTotal,
    kSaleReturnPrice,
    kSaleBarcode,
    kSaleFieldCount
};
struct SaleLine : std::array<std::string, kSaleFieldCount> {
    // The line's change of its item's QTY reached the item file: only then does cancelling the
    // line change the file back. Not shown, not compared.
    bool stockInFile = false;
};

// How a line is shown: its fields joined by "---". Only shown: the fields may hold the
// delimiter themselves, so the text is never split back.
inline constexpr std::string_view kSaleDelimiter = "---";
std::string SaleLineText(const SaleLine& line);

// The text cut at every occurrence of the delimiter, left to right; every piece is an entry,
// the empty ones and the one after the last delimiter too.
std::vector<std::string> SplitStr(std::string_view text, std::string_view delimiter);

// A number as the edits read one (blanks, sign, digits, the locale's decimal separator,
// exponent; never "nan", "inf" or hexadecimal), or `fallback` when the text is none.
double StrToFloatDefault(std::string_view text, double fallback);
// The shortest general text of a number (15 significant digits, the locale's separator).
std::string FloatToStr(double value);

// x rounded to n decimals through its decimal digits: 18 significant digits, halves away from
// zero at the n-th decimal. NaN and infinities come back as they are.
double RoundDecimals(int n, double x);

// A figure in whole units of 10^-Places, as the printer counts: money in cents, quantities in
// thousandths. Read exactly from a field's text, computed as integers and shown, sent or written
// from its units, so no binary fraction enters a line, a total or a QTY.
template <int Places> struct Fixed {
    std::int64_t units = 0;

    friend constexpr auto operator<=>(Fixed, Fixed) = default;
    friend constexpr Fixed operator+(Fixed a, Fixed b) { return {a.units + b.units}; }
    friend constexpr Fixed operator-(Fixed a, Fixed b) { return {a.units - b.units}; }
    constexpr Fixed operator-() const { return {-units}; }
    // For the driver's interface: its fields scale this double back to the same units.
    double Value() const;
};
using Money = Fixed<2>;
using Quantity = Fixed<3>;

// The text of a currency edit (the locale's separators, as its value is read); halves away from
// zero past the unit. Nothing when the text is no number.
template <int Places> std::optional<Fixed<Places>> LocaleFixed(std::string_view text);
// A sale-list field or a number typed into a plain field: they never group digits, so a point
// or a comma can only be the decimal separator, read as an item file's PRICE is.
template <int Places> std::optional<Fixed<Places>> PlainFixed(std::string_view text);
// The shortest text with the locale's decimal separator, as the sale pages show a figure
// (1050 cents "10.5", 188 thousandths "0.188").
template <int Places> std::string FixedText(Fixed<Places> value);

// Price times quantity, rounded once on the exact product, halves away from zero, as the
// printer books a line: 0.5 at 0.15 is 0.08.
Money LineAmount(Quantity quantity, Money price);

// The change a rate of `hundredths` of a percent (as sent) makes to `amount`: whole cents,
// halves away from zero. 10 % of 12.95 is 1.30, where the binary product 1.2949... is 1.29.
Money RateChange(Money amount, std::int64_t hundredths);

// A change made once to the sum of `amounts` spread over them in proportion, whole cents each,
// the cents left by the rounding given to the largest remainders: the parts add up to `change`.
// An empty or zero sum takes it all on its last amount.
std::vector<Money> SpreadChange(Money change, const std::vector<Money>& amounts);

// The department sent for the tax letter at `index` of the list A to I: "01" to "09", "00"
// for none (-1).
std::string DepartmentCode(int index);
// The department of a line's letter: the character code of its first character less 64, two
// digits ("A" -> "01", "C" -> "03"); "00" for an empty letter.
std::string LetterDepartmentCode(std::string_view letter);

// The tax in the lines' totals at the rates of the letters A to I. A rate of 255 (not set) and
// a line without one of those letters add nothing.
Money TaxAmount(const std::vector<SaleLine>& lines, const std::array<std::int32_t, 9>& rates);

// Postponed receipts: slots 1 to 3.
inline constexpr int kPostponeSlots = 3;
// The slot after `slot`, 1 after the last.
int SlotAfter(int slot);
// Where the next postponement goes: `next` when it is empty, else the first empty one after
// it; nothing when all are held.
std::optional<int> ChoosePostponeSlot(int next, const std::array<bool, kPostponeSlots>& held);

} // namespace fprn::console

/*
 * Implements the sale pages' Qt-free helpers: joining and splitting line texts, reading and
 * writing numbers with the edits' locale, fixed-point money and quantities, tax, department codes
 * and the choice of a postponed slot. Fixed figures are integers of 10^-Places; products go
 * through 128-bit intermediates and one DivideRounded, halves away from zero. The templates are
 * defined here and instantiated explicitly for 2 and 3 places only.
 */
#include "saleline.h"

#include "fieldreadings.h"
#include "floatformat.h"
#include "localeinfo.h"
#include "numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace fprn::console {

namespace {

const editcontrols::LocaleInfo& Locale() {
    return editcontrols::LocaleSettings::Current();
}

std::string TwoDigits(int value) {
    char text[16];
    // Pads to at least two digits: 3 gives "03", 12 gives "12".
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}

} // namespace

std::string SaleLineText(const SaleLine& line) {
    // The first field starts the text, so the delimiter only goes between fields: {"1","kg",...}
    // gives "1---kg---...".
    std::string text = line[0];
    for (std::size_t i = 1; i < line.size(); ++i) {
        text += kSaleDelimiter;
        text += line[i];
    }
    return text;
}

std::vector<std::string> SplitStr(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    // find with an empty delimiter would match at 0 on every pass, so the whole text is returned
    // as one piece.
    if (delimiter.empty()) return {std::string(text)};
    for (;;) {
        std::size_t at = text.find(delimiter);
        // substr with npos takes the rest: "a------b" on "---" gives "a", "" and "b".
        pieces.emplace_back(text.substr(0, at));
        if (at == std::string_view::npos) return pieces;
        text.remove_prefix(at + delimiter.size());
    }
}

double StrToFloatDefault(std::string_view text, double fallback) {
    double value = 0;
    return editcontrols::ParseNumberGrammar(text, value, Locale()) ? value : fallback;
}

std::string FloatToStr(double value) {
    return editcontrols::GeneralNumberText(value, Locale());
}

double RoundDecimals(int n, double x) {
    if (!std::isfinite(x)) return x;
    // Clamped to 0 to 17 decimals.
    n = n < 0 ? 0 : n > 17 ? 17 : n;
    // n = 2 gives the pattern "0.00".
    std::string pattern = n == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(n), '0');
    // The C locale is used both for formatting and for parsing back, so the user's separators
    // cannot break the round trip; a failed parse returns x unchanged.
    const editcontrols::LocaleInfo plain = editcontrols::CLocaleInfo();
    double rounded = 0;
    if (!editcontrols::ParseNumberGrammar(editcontrols::FormatFloat(pattern, x, plain), rounded,
                                          plain))
        return x;
    return rounded;
}

namespace {

// 10^places: 3 gives 1000.
constexpr std::int64_t UnitsPerOne(int places) {
    std::int64_t one = 1;
    while (places-- > 0) one *= 10;
    return one;
}

// numerator / denominator (above 0) to the nearest integer, halves away from zero.
std::int64_t DivideRounded(__int128 numerator, __int128 denominator) {
    // The magnitude is rounded and the sign put back afterwards: -7 / 2 gives 3 with remainder 1,
    // and 2 ≥ 2 makes it 4, so -4.
    const __int128 magnitude = numerator < 0 ? -numerator : numerator;
    __int128 quotient = magnitude / denominator;
    if (2 * (magnitude % denominator) >= denominator) ++quotient;
    return static_cast<std::int64_t>(numerator < 0 ? -quotient : quotient);
}

} // namespace

template <int Places> double Fixed<Places>::Value() const {
    // 1050 cents give 10.5, and 188 thousandths give 0.188.
    return static_cast<double>(units) / static_cast<double>(UnitsPerOne(Places));
}

template <int Places> std::optional<Fixed<Places>> LocaleFixed(std::string_view text) {
    Fixed<Places> value;
    if (!editcontrols::ParseNumberTextUnits(text, Places, value.units, Locale()))
        return std::nullopt;
    return value;
}

template <int Places> std::optional<Fixed<Places>> PlainFixed(std::string_view text) {
    Fixed<Places> value;
    if (!editcontrols::ParseEitherSeparatorUnits(text, Places, value.units)) return std::nullopt;
    return value;
}

template <int Places> std::string FixedText(Fixed<Places> value) {
    return editcontrols::UnitsText(value.units, Places, Locale());
}

// Only these instantiations exist for other files, since the member and template definitions are
// in this file.
template struct Fixed<2>;
template struct Fixed<3>;
template std::optional<Money> LocaleFixed<2>(std::string_view);
template std::optional<Quantity> LocaleFixed<3>(std::string_view);
template std::optional<Money> PlainFixed<2>(std::string_view);
template std::optional<Quantity> PlainFixed<3>(std::string_view);
template std::string FixedText<2>(Money);
template std::string FixedText<3>(Quantity);

Money LineAmount(Quantity quantity, Money price) {
    // 500 thousandths × 15 cents = 7500, and 7500 / 1000 = 7.5 rounds to 8 cents.
    return {DivideRounded(static_cast<__int128>(quantity.units) * price.units, UnitsPerOne(3))};
}

Money RateChange(Money amount, std::int64_t hundredths) {
    // 1295 cents at 1000 hundredths (10 %) = 1295000, and / 10000 = 129.5 rounds to 130.
    return {DivideRounded(static_cast<__int128>(amount.units) * hundredths, 10000)};
}

std::vector<Money> SpreadChange(Money change, const std::vector<Money>& amounts) {
    std::vector<Money> parts(amounts.size());
    __int128 sum = 0;
    for (Money a : amounts) sum += a.units;
    // Checked after summing, so the empty case returns an empty vector.
    if (amounts.empty()) return parts;
    // Spreading in proportion needs a positive sum and no negative amount; otherwise the last
    // amount takes the whole change.
    bool proportional = sum > 0;
    for (Money a : amounts) proportional = proportional && a.units >= 0;
    if (!proportional) {
        parts.back() = change;
        return parts;
    }
    // Each part rounded toward zero first; the cents still missing go one each to the parts
    // with the largest remainders, the later one first on a tie.
    const __int128 magnitude = change.units < 0 ? -__int128(change.units) : change.units;
    std::vector<__int128> remainders(amounts.size());
    __int128 given = 0;
    for (std::size_t i = 0; i < amounts.size(); ++i) {
        // Change 10 over 1, 1, 1: sum 3, each share 10, parts 3, 3, 3, remainders 1, 1, 1, given
        // 9.
        const __int128 share = magnitude * amounts[i].units;
        parts[i].units = static_cast<std::int64_t>(share / sum);
        remainders[i] = share % sum;
        given += parts[i].units;
    }
    std::vector<std::size_t> order(amounts.size());
    // The order starts reversed, so the stable sort breaks ties toward the later part: in the
    // example above, part 2 gets the last cent and the parts become 3, 3, 4.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainders[a] > remainders[b]; });
    // The cents left over are fewer than the number of parts, so no part gets more than one.
    for (std::size_t k = 0; given < magnitude && k < order.size(); ++k, ++given)
        ++parts[order[k]].units;
    // Working on the magnitude and negating at the end makes a discount round exactly like an
    // increase of the same size.
    if (change.units < 0)
        for (Money& p : parts) p = -p;
    return parts;
}

std::string DepartmentCode(int index) {
    // -1 (no selection) gives "00", and index 0 gives "01".
    return TwoDigits(index < 0 ? 0 : index + 1);
}

std::string LetterDepartmentCode(std::string_view letter) {
    if (letter.empty()) return "00";
    // 'A' (65) gives 1, so "A" becomes "01".
    return TwoDigits(static_cast<unsigned char>(letter.front()) - 64);
}

Money TaxAmount(const std::vector<SaleLine>& lines, const std::array<std::int32_t, 9>& rates) {
    Money tax;
    for (const SaleLine& line : lines) {
        const std::string& letter = line[kSaleLetter];
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'I') continue;
        const std::int32_t rate = rates[static_cast<std::size_t>(letter[0] - 'A')];
        if (rate == kRateNotSet || rate < 0) continue;
        // An unreadable total counts as 0.
        const Money amount = PlainFixed<2>(line[kSaleTotal]).value_or(Money{});
        // The tax a gross amount holds at the rate, in whole cents.
        tax.units += DivideRounded(static_cast<__int128>(amount.units) * rate, rate + 100);
    }
    return tax;
}

int SlotAfter(int slot) {
    // Anything out of 1 to 3, and 3 itself, gives 1.
    return slot >= kPostponeSlots || slot < 1 ? 1 : slot + 1;
}

std::optional<int> ChoosePostponeSlot(int next, const std::array<bool, kPostponeSlots>& held) {
    // Each slot is tried once, starting at next: next 2 with held {no, yes, no} gives 3. A next
    // out of range starts at 1.
    int slot = next < 1 || next > kPostponeSlots ? 1 : next;
    for (int k = 0; k < kPostponeSlots; ++k, slot = SlotAfter(slot))
        if (!held[static_cast<std::size_t>(slot - 1)]) return slot;
    return std::nullopt;
}

} // namespace fprn::console

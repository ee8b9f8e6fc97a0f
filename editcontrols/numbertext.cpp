/*
 * Reads and writes decimal numbers using the separators of a LocaleInfo, and never the C library's
 * locale. ScanNumber reduces a text to a sign, its significant digits and a power of ten, and
 * rejects anything outside the grammar or the range of a double. From that form,
 * ParseNumberGrammar rebuilds a plain "0.<digits>e<exp>" text for from_chars, and Units rounds the
 * same digits to whole units without passing through a double. Thousand separators are removed
 * before the scan, and EitherSeparatorPlain turns a single point or comma into a point for the C
 * locale. AcceptsNumericKey applies a keystroke to a copy of the text and runs the same parse on
 * it.
 */
#include "numbertext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace fprn::editcontrols {

namespace {

// A byte of the form 10xxxxxx continues a UTF-8 sequence and every other byte starts a character;
// the character counts below rely on this.
bool IsContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// An empty `what` returns the text unchanged. Otherwise find would match it at `pos` on every
// pass, `pos` would never advance and the loop would not end.
std::string RemoveAll(std::string_view text, std::string_view what) {
    std::string out;
    if (what.empty()) return std::string(text);
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t hit = text.find(what, pos);
        if (hit == std::string_view::npos) {
            out.append(text.substr(pos));
            break;
        }
        out.append(text.substr(pos, hit - pos));
        pos = hit + what.size();
    }
    return out;
}

// Compares 0.a with 0.b, both digit strings without trailing zeros.
int CompareFraction(std::string_view a, std::string_view b) {
    // Both fractions line up at the point, so a character-by-character comparison is a numeric
    // one, and without trailing zeros a shorter prefix is strictly smaller: "49" orders before
    // "5", as 0.49 < 0.5.
    int c = a.compare(b);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

} // namespace

// Only lead bytes are counted, so the two bytes of "é" count as one character.
int Utf8Length(std::string_view text) {
    int n = 0;
    for (char c : text)
        if (!IsContinuation(c)) ++n;
    return n;
}

// Walks to the lead byte of the character with index `chars`: for "aéb" and 2 it returns 3, past
// both bytes of "é". A count at or beyond the number of characters gives the byte length.
std::size_t Utf8Offset(std::string_view text, int chars) {
    std::size_t i = 0;
    int seen = 0;
    while (i < text.size()) {
        if (!IsContinuation(text[i])) {
            if (seen == chars) return i;
            ++seen;
        }
        ++i;
    }
    return text.size();
}

namespace {

// A number of the grammar by its decimal digits: (negative ? -1 : 1) * 0.<digits> * 10^e10, the
// digits without leading or trailing zeros, none for zero. Nothing where the grammar fails or
// the value lies outside what a double holds.
struct DecimalDigits {
    bool negative = false;
    std::string digits;
    std::int64_t e10 = 0;
};

std::optional<DecimalDigits> ScanNumber(std::string_view text, const LocaleInfo& locale) {
    const std::string_view dec = locale.decimalSeparator;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    DecimalDigits number;
    if (i < n && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';
    std::string mantissa;
    std::int64_t fractionDigits = 0;
    // `seen` is set by a digit or by the separator, so a lone "," passes with an empty mantissa
    // and reads as zero, while a lone sign fails at the check below.
    bool seen = false;
    while (i < n && IsDigit(text[i])) {
        mantissa.push_back(text[i++]);
        seen = true;
    }
    if (!dec.empty() && text.substr(i, dec.size()) == dec) {
        i += dec.size();
        seen = true;
        while (i < n && IsDigit(text[i])) {
            mantissa.push_back(text[i++]);
            ++fractionDigits;
        }
    }
    if (!seen) return std::nullopt;
    std::int64_t exponent = 0;
    // An exponent letter with no digits after it leaves the exponent at 0.
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) expNegative = text[i++] == '-';
        while (i < n && IsDigit(text[i])) {
            // Far beyond any double; saturating keeps the arithmetic below in range.
            if (exponent < 1000000000) exponent = exponent * 10 + (text[i] - '0');
            ++i;
        }
        if (expNegative) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    // Only spaces are skipped, at either end; any other character left over fails the grammar.
    if (i != n) return std::nullopt;

    std::size_t lead = mantissa.find_first_not_of('0');
    if (lead == std::string::npos) return number; // zero
    // e10 counts the digits from the first non-zero one up to the point, shifted by the exponent.
    // "0.0500" gives mantissa "00500" with four fraction digits and lead 2, so e10 = 3 - 4 = -1
    // and the digits become "5", that is 0.5e-1.
    number.e10 = static_cast<std::int64_t>(mantissa.size() - lead) - fractionDigits + exponent;
    number.digits = mantissa.substr(lead);
    number.digits.erase(number.digits.find_last_not_of('0') + 1);
    const std::int64_t e10 = number.e10;
    // 0.5e-323 is 5e-324; at that exponent, digits ordering below "5" lie under it.
    if (e10 < -323 || (e10 == -323 && CompareFraction(number.digits, "5") < 0)) return std::nullopt;
    // 0.17e309 is 1.7e308; at that exponent, digits ordering after "17" lie above it.
    if (e10 > 309 || (e10 == 309 && CompareFraction(number.digits, "17") > 0)) return std::nullopt;
    return number;
}

// The number in units of 10^-places, rounded at its digit after them, halves away from zero;
// the nearest int64 limit beyond them.
std::int64_t Units(const DecimalDigits& number, int places) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // For "1.005" at 2 places the digits are "1005" with e10 = 1, so whole = 3: the loop builds
    // 100, and d[3] = '5' rounds it up to 101.
    const std::int64_t whole = number.e10 + places; // digits before the rounding point
    std::uint64_t magnitude = 0;
    // More than 19 whole digits exceed every int64, so the magnitude saturates without reading the
    // digits.
    if (whole > 19) {
        magnitude = kMax;
    } else if (!number.digits.empty()) {
        const std::string& d = number.digits;
        for (std::int64_t k = 0; k < whole; ++k) { // 19 digits fit 64 bits
            const std::size_t at = static_cast<std::size_t>(k);
            magnitude =
                magnitude * 10 + static_cast<std::uint64_t>(at < d.size() ? d[at] - '0' : 0);
        }
        // Rounding also applies at whole = 0: "0.005" at 2 places has digits "5" with e10 = -2,
        // and gives 1. When whole is negative, no digit reaches the rounding point and the result
        // stays 0.
        if (whole >= 0 && static_cast<std::size_t>(whole) < d.size() &&
            d[static_cast<std::size_t>(whole)] >= '5')
            ++magnitude;
        // Nineteen digits, plus the rounding, fit in 64 unsigned bits but can pass the int64
        // maximum.
        magnitude = std::min(magnitude, kMax);
    }
    const auto units = static_cast<std::int64_t>(magnitude);
    return number.negative ? -units : units;
}

// A text that groups no digits with its one point or comma made a point; nothing for a second
// separator.
std::optional<std::string> EitherSeparatorPlain(std::string_view text) {
    std::string plain(text);
    const std::size_t at = text.find_first_of(".,");
    if (at == std::string_view::npos) return plain;
    // A second point or comma anywhere fails, so "1.000,50" is refused rather than read under
    // either convention.
    if (text.find_first_of(".,", at + 1) != std::string_view::npos) return std::nullopt;
    plain[at] = '.';
    return plain;
}

} // namespace

bool ParseNumberGrammar(std::string_view text, double& value, const LocaleInfo& locale) {
    value = 0;
    const std::optional<DecimalDigits> number = ScanNumber(text, locale);
    if (!number) return false;
    if (number->digits.empty()) return true;
    // Gives from_chars a text with a point and no sign: "-12,5e1" with "," as the separator
    // becomes "0.125e3", which parses to 125 and is then negated.
    std::string normal = "0." + number->digits + "e" + std::to_string(number->e10);
    double parsed = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), parsed);
    if (res.ec != std::errc() || !std::isfinite(parsed)) return false;
    value = number->negative ? -parsed : parsed;
    return true;
}

bool ParseNumberText(std::string_view text, double& value, const LocaleInfo& locale) {
    return ParseNumberGrammar(RemoveAll(text, locale.thousandSeparator), value, locale);
}

bool ParseEitherSeparator(std::string_view text, double& value) {
    value = 0;
    const std::optional<std::string> plain = EitherSeparatorPlain(text);
    return plain && ParseNumberGrammar(*plain, value, CLocaleInfo());
}

bool ParseNumberTextUnits(std::string_view text, int places, std::int64_t& units,
                          const LocaleInfo& locale) {
    units = 0;
    // Removes separators first, as ParseNumberText does, but keeps the decimal digits for Units
    // instead of converting them to a double.
    const std::optional<DecimalDigits> number =
        ScanNumber(RemoveAll(text, locale.thousandSeparator), locale);
    if (!number) return false;
    units = Units(*number, places);
    return true;
}

bool ParseEitherSeparatorUnits(std::string_view text, int places, std::int64_t& units) {
    units = 0;
    const std::optional<std::string> plain = EitherSeparatorPlain(text);
    if (!plain) return false;
    const std::optional<DecimalDigits> number = ScanNumber(*plain, CLocaleInfo());
    if (!number) return false;
    units = Units(*number, places);
    return true;
}

std::string UnitsText(std::int64_t units, int places, const LocaleInfo& locale) {
    // Negating in unsigned arithmetic also covers the int64 minimum, whose magnitude no positive
    // int64 holds.
    const std::uint64_t magnitude =
        units < 0 ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string digits = std::to_string(magnitude);
    const auto fractionDigits = static_cast<std::size_t>(places < 0 ? 0 : places);
    // Padding keeps at least one integer digit: 5 at 3 places becomes "0005", which gives "0.005".
    if (digits.size() <= fractionDigits) digits.insert(0, fractionDigits + 1 - digits.size(), '0');
    std::string fraction = digits.substr(digits.size() - fractionDigits);
    // A fraction of only zeros becomes empty, so 188000 at 3 places prints with no separator.
    fraction.erase(fraction.find_last_not_of('0') + 1);
    std::string out = units < 0 ? "-" : "";
    out += digits.substr(0, digits.size() - fractionDigits);
    if (!fraction.empty()) out += locale.decimalSeparator + fraction;
    return out;
}

std::string GeneralNumberText(double value, const LocaleInfo& locale) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";
    char buf[64];
    // Fourteen digits after the point in scientific form are 15 significant digits, rounded by
    // to_chars; 123.45 comes out as "1.23450000000000e+02".
    auto res =
        std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));
    std::size_t ePos = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, ePos))
        if (IsDigit(c)) digits.push_back(c);
    int exponent = 0;
    std::string_view expText = sci.substr(ePos + 1);
    if (!expText.empty() && expText[0] == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    digits.erase(digits.find_last_not_of('0') + 1);

    std::string out = value < 0 ? "-" : "";
    // 123.45 gives digits "12345" and exponent 2, hence intCount 3 and "123.45"; 1e20 takes this
    // branch as "1E20", and 0.00015 (exponent -4) takes the last branch as "0.00015".
    if (exponent >= 15 || exponent < -4) {
        out += digits[0];
        if (digits.size() > 1) out += locale.decimalSeparator + digits.substr(1);
        out += 'E';
        if (exponent < 0) out += '-';
        out += std::to_string(exponent < 0 ? -exponent : exponent);
    } else if (exponent >= 0) {
        const auto intCount = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intCount) {
            // Digits that end before the point are padded: 1500 has digits "15" and intCount 4.
            out += digits + std::string(intCount - digits.size(), '0');
        } else {
            out += digits.substr(0, intCount) + locale.decimalSeparator + digits.substr(intCount);
        }
    } else {
        out += "0" + locale.decimalSeparator +
               std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    return out;
}

std::string MapNumericKey(std::string_view key, bool useThousandSeparator,
                          const LocaleInfo& locale) {
    // Checked before the decimal mapping, so a thousand separator that is "," or "." is not turned
    // into the decimal separator.
    if (useThousandSeparator && key == locale.thousandSeparator) return std::string(key);
    if (key == "," || key == ".") return locale.decimalSeparator;
    return std::string(key);
}

bool AcceptsNumericKey(std::string_view text, int selStart, int selLength, std::string_view key,
                       int decimalPlaces, bool useThousandSeparator, const LocaleInfo& locale) {
    const bool allowed =
        (key.size() == 1 &&
         (IsDigit(key[0]) || key[0] == '+' || key[0] == '-' || key[0] == 'E' || key[0] == 'e')) ||
        key == locale.decimalSeparator || (useThousandSeparator && key == locale.thousandSeparator);
    if (!allowed) return false;

    const int length = Utf8Length(text);
    selStart = std::clamp(selStart, 0, length);
    selLength = std::clamp(selLength, 0, length - selStart);
    std::string s(text);
    const std::size_t from = Utf8Offset(s, selStart);
    // The key replaces the selected characters in a copy of the text, so the checks below judge
    // the text as it would be after the keystroke.
    s.erase(from, Utf8Offset(s, selStart + selLength) - from);
    // A lone "-" fails the grammar, so it is accepted here before the parse to let a negative
    // number be started.
    if (key == "-" && s.empty()) return true;
    s.insert(from, key);

    const std::size_t decAt = s.find(locale.decimalSeparator);
    if (decAt != std::string::npos) {
        // 1-based character positions, as the fraction rule counts them.
        const int p = Utf8Length(std::string_view(s).substr(0, decAt)) + 1;
        int q = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == 'E' || s[i] == 'e') {
                q = Utf8Length(std::string_view(s).substr(0, i)) + 1;
                break;
            }
        }
        // "12,345" with "," gives p = 3, no exponent and 6 - 3 = 3 fraction digits; "1,25e3" gives
        // p = 2, q = 5 and 5 - 2 - 1 = 2.
        const int fraction = p < q ? q - p - 1 : Utf8Length(s) - p;
        if (fraction > decimalPlaces) return false;
    }
    double ignored = 0;
    // ParseNumberText removes thousand separators, so a typed thousand separator passes wherever
    // the rest of the text still parses.
    return ParseNumberText(s, ignored, locale);
}

} // namespace fprn::editcontrols

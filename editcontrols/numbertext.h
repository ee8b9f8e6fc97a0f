#pragma once
// Numbers as the currency edit reads and writes them. Nothing here depends on the C library's
// locale: the separators come from a LocaleInfo and the conversions from <charconv>.
#include "localeinfo.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace fprn::editcontrols {

// Number of characters (code points) of a UTF-8 text.
int Utf8Length(std::string_view text);
// Byte offset of the character with index `chars` (clamped to the text).
std::size_t Utf8Offset(std::string_view text, int chars);

// The number grammar alone: optional blanks, sign, digits, the decimal separator and digits,
// an exponent, optional blanks. A lone decimal separator reads 0; a lone sign fails. Values
// whose magnitude lies outside 5e-324 .. 1.7e308 fail. On failure `value` is 0.
bool ParseNumberGrammar(std::string_view text, double& value, const LocaleInfo& locale);

// Removes every thousand separator first, then parses with the grammar above.
bool ParseNumberText(std::string_view text, double& value, const LocaleInfo& locale);

// A number that groups no digits, as a cashier types one into a plain field or an item file
// holds one: a point or a comma is its decimal separator whatever the locale, since a text
// written under another locale, or typed from habit, holds the other one. Otherwise the
// grammar above; an empty text, a second separator (also a grouped "1.000,50") and any other
// character fail.
bool ParseEitherSeparator(std::string_view text, double& value);

// ParseNumberText and ParseEitherSeparator to whole units of 10^-places (money in cents at 2,
// quantities in thousandths at 3), taken from the decimal digits and rounded once, halves away
// from zero: no binary fraction comes between ("1.005" at 2 places is 101 units, where the
// double 1.00499... would give 100). A number beyond int64 units gives the nearest int64 limit,
// which the sale checks and the driver's fields refuse. On failure `units` is 0.
bool ParseNumberTextUnits(std::string_view text, int places, std::int64_t& units,
                          const LocaleInfo& locale);
bool ParseEitherSeparatorUnits(std::string_view text, int places, std::int64_t& units);
// Units of 10^-places as text: the decimal digits without trailing zeros, the locale's decimal
// separator, no grouping, never an exponent (1050 at 2 places is "10.5", 188000 at 3 is "188").
std::string UnitsText(std::int64_t units, int places, const LocaleInfo& locale);

// At most 15 significant digits, no trailing zeros, no thousand separators; the scientific form
// (1E20, 1.5E-7) for 16 or more integer digits and for magnitudes below 0.0001.
std::string GeneralNumberText(double value, const LocaleInfo& locale);

// What a typed "," or "." becomes: the thousand separator passes when it may be typed, every
// other "," or "." turns into the decimal separator; other keys are returned unchanged.
std::string MapNumericKey(std::string_view key, bool useThousandSeparator,
                          const LocaleInfo& locale);

// Whether typing `key` (one character) over the selection of `text` keeps a number: the key must
// be a digit, sign, exponent letter or separator, the result must parse, and it may carry at
// most `decimalPlaces` fraction digits. A "-" into an otherwise empty text is always taken.
// Positions count characters.
bool AcceptsNumericKey(std::string_view text, int selStart, int selLength, std::string_view key,
                       int decimalPlaces, bool useThousandSeparator, const LocaleInfo& locale);

} // namespace fprn::editcontrols

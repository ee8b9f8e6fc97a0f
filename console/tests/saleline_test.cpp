// The sale pages' number readings, rounding, tax amount and slot choice.
#include "localeinfo.h"
#include "saleline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace fprn::console {
namespace {

// Rounds the double as stored, halves away from zero: 3.375 is exact and gives 3.38, -3.375 gives
// -3.38, while 2.675 and -1.005 are stored just below their halves and round toward zero.
TEST(SaleLine, RoundDecimalsThroughEighteenDigits) {
    const struct {
        int n;
        double x, rounded;
    } cases[] = {{2, 3.375, 3.38},   {2, 2.675, 2.67}, {2, -1.005, -1.0},
                 {2, -3.375, -3.38}, {2, 0.125, 0.13}, {0, 2.5, 3},
                 {3, 1.0625, 1.063}, {2, 1e20, 1e20},  {2, -0.004, 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundDecimals(c.n, c.x), c.rounded) << c.x;
    EXPECT_FALSE(std::signbit(RoundDecimals(2, -0.004))) << "no negative zero";
    EXPECT_TRUE(std::isnan(RoundDecimals(2, std::nan(""))));
}

TEST(SaleLine, NumbersReadAsTheEditsReadThem) {
    const struct {
        const char* text;
        double value;
    } cases[] = {{"nan", -1},   {"inf", -1},    {"-infinity", -1}, {"0x10", -1},  {"", -1},
                 {"1e3", 1000}, {" 2.5 ", 2.5}, {"1,5", -1},       {"-.5", -0.5}, {"1e999", -1}};
    // Nan, inf, hex, an empty text, a comma in the C locale and an overflowing 1e999 all give the
    // default; blanks around the number and an exponent are accepted.
    for (const auto& c : cases) EXPECT_EQ(StrToFloatDefault(c.text, -1), c.value) << c.text;
    editcontrols::LocaleInfo comma = editcontrols::CLocaleInfo();
    comma.decimalSeparator = ",";
    comma.thousandSeparator = ".";
    editcontrols::ScopedLocale scoped(comma);
    // Under a comma locale the point is refused and FloatToStr writes the comma.
    EXPECT_EQ(StrToFloatDefault("1,5", -1), 1.5);
    EXPECT_EQ(StrToFloatDefault("1.5", -1), -1);
    EXPECT_EQ(FloatToStr(10.5), "10,5");
}

TEST(SaleLine, PostponeSlotNeverReplacesAHeldReceipt) {
    const struct {
        int next;
        std::array<bool, 3> held;
        std::optional<int> slot;
    } cases[] = {{1, {false, false, false}, 1}, {2, {true, false, false}, 2},
                 {1, {true, false, false}, 2},  {3, {false, true, true}, 1},
                 {2, {false, true, false}, 3},  {1, {true, true, true}, std::nullopt}};
    // Slots are 1 to 3: the search starts at next and wraps past 3 to 1, taking the first slot not
    // held; next 3 with 2 and 3 held gives 1, and all held gives none.
    for (const auto& c : cases) EXPECT_EQ(ChoosePostponeSlot(c.next, c.held), c.slot) << c.next;
    // SplitStr cuts at the first match from the left, so AB----3 leaves -3 in the second part; a
    // text that is only the delimiter gives two empty parts.
    EXPECT_EQ(SplitStr("AB----3", "---"), (std::vector<std::string>{"AB", "-3"}));
    EXPECT_EQ(SplitStr("---", "---"), (std::vector<std::string>{"", ""}));
}

TEST(SaleLine, TaxOnlyFromTheLettersWithARate) {
    auto line = [](const char* letter, const char* total) {
        return SaleLine{"1", "", total, letter, "X", total, "0", ""};
    };
    const std::array<std::int32_t, 9> rates{23, 8, 255, 0, 0, 0, 0, 0, 5};
    // 2.30 + 0.80; a rate not set, a missing letter and one past I add nothing.
    EXPECT_DOUBLE_EQ(TaxAmount({line("A", "12.30"), line("B", "10.80"), line("C", "50"),
                                line("", "50"), line("J", "50")},
                               rates)
                         .Value(),
                     3.1);
    // A total that reads as NaN adds nothing, leaving 10.50 × 5 / 105 = 0.50.
    EXPECT_DOUBLE_EQ(TaxAmount({line("I", "10.50"), line("A", "nan")}, rates).Value(), 0.5);
}

} // namespace
} // namespace fprn::console

#include "saleline.h"

#include "fieldreadings.h"
#include "floatformat.h"
#include "localeinfo.h"
#include "numbertext.h"

#include <cmath>
#include <cstdio>

namespace fprn::console {

namespace {

const editcontrols::LocaleInfo& Locale() {
    return editcontrols::LocaleSettings::Current();
}

std::string TwoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2d", value);
    return text;
}

} // namespace

std::string SaleLineText(const SaleLine& line) {
    std::string text = line[0];
    for (std::size_t i = 1; i < line.size(); ++i) {
        text += kSaleDelimiter;
        text += line[i];
    }
    return text;
}

std::vector<std::string> SplitStr(std::string_view text, std::string_view delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) return {std::string(text)};
    for (;;) {
        std::size_t at = text.find(delimiter);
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

double SaleFieldNumber(std::string_view field) {
    double value = 0;
    return editcontrols::ParseEitherSeparator(field, value) ? value : 0;
}

double RoundDecimals(int n, double x) {
    if (!std::isfinite(x)) return x;
    n = n < 0 ? 0 : n > 17 ? 17 : n;
    std::string pattern = n == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(n), '0');
    const editcontrols::LocaleInfo plain = editcontrols::CLocaleInfo();
    double rounded = 0;
    if (!editcontrols::ParseNumberGrammar(editcontrols::FormatFloat(pattern, x, plain), rounded,
                                          plain))
        return x;
    return rounded;
}

double RateChange(double amount, double ratePercent) {
    const double cents = std::round(amount * 100), hundredths = std::round(ratePercent * 100);
    // Beyond what a receipt holds the binary product is as good.
    if (!(std::fabs(cents) < 1e15 && std::fabs(hundredths) < 1e9))
        return RoundDecimals(2, amount * ratePercent / 100);
    const __int128 product =
        static_cast<__int128>(static_cast<long long>(cents)) * static_cast<long long>(hundredths);
    __int128 change = product / 10000;
    const __int128 rest = product % 10000;
    if (2 * (rest < 0 ? -rest : rest) >= 10000) change += product < 0 ? -1 : 1;
    return static_cast<double>(static_cast<long long>(change)) / 100;
}

std::string DepartmentCode(int index) {
    return TwoDigits(index < 0 ? 0 : index + 1);
}

std::string LetterDepartmentCode(std::string_view letter) {
    if (letter.empty()) return "00";
    return TwoDigits(static_cast<unsigned char>(letter.front()) - 64);
}

double TaxAmount(const std::vector<SaleLine>& lines, const std::array<std::int32_t, 9>& rates) {
    double tax = 0;
    for (const SaleLine& line : lines) {
        const std::string& letter = line[kSaleLetter];
        if (letter.size() != 1 || letter[0] < 'A' || letter[0] > 'I') continue;
        const double rate = rates[static_cast<std::size_t>(letter[0] - 'A')];
        if (rate == kRateNotSet || rate < 0) continue;
        double amount = SaleFieldNumber(line[kSaleTotal]);
        tax += RoundDecimals(2, rate * amount / (rate + 100));
    }
    return tax;
}

int SlotAfter(int slot) {
    return slot >= kPostponeSlots || slot < 1 ? 1 : slot + 1;
}

std::optional<int> ChoosePostponeSlot(int next, const std::array<bool, kPostponeSlots>& held) {
    int slot = next < 1 || next > kPostponeSlots ? 1 : next;
    for (int k = 0; k < kPostponeSlots; ++k, slot = SlotAfter(slot))
        if (!held[static_cast<std::size_t>(slot - 1)]) return slot;
    return std::nullopt;
}

} // namespace fprn::console

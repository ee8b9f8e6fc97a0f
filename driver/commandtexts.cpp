/*
 * Builds the text of each printer command as bytes: a command code, usually two digits, then its
 * fields in a fixed order and width. Numbers become zero-padded decimal or hex fields. Money and
 * quantities are first scaled to hundredths or thousandths and rounded. Text fields are set to
 * fixed or minimum widths, or passed on whole. Helpers in the unnamed namespace hold the layouts
 * shared by several codes: sale and cancel items, package sale and return, commands that carry one
 * text, and memory dumps.
 */
#include "commandtexts.h"

namespace fprn::texts {

using namespace fprn::fmt;

namespace {

// Quantity in thousandths as "%9.9d", price in hundredths as "%.10d".
Bytes QuantityField(double quantity) {
    return DecMin(ScaleRoundField(quantity, 1000, 9, "quantity"), 9);
}
Bytes PriceField(double price, std::string_view what) {
    // For example, a price of 2.5 scales to 250 and goes out as 0000000250; `what` is passed on as
    // the field's name.
    return DecMin(ScaleRoundField(price, 100, 10, what), 10);
}

// Shared by sale (30) and cancel (31): code, quantity, unit, price, department, package flag,
// return-package price, then the name at least 32 characters wide.
Bytes ItemText(const char* code, double quantity, BytesView unit, double price,
               BytesView department, BytesView name, int packageFlag, double packagePrice) {
    Bytes t = code;
    t += QuantityField(quantity);
    t += RightExact(CText(unit), 4);
    t += PriceField(price, "price");
    t += RightExact(CText(department), 2);
    t += DecField(packageFlag, 1, "package flag");
    t += PriceField(packagePrice, "return-package price");
    t += LeftMin(CText(name), 32);
    return t;
}

// Used by package sale (84) and return (96), which carry no department, package flag or
// return-package price.
Bytes PackageText(const char* code, double quantity, BytesView unit, double price, BytesView name) {
    Bytes t = code;
    t += QuantityField(quantity);
    t += RightExact(CText(unit), 4);
    t += PriceField(price, "price");
    t += LeftMin(CText(name), 32);
    return t;
}

Bytes WithText(const char* code, BytesView text) {
    return Bytes(code) + Bytes(CText(text));
}

// The address is the text's last field: the printer reads every digit, but a negative one
// would go out as a huge address.
Bytes DumpText(const char* code, int address) {
    if (address < 0)
        throw ArgumentError("address out of range: " + std::to_string(address) + " is negative");
    // HexMin gives at least five hex digits, so 0 still fills the whole field.
    return Bytes(code) + HexMin(static_cast<std::uint32_t>(address), 5);
}

} // namespace

Bytes PrnProgramReport() {
    return "00";
}

Bytes SetHeadMessage(int line, int second, BytesView message) {
    return "01" + DecField(line, 1, "line") + DecField(second, 1, "second") + Bytes(CText(message));
}

// The tax letter goes before the name, even though it is the last parameter.
Bytes SetDepartName(BytesView number, BytesView name, BytesView taxLetter) {
    return "02" + RightExact(CText(number), 2) + RightExact(CText(taxLetter), 1) +
           Bytes(CText(name));
}

Bytes SetVatRate(const std::array<int, 9>& rates, BytesView taxLetter) {
    Bytes t = "03";
    // Nine four-character rate fields follow the code; a rate of 255 is sent as four 0xFF bytes
    // instead of digits.
    for (int rate : rates)
        t += rate == 255 ? Bytes(4, static_cast<char>(0xFF)) : DecField(rate, 4, "rate");
    t += CText(taxLetter);
    return t;
}

Bytes SetTime(int hour, int minute, int second) {
    return "04" + DecField(hour, 2, "hour") + DecField(minute, 2, "minute") +
           DecField(second, 2, "second");
}

Bytes XReport(int type) {
    return "10" + DecField(type, 1, "type");
}
Bytes ZReport() {
    return "20";
}

// The type field comes last in the text though it is the first parameter; the date and monthly
// reports below do the same.
Bytes MemReportByZNo(int type, int firstZ, int lastZ) {
    return "21" + DecField(firstZ, 4, "first Z") + DecField(lastZ, 4, "last Z") +
           DecField(type, 1, "type");
}

Bytes MemReportByDate(int type, int fromDay, int fromMonth, int fromYear, int toDay, int toMonth,
                      int toYear) {
    return "22" + DecField(fromDay, 2, "from day") + DecField(fromMonth, 2, "from month") +
           DecField(fromYear, 2, "from year") + DecField(toDay, 2, "to day") +
           DecField(toMonth, 2, "to month") + DecField(toYear, 2, "to year") +
           DecField(type, 1, "type");
}

Bytes MemReportMonthly(int type, int month, int year) {
    return "23" + DecField(month, 2, "month") + DecField(year, 2, "year") +
           DecField(type, 1, "type");
}

Bytes SaleItem(double quantity, BytesView unit, double price, BytesView department, BytesView name,
               int packageFlag, double packagePrice) {
    return ItemText("30", quantity, unit, price, department, name, packageFlag, packagePrice);
}

Bytes CancelItem(double quantity, BytesView unit, double price, BytesView department,
                 BytesView name, int packageFlag, double packagePrice) {
    return ItemText("31", quantity, unit, price, department, name, packageFlag, packagePrice);
}

Bytes Discount(int base, int value, bool discount, bool /*amount: same layout either way*/) {
    // The value is the text's last field: the printer reads every digit (a discount of 100 %
    // is 10000), but no sign.
    return Bytes(discount ? "32" : "38") + DecField(base, 1, "base") +
           (value < 0 ? DecField(value, 4, "value") : DecMin(value, 4));
}

Bytes Payment(int type, BytesView name, double amount) {
    // The amount has no fixed width: 12.34 scales to 1234 and is sent as those four digits.
    return "33" + DecField(type, 1, "type") + LeftMin(CText(name), 20) +
           Dec(ScaleRound(amount, 100, "amount"));
}

Bytes ReceiptClose(BytesView text) {
    return WithText("34", text);
}
Bytes ReceiveCash(double amount) {
    return "35" + Dec(ScaleRound(amount, 100, "amount"));
}
Bytes PaidOut(double amount) {
    return "36" + Dec(ScaleRound(amount, 100, "amount"));
}
Bytes ReceiptCancel(BytesView text) {
    return WithText("37", text);
}
Bytes PrintSubTotal() {
    return "39";
}
Bytes HardwareStatus() {
    return "40";
}
Bytes SoftwareStatus() {
    return "41";
}

Bytes SetDate(int day, int month, int year) {
    return "42" + DecField(day, 2, "day") + DecField(month, 2, "month") + DecField(year, 2, "year");
}

Bytes SRAMDump(int address) {
    return DumpText("44", address);
}
Bytes EPROMDump(int address) {
    return DumpText("45", address);
}
Bytes PrinterStatus() {
    return "47";
}
Bytes ROMDump(int address) {
    return DumpText("48", address);
}

// The code is three characters; both amounts are scaled by 1, so they go out as whole numbers in
// 12-digit fields.
Bytes InvoiceInfo(int first, int second, double firstAmount, double secondAmount) {
    return "638" + DecField(first, 1, "first") + DecField(second, 6, "second") +
           DecMin(ScaleRoundField(firstAmount, 1, 12, "first amount"), 12) +
           DecMin(ScaleRoundField(secondAmount, 1, 12, "second amount"), 12);
}

Bytes OpenDrawer() {
    return "82";
}
Bytes SkipPswdLogon(BytesView text) {
    return WithText("83", text);
}

Bytes SalePackage(double quantity, BytesView unit, double price, BytesView name) {
    return PackageText("84", quantity, unit, price, name);
}

Bytes SalePackagePayment(int /*unused*/) {
    return "850";
}
Bytes SetSysNum(BytesView systemNumber) {
    // The system number is set to exactly 16 characters.
    return "86" + RightExact(CText(systemNumber), 16);
}

Bytes PrnRpt(BytesView systemNumber, BytesView cashier, BytesView start, BytesView end,
             const ReportFigures& f) {
    Bytes t = "87";
    t += RightExact(CText(systemNumber), 6);
    t += RightExact(CText(cashier), 14);
    t += RightExact(CText(start), 12);
    t += RightExact(CText(end), 12);
    // `f` must supply at least 21 figures: cash at start and end, the receipt count, then nine
    // count and amount pairs.
    t += DecMin(ScaleRoundField(f[0], 100, 12, "cash at start"), 12);
    t += DecMin(ScaleRoundField(f[1], 100, 12, "cash at end"), 12);
    t += DecMin(ScaleRoundField(f[2], 1, 9, "receipt count"), 9);
    for (std::size_t pair = 0; pair < 9; ++pair) {
        double count = f[3 + 2 * pair];
        double amount = f[4 + 2 * pair];
        // The first seven pairs have 4-digit counts and the last two have 8-digit ones; pair 8
        // reads f[19] and f[20].
        int countDigits = pair < 7 ? 4 : 8;
        t += DecMin(ScaleRoundField(count, 1, countDigits, "count"), countDigits);
        t += DecMin(ScaleRoundField(amount, 100, 12, "amount"), 12);
    }
    return t;
}

Bytes CashInDrawer() {
    return "88";
}

Bytes UploadPkg(int selector) {
    Bytes t = "89";
    // The text travels as a C string, so a zero selector byte ends it.
    char low = static_cast<char>(selector & 0xFF);
    if (low != '\0') t.push_back(low);
    return t;
}

Bytes UploadPlu() {
    return "90";
}
Bytes UploadTaxRate() {
    return "91";
}
Bytes UploadDepartment() {
    return "92";
}
Bytes UploadHeadMessage() {
    return "93";
}
Bytes SetPrinterSpeed(int speed) {
    return "94" + DecField(speed, 1, "speed");
}
Bytes ServiceLogon(BytesView password) {
    return WithText("95", password);
}

Bytes ReturnPackage(double quantity, BytesView unit, double price, BytesView name) {
    return PackageText("96", quantity, unit, price, name);
}

Bytes PackagePayment(int /*unused*/) {
    return "970";
}

Bytes SetClerkPwd(int clerk, BytesView password, BytesView name) {
    // Password and name are left-aligned at exact widths of 3 and 14.
    return "98" + DecField(clerk, 1, "clerk") + LeftExact(CText(password), 3) +
           LeftExact(CText(name), 14);
}

Bytes ClerkLogon(int clerk, BytesView password) {
    // Unlike SetClerkPwd, the password is sent whole with no fixed width.
    return "99" + DecField(clerk, 1, "clerk") + Bytes(CText(password));
}

} // namespace fprn::texts

namespace fprn {

int ReturnBufLength(BytesView code) {
    // Dumps and uploads (44, 45, 48, 89 to 93) get 512, the X and Z reports get -1, and every
    // other code gets 100; codes are compared whole, so 638 gets 100.
    static constexpr BytesView kLarge[] = {"45", "44", "48", "89", "90", "91", "92", "93"};
    for (BytesView c : kLarge)
        if (code == c) return 512;
    if (code == "10" || code == "20") return -1;
    return 100;
}

} // namespace fprn

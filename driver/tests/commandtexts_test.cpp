/*
 * Checks that the fprn::texts builders turn typed arguments into the exact command strings the
 * printer takes: a two-digit command code followed by fixed-width fields, with numbers zero-padded
 * and texts blank-padded or cut. Each test compares the whole text, or slices at known offsets,
 * with a literal. A value its field cannot hold must throw fprn::ArgumentError instead of giving a
 * text. The last test covers ReturnBufLength, which maps a command code to the reply buffer size a
 * caller is told to offer.
 */
#include "commandtexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using fprn::Bytes;
using namespace fprn::texts;

namespace {
// The four bytes SetVatRate writes in place of a rate given as exactly 255.
const Bytes kFF4(4, static_cast<char>(0xFF));
const double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

TEST(CommandTexts, CommandsWithoutArguments) {
    EXPECT_EQ(PrnProgramReport(), "00");
    EXPECT_EQ(ZReport(), "20");
    EXPECT_EQ(PrintSubTotal(), "39");
    EXPECT_EQ(HardwareStatus(), "40");
    EXPECT_EQ(SoftwareStatus(), "41");
    EXPECT_EQ(PrinterStatus(), "47");
    EXPECT_EQ(OpenDrawer(), "82");
    EXPECT_EQ(CashInDrawer(), "88");
    EXPECT_EQ(UploadPlu(), "90");
    EXPECT_EQ(UploadTaxRate(), "91");
    EXPECT_EQ(UploadDepartment(), "92");
    EXPECT_EQ(UploadHeadMessage(), "93");
    // The argument does not show in either expected text: 12345 and -1 both give the code plus a
    // single '0'.
    EXPECT_EQ(PackagePayment(12345), "970");
    EXPECT_EQ(SalePackagePayment(-1), "850");
}

TEST(CommandTexts, SettingsTexts) {
    EXPECT_EQ(SetHeadMessage(3, 0, "WELCOME"), "0130WELCOME");
    // -1 and 12 do not fit a one-digit field.
    EXPECT_THROW(SetHeadMessage(-1, 2, ""), fprn::ArgumentError);
    EXPECT_THROW(SetHeadMessage(1, 12, ""), fprn::ArgumentError);
    // number "%2.2s", tax letter "%1.1s", name "%s".
    EXPECT_EQ(SetDepartName("1", "FRUIT", "B"), "02 1BFRUIT");
    // Number and tax letter are cut to their widths, "123" to "12" and "BC" to "B"; the name is
    // not cut.
    EXPECT_EQ(SetDepartName("123", "FRUIT", "BC"), "0212BFRUIT");
    // Empty texts still fill the fixed fields with blanks: two for the number, one for the tax
    // letter, none for the name.
    EXPECT_EQ(SetDepartName("", "", ""), "02   ");
    EXPECT_EQ(SetTime(9, 5, 0), "04090500");
    // Day, month and year each take two digits, so 1, 12, 26 gives "011226".
    EXPECT_EQ(SetDate(1, 12, 26), "42011226");
    // A four-digit year like 2026 does not fit the two-digit field.
    EXPECT_THROW(SetDate(31, 1, 2026), fprn::ArgumentError);
    EXPECT_EQ(XReport(1), "101");
    EXPECT_THROW(XReport(12), fprn::ArgumentError);
    EXPECT_EQ(SetPrinterSpeed(3), "943");
    // The system number is right-aligned in sixteen characters, so "AB12" gets twelve leading
    // blanks.
    EXPECT_EQ(SetSysNum("AB12"), "86            AB12");
    // A longer number keeps its first sixteen characters.
    EXPECT_EQ(SetSysNum("0123456789ABCDEFGH"), "860123456789ABCDEF");
}

TEST(CommandTexts, VatRatesWithEmptyMarker) {
    std::array<int, 9> rates{18, 8, 0, 255, 255, 255, 255, 255, 255};
    // Code "03", then four digits per rate: 18 is "0018", 8 is "0008", 0 is "0000".
    Bytes want = "03001800080000";
    for (int i = 0; i < 6; ++i) want += kFF4;
    want += "A";
    EXPECT_EQ(SetVatRate(rates, "A"), want);
    // Two code characters, nine rates of four, one letter: 39 in all.
    EXPECT_EQ(want.size(), 2u + 9 * 4 + 1);
    // Only exactly 255 is the marker; other values are four digits.
    std::array<int, 9> odd{9999, 254, 256, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SetVatRate(odd, ""), "03"
                                   "9999"
                                   "0254"
                                   "0256" +
                                       Bytes(24, '0'));
    // A sign (-5) and a fifth digit (12345) are both refused.
    for (int wrong : {-5, 12345}) {
        odd[0] = wrong;
        EXPECT_THROW(SetVatRate(odd, ""), fprn::ArgumentError) << wrong;
    }
}

TEST(CommandTexts, FiscalMemoryReports) {
    // First and last Z numbers take four digits each and the report type comes last: "0005",
    // "0120", "1".
    EXPECT_EQ(MemReportByZNo(1, 5, 120), "21000501201");
    // From and to dates as day-month-year pairs of digits, then the type 0.
    EXPECT_EQ(MemReportByDate(0, 1, 2, 26, 28, 2, 26), "220102262802260");
    EXPECT_EQ(MemReportMonthly(1, 3, 26), "2303261");
}

TEST(CommandTexts, SaleItemFieldByField) {
    // Fields in order: quantity in thousandths over nine digits, unit right-aligned in four, price
    // in hundredths over ten, tax group in two, package flag in one, package price in ten, and
    // name blank-padded to 32.
    Bytes t = SaleItem(1.5, "kg", 2.35, "01", "APPLE", 0, 0);
    EXPECT_EQ(t, "30000001500  kg000000023501"
                 "0"
                 "0000000000"
                 "APPLE" +
                     Bytes(27, ' '));
    // 27 + 1 + 10 + 32 = 70.
    EXPECT_EQ(t.size(), 70u);
    // Only the code differs between a sale and its cancellation.
    EXPECT_EQ(CancelItem(1.5, "kg", 2.35, "01", "APPLE", 0, 0), "31" + t.substr(2));
}

TEST(CommandTexts, SaleItemCutsPadsAndNeverCutsTheName) {
    Bytes longName(40, 'N');
    // The unit "piece" is cut to "piec" and tax group "123" to "12", but the 40-character name
    // goes out whole, past its 32 places.
    Bytes t = SaleItem(2, "piece", 0.1, "123", longName, 1, 0.25);
    EXPECT_EQ(t, "30000002000piec000000001012"
                 "1"
                 "0000000025" +
                     longName);
    // Texts end at their first NUL byte, and other bytes pass untouched.
    Bytes withNul("AB\0CD", 5);
    // The unit ends at its NUL, so "AB" fills offset 11 right-aligned; the name starts at offset
    // 38.
    Bytes t2 = SaleItem(1, withNul, 1, "1", "\xC0\xDB", 0, 0);
    EXPECT_EQ(t2.substr(11, 4), "  AB");
    EXPECT_EQ(t2.substr(38), "\xC0\xDB" + Bytes(30, ' '));
}

TEST(CommandTexts, SaleItemRefusesUnsendableNumbers) {
    EXPECT_THROW(SaleItem(kNaN, "kg", 1, "1", "X", 0, 0), fprn::ArgumentError);
    EXPECT_THROW(SaleItem(1, "kg", INFINITY, "1", "X", 0, 0), fprn::ArgumentError);
    EXPECT_THROW(SaleItem(1, "kg", 1, "1", "X", 0, -INFINITY), fprn::ArgumentError);
    // 9 digits of thousandths hold up to 999999.999; 10 digits of hundredths 99999999.99.
    EXPECT_NO_THROW(SaleItem(999999.999, "kg", 99999999.99, "1", "X", 0, 0));
    // One million needs a tenth digit of thousandths.
    EXPECT_THROW(SaleItem(1000000, "kg", 1, "1", "X", 0, 0), fprn::ArgumentError);
    EXPECT_THROW(SaleItem(1, "kg", 100000000, "1", "X", 0, 0), fprn::ArgumentError);
    // A sign has no place in a fixed-width field.
    EXPECT_THROW(SaleItem(-1, "kg", 1, "1", "X", 0, 0), fprn::ArgumentError);
}

TEST(CommandTexts, PackagesAndPayments) {
    // Same field layout as a sale item without tax group and package fields; name padded to 32.
    EXPECT_EQ(SalePackage(3, "pc", 0.5, "BOTTLE"),
              "84000003000  pc0000000050BOTTLE" + Bytes(26, ' '));
    EXPECT_EQ(ReturnPackage(3, "pc", 0.5, "BOTTLE"),
              "96000003000  pc0000000050BOTTLE" + Bytes(26, ' '));
    // Code "33", type in one digit, text blank-padded to 20, then the amount in hundredths with no
    // fixed width.
    EXPECT_EQ(Payment(0, " ", 12.5), "330" + Bytes(20, ' ') + "1250");
    // A half hundredth goes to the even neighbour: 12.5 gives "12", while 37.5 below gives "38".
    EXPECT_EQ(Payment(2, "CARD", 0.125), "332CARD" + Bytes(16, ' ') + "12");
    // A text over 20 characters is not cut.
    EXPECT_EQ(Payment(1, Bytes(25, 'x'), 1), "331" + Bytes(25, 'x') + "100");
    // Unlike the fixed-width fields, a payment amount may carry a sign.
    EXPECT_EQ(Payment(0, "", -3.75), "330" + Bytes(20, ' ') + "-375");
    EXPECT_EQ(ReceiveCash(0.375), "3538");
    // 2.675 is held in binary a little below itself, so it gives 267.
    EXPECT_EQ(PaidOut(2.675), "36267");
    EXPECT_THROW(ReceiveCash(kNaN), fprn::ArgumentError);
    EXPECT_THROW(PaidOut(1e300), fprn::ArgumentError);
}

TEST(CommandTexts, Discounts) {
    // Base in one digit, value zero-padded to four; the third argument picks code "32" over "38",
    // and the fourth does not change these texts.
    EXPECT_EQ(Discount(1, 500, false, false), "3810500");
    EXPECT_EQ(Discount(1, 500, false, true), "3810500");
    EXPECT_EQ(Discount(0, 25, true, false), "3200025");
    // A value wider than four digits goes out whole.
    EXPECT_EQ(Discount(1, 12345, true, true), "32112345");
    EXPECT_THROW(Discount(12, 500, true, true), fprn::ArgumentError);
}

TEST(CommandTexts, ReceiptTextsAndLogons) {
    EXPECT_EQ(ReceiptClose("THANK YOU"), "34THANK YOU");
    EXPECT_EQ(ReceiptCancel(""), "37");
    EXPECT_EQ(SkipPswdLogon("1"), "831");
    EXPECT_EQ(ServiceLogon("0000"), "950000");
    EXPECT_EQ(ClerkLogon(3, "123"), "993123");
    EXPECT_THROW(ClerkLogon(10, "9"), fprn::ArgumentError);
    // The password is padded to three places and the name to fourteen.
    EXPECT_EQ(SetClerkPwd(2, "12", "ANNA"), "98212 ANNA          ");
    // Both are cut: "12345" to "123", the name to its first fourteen characters.
    EXPECT_EQ(SetClerkPwd(2, "12345", "A VERY LONG CLERK NAME"), "982123A VERY LONG CL");
}

TEST(CommandTexts, DumpsAndUploads) {
    // Addresses go out as upper-case hex, zero-padded to five digits; a wider one, as for ROMDump,
    // is not cut.
    EXPECT_EQ(SRAMDump(0x1A2B), "4401A2B");
    EXPECT_EQ(EPROMDump(0), "4500000");
    EXPECT_EQ(ROMDump(0x123456), "48123456");
    EXPECT_THROW(ROMDump(-1), fprn::ArgumentError);
    EXPECT_EQ(UploadPkg('0'), "890");
    EXPECT_EQ(UploadPkg('1'), "891");
    // Only the low byte of the argument counts, so 0x131 acts as '1'.
    EXPECT_EQ(UploadPkg(0x100 + '1'), "891");
    // A zero byte adds nothing, as the text ends there.
    EXPECT_EQ(UploadPkg(0), "89");
    EXPECT_EQ(UploadPkg(0x200), "89");
}

TEST(CommandTexts, InvoiceInfoRoundsWithoutScaling) {
    // After "638", one digit and six digits; both amounts are rounded to whole units in twelve
    // digits, not scaled to hundredths: 1234.5 gives 1234, 7.5 gives 8.
    EXPECT_EQ(InvoiceInfo(1, 42, 1234.5, 7.5), "6381000042"
                                               "000000001234"
                                               "000000000008");
    EXPECT_EQ(InvoiceInfo(1, 42, 999999999999.0, 0), "6381000042999999999999000000000000");
    // 1e12 needs thirteen digits.
    EXPECT_THROW(InvoiceInfo(1, 42, 1e12, 0), fprn::ArgumentError);
}

TEST(CommandTexts, PrintedReportIs231Characters) {
    ReportFigures f{};
    f[0] = 100.5;  // cash at start
    f[1] = 250.25; // cash at end
    f[2] = 7;      // receipts
    for (int pair = 0; pair < 9; ++pair) {
        // Pair n holds count n+1 and amount n+1.25, so each slice below names its pair.
        f[3 + 2 * pair] = pair + 1;
        f[4 + 2 * pair] = (pair + 1) + 0.25;
    }
    Bytes t = PrnRpt("SYS1", "CASHIER", "120000010126", "180000010126", f);
    ASSERT_EQ(t.size(), 231u);
    // Code "87", system number right-aligned in 6, clerk in 14, then two twelve-character times.
    EXPECT_EQ(t.substr(0, 46), "87  SYS1       CASHIER120000010126180000010126");
    // Cash amounts in hundredths over twelve digits, receipts over nine: 46 + 33 = 79.
    EXPECT_EQ(t.substr(46, 33), "000000010050"
                                "000000025025"
                                "000000007");
    // The first seven pairs take sixteen characters: a four-digit count and a twelve-digit amount
    // in hundredths.
    EXPECT_EQ(t.substr(79, 16), "0001"
                                "000000000125");
    EXPECT_EQ(t.substr(79 + 6 * 16, 16), "0007"
                                         "000000000725");
    // The last two pairs take eight-digit counts, starting at 79 + 7 * 16 = 191 and ending at 231.
    EXPECT_EQ(t.substr(191, 20), "00000008"
                                 "000000000825");
    EXPECT_EQ(t.substr(211, 20), "00000009"
                                 "000000000925");
    f[3] = 10000; // a count with five digits does not fit "%0.4d"
    EXPECT_THROW(PrnRpt("", "", "", "", f), fprn::ArgumentError);
}

TEST(ReturnBufLength, ByCode) {
    for (const char* c : {"44", "45", "48", "89", "90", "91", "92", "93"})
        EXPECT_EQ(fprn::ReturnBufLength(c), 512) << c;
    // Codes "10" and "20" give -1.
    EXPECT_EQ(fprn::ReturnBufLength("10"), -1);
    EXPECT_EQ(fprn::ReturnBufLength("20"), -1);
    // Any other code, including prefixes and extensions of the 512 codes, gives 100: matching is
    // on the whole text.
    for (const char* c : {"30", "40", "00", "", "4", "440", "9"})
        EXPECT_EQ(fprn::ReturnBufLength(c), 100) << c;
}

// tovarin-demo PORT: drives a printer through the user driver library, loaded by name as hosts
// load it, and prints each command's result and reply.
#include "dynlib.h"
#include "tovarin.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

// The handle is global so that Bind can reach it through BIND inside main; Load must succeed
// before the first BIND runs.
fprn::plat::DynLib gLib;

// Looks up an exported function by name and casts it to the given function type. A missing symbol
// ends the program with status 1, so every bound pointer below can be called.
template <class Fn> Fn Bind(const char* name) {
    auto fn = reinterpret_cast<Fn>(gLib.Symbol(name));
    if (!fn) {
        std::fprintf(stderr, "tovarin-demo: %s missing: %s\n", name, gLib.Error().c_str());
        std::exit(1);
    }
    return fn;
}
// The type comes from the header's own declaration of the function, so the cast always follows the
// prototype in tovarin.h.
#define BIND(name) Bind<decltype(&::name)>(#name)

// Bytes 0x20 to 0x7E are shown as they are, and every other byte as two hex digits in angle
// brackets; a 0x03 byte becomes "<03>".
std::string Printable(const char* buf, int32_t len) {
    std::string out;
    for (int32_t i = 0; i < len; ++i) {
        unsigned char c = static_cast<unsigned char>(buf[i]);
        if (c >= 0x20 && c < 0x7F) {
            out.push_back(static_cast<char>(c));
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "<%02X>", c);
            out += hex;
        }
    }
    return out;
}

// Counts calls whose result code was not zero; the exit status depends on it.
int gFailures = 0;

void Show(const char* what, const TFPrnResult& r, const char* buf, int32_t len) {
    std::printf("%-28s code %3d", what, static_cast<int>(r.Code));
    // The buffer holds the reply on success and the driver's message for codes at or below
    // FPRN_DRIVER_ERROR. Other codes at or below -4 carry a printer error number instead of text.
    if (r.Code == 0 || r.Code <= FPRN_DRIVER_ERROR) {
        std::string text = Printable(buf, len);
        // A long reply is cut to its first 60 shown characters, followed by "...".
        if (text.size() > 60) text = text.substr(0, 60) + "...";
        std::printf("  %s", text.c_str());
    } else if (r.Code <= -4) {
        std::printf("  printer error %d", static_cast<int>(r.ErrorNumber));
    }
    std::printf("\n");
    if (r.Code != 0) ++gFailures;
}

constexpr const char* kUsage = "usage: tovarin-demo PORT\n";

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--help") {
        std::printf("%s", kUsage);
        std::printf("Drives the printer on PORT (\"COM2\" or a device path) through "
                    "libtovarin.so beside this program\nand prints each command's result and "
                    "reply.\n");
        return 0;
    }
    // No port's name begins with a dash: an option is not opened as one.
    if (argc != 2 || argv[1][0] == '-') {
        if (argc == 2) std::fprintf(stderr, "tovarin-demo: unknown option %s\n", argv[1]);
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
    if (!gLib.Load(fprn::plat::ProgramFolder() + "libtovarin.so")) {
        std::fprintf(stderr, "tovarin-demo: %s\n", gLib.Error().c_str());
        return 1;
    }
    auto open = BIND(OpenFPrn);
    auto close = BIND(CloseFPrn);
    int32_t opened = open(argv[1], 9600);
    std::printf("OpenFPrn(%s, 9600)            %d\n", argv[1], static_cast<int>(opened));
    // Any nonzero result means the port is not open, so no command is tried.
    if (opened != 0) return 1;

    TFPrnResult r{};
    char buf[512];
    int32_t len;
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);

// len is reset to the buffer size before each call because the driver overwrites it with the reply
// length. A len of 0 would make the call a size query instead of a command.
#define RUN(label, call)                                                                           \
    len = sizeof buf;                                                                              \
    call;                                                                                          \
    Show(label, r, buf, len);

    RUN("hardware status", BIND(cmHardwareStatus)(&r, buf, &len));
    RUN("software status", BIND(cmSoftwareStatus)(&r, buf, &len));
    RUN("printer status", BIND(cmPrinterStatus)(&r, buf, &len));
    // tm_mon counts from 0, so 2 is sent as month 3; tm_year % 100 keeps its last two digits.
    RUN("set date", BIND(cmSetDate)(&r, tm.tm_mday, tm.tm_mon + 1, tm.tm_year % 100, buf, &len));
    RUN("set time", BIND(cmSetTime)(&r, tm.tm_hour, tm.tm_min, tm.tm_sec, buf, &len));
    RUN("clerk logon", BIND(cmClerkLogon)(&r, 1, "000", buf, &len));
    RUN("sale 1.5 kg apples",
        BIND(cmSaleItem)(&r, 1.5, "kg", 2.35, "01", "APPLES", 0, 0.0, buf, &len));
    RUN("sale 2 bottles",
        BIND(cmSaleItem)(&r, 2, "pc", 0.99, "02", "MINERAL WATER", 1, 0.25, buf, &len));
    RUN("subtotal", BIND(cmPrintSubTotal)(&r, buf, &len));
    RUN("payment in cash", BIND(cmPayment)(&r, 0, "CASH", 10.0, buf, &len));
    RUN("close receipt", BIND(cmReceiptClose)(&r, "THANK YOU", buf, &len));
    RUN("X report", BIND(cmXReport)(&r, 1, buf, &len));
    RUN("upload tax rates", BIND(cmUploadTaxRate)(&r, buf, &len));
    RUN("upload items", BIND(cmUploadPlu)(&r, buf, &len));
    // With an error code, file_size does not throw for a missing capture file; it returns the
    // largest unsigned value instead.
    std::error_code ec;
    std::printf("%-28s %llu bytes\n", "  _Plu.mem",
                static_cast<unsigned long long>(std::filesystem::file_size("_Plu.mem", ec)));
    RUN("upload return packages", BIND(cmUploadPkg)(&r, '0', buf, &len));
    std::printf("%-28s %llu bytes\n", "  _RtnPkg.mem",
                static_cast<unsigned long long>(std::filesystem::file_size("_RtnPkg.mem", ec)));
    // 1e300 times the price factor is far outside int64, so the driver refuses the argument before
    // anything is sent.
    RUN("sale with a bad price", BIND(cmSaleItem)(&r, 1, "pc", 1e300, "01", "X", 0, 0, buf, &len));
    // If that call unexpectedly succeeded, the count would drop to -1, and the run would still be
    // reported as failed.
    --gFailures; // that one is meant to fail

    std::printf("CloseFPrn()                   %d\n", static_cast<int>(close()));
    std::printf("%s\n", gFailures == 0 ? "all commands answered" : "some commands failed");
    return gFailures == 0 ? 0 : 1;
}

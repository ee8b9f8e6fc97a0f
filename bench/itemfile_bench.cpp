// Item files of 5000 items and capture files of 5000 records: reading and parsing (the
// editor's and the console's rules), formatting, the atomic save and the locked quantity
// write-back with the share fsync takes, the barcode lookup, and the capture decoding.
#include "benchargs.h"
#include "capturerecords.h"
#include "plufile.h"
#include "stock.h"
#include "tempdir.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <vector>

using Clock = std::chrono::steady_clock;
namespace itf = fprn::itemfile;

namespace {

// Keeps the fraction of a millisecond, so rounds shorter than one millisecond still register.
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// Takes the samples by value, so sorting leaves the caller's vector alone. With 51 rounds it
// returns index 25, the middle one; with an even count it returns the upper of the two middle
// values.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The time the flushes of one round took, collected through the save seam.
Clock::duration gFsync{};

// Zeroes gFsync before each round, so the flush time covers only that round's saves. A round that
// returns false ends the program with status 1. The fsync split is printed only when the median
// flush is above zero, so the parse and format rows, which never save, print the short form.
template <class Fn> void Report(const char* what, int rounds, double goalMs, Fn once) {
    std::vector<double> total, fsync;
    for (int i = 0; i < rounds; ++i) {
        gFsync = {};
        auto t0 = Clock::now();
        if (!once()) {
            std::fprintf(stderr, "%s: round %d failed\n", what, i);
            std::exit(1);
        }
        total.push_back(Ms(Clock::now() - t0));
        fsync.push_back(Ms(gFsync));
    }
    double median = Median(total), flush = Median(fsync);
    if (flush > 0)
        std::printf("%-34s median %8.3f ms (fsync %7.3f ms, without it %7.3f ms; goal %g ms + "
                    "fsync)\n",
                    what, median, flush, median - flush, goalMs);
    else
        std::printf("%-34s median %8.3f ms (goal %g ms)\n", what, median, goalMs);
}

// Builds "59" followed by i*7919 padded to 11 digits, which makes 13 characters: i=5000 gives
// "5900039595000". Distinct i give distinct codes.
std::string Barcode(int i) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "59%011d", i * 7919);
    return buf;
}

// Emits the low `width` bytes of v, most significant first: v=0x1234 with width 2 gives 0x12 then
// 0x34; any higher bytes are dropped.
fprn::console::Bytes BigEndian(std::uint64_t v, int width) {
    fprn::console::Bytes out;
    for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = fprn::bench::CountArgument(argc, argv, 51, 3, "[rounds]");
    fprn::test::TempDir dir("itemfile-bench");
    const std::string path = (dir.path() / "DEFAULT.PLU").string();

    itf::PluTable table;
    // Fills six columns in every row. Row 1234, for example, gets price "1234.34", letter
    // 'A'+1234%9 = 'B' and count "3702".
    for (int r = 1; r <= itf::kPluRows; ++r) {
        char name[40], price[16];
        std::snprintf(name, sizeof name, "ITEM %05d \xC4\xD6\xDC ORGANIC FOODS", r);
        std::snprintf(price, sizeof price, "%d.%02d", r % 9000, r % 100);
        table.SetCell(r, 1, name);
        table.SetCell(r, 2, Barcode(r));
        table.SetCell(r, 3, "PCS");
        table.SetCell(r, 4, price);
        table.SetCell(r, 5, std::string(1, static_cast<char>('A' + r % 9)));
        table.SetCell(r, 6, std::to_string(r * 3));
    }
    // Written once before any timing, so the file exists for the readers and its size becomes the
    // yardstick the format rounds compare against.
    if (!itf::WritePluFile(table, path).ok()) return 1;
    const auto content = fprn::test::ReadFile(path);
    std::printf("item file: %d items, %zu bytes; %d rounds each\n", itf::kPluRows, content.size(),
                rounds);

    itf::SaveOps timed = itf::SystemSaveOps();
    // Only fsync is wrapped: each flush adds its time to gFsync for the round Report is timing,
    // and the other save operations stay the system ones.
    timed.fsync = [](int fd) {
        auto t0 = Clock::now();
        int r = itf::SystemSaveOps().fsync(fd);
        gFsync += Clock::now() - t0;
        return r;
    };
    // From here every save goes through `timed` until the operations are reset after the
    // write-back rounds.
    itf::SetSaveOps(&timed);

    Report("load and parse (editor rules)", rounds, 5, [&] {
        itf::PluTable t;
        // A nonempty name in row 5000 shows that the parse reached the last row.
        return itf::ReadPluFile(t, path).ok() && !t.Cell(5000, 1).empty();
    });
    // Declared outside the rounds, so the console-rules load leaves it filled for the write-back
    // and for the lookups below.
    itf::ItemList list;
    Report("load and parse (console rules)", rounds, 5,
           [&] { return itf::LoadItemFile(path, list).ok() && list.Size() == 5000; });
    Report("format", rounds, 2, [&] {
        itf::Bytes out;
        return itf::FormatPluTable(table, out).ok() && out.size() == content.size();
    });
    Report("save (locked, atomic)", rounds, 15,
           [&] { return itf::WritePluFile(table, path).ok(); });
    const auto c = fprn::editcontrols::CLocaleInfo();
    Report("write-back of the last item", rounds, 15, [&] {
        // Each round adds 1000 to the quantity of the item in the last row, so the quantity in the
        // file keeps growing from round to round.
        return itf::AdjustStock(path, Barcode(5000), itf::StockSign::Add, 1000, &list, c).ok();
    });
    // Restores the default save operations; the lookups and captures below do not save.
    itf::SetSaveOps(nullptr);

    std::mt19937 rng(1);
    std::vector<std::string> keys;
    // Item numbers 1 to 5500 come from a fixed seed, so every run asks the same keys. Those above
    // 5000, about one key in eleven, are not in the file.
    for (int i = 0; i < 100000; ++i) keys.push_back(Barcode(static_cast<int>(rng() % 5500) + 1));
    std::size_t found = 0;
    auto t0 = Clock::now();
    for (const auto& k : keys) found += list.Find(k).has_value();
    // Milliseconds times 1000 give microseconds, which are then spread over the 100000 lookups.
    double perLookupUs = Ms(Clock::now() - t0) * 1000 / static_cast<double>(keys.size());
    std::printf("%-34s %8.3f us each, %zu of %zu found (goal 1 us)\n", "barcode lookup",
                perLookupUs, found, keys.size());

    // Captures of 5000 records: items as the printer sends them (price, tax rate, sold count,
    // three empty values), items with six numbers each (the most work), packages.
    fprn::console::Bytes plu, plu6, pkg;
    const std::uint64_t rates[] = {2300, 800, 500, 10000};
    for (int i = 0; i < 5000; ++i) {
        // Every record starts with the name padded with NULs to 32 bytes. An item record is then
        // 32+2+2+2+6+20 = 64 bytes, a six-number record 32+12+20 = 64 bytes, and a package record
        // 32+6+4+6+4+6 = 58 bytes.
        fprn::console::Bytes name = "ITEM " + std::to_string(i);
        name.resize(32, '\0');
        plu += name + BigEndian(static_cast<std::uint64_t>(i * 37 % 65000), 2) +
               BigEndian(rates[i % 4], 2) + BigEndian(static_cast<std::uint64_t>(i * 7), 2) +
               fprn::console::Bytes(6, '\xFF') + fprn::console::Bytes(20, '5');
        plu6 += name;
        // Taken modulo 65534, every value stays below 65534.
        for (int v = 0; v < 6; ++v)
            plu6 += BigEndian(static_cast<std::uint64_t>(i * 13 + v) % 65534, 2);
        plu6 += fprn::console::Bytes(20, '5');
        pkg += name + BigEndian(static_cast<std::uint64_t>(i) * 1234567, 6) + BigEndian(i, 4) +
               BigEndian(static_cast<std::uint64_t>(i) * 99, 6) + fprn::console::Bytes(4, '\xFF') +
               BigEndian(7, 6);
    }
    // Holds references, not copies, to the three buffers above, which live until main returns.
    struct Capture {
        const char* what;
        const fprn::console::Bytes& bytes;
        const char* file;
        bool items;
    } captures[] = {{"item capture read and decoded", plu, "_Plu.mem", true},
                    {"  the same, six numbers a record", plu6, "six.mem", true},
                    {"package capture read and decoded", pkg, "_RtnPkg.mem", false}};
    for (const auto& cap : captures) {
        const auto file = (dir.path() / cap.file).string();
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the first round reads it.
        std::ofstream(file, std::ios::binary) << cap.bytes;
        Report(cap.what, rounds, 5, [&] {
            // A round passes only when all 5000 rows decode and the reader raises no
            // illegal-format flag.
            auto v = cap.items ? fprn::console::ReadPluCapture(file, c)
                               : fprn::console::ReadPackageCapture(file, c);
            return v.grid.rows.size() == 5000 && !v.illegalFormat;
        });
    }
    return 0;
}

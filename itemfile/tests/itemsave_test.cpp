// The console's side of the item file: reading with the barcode index, the quantity
// write-back under the lock, and saves that fail at each step without touching the old file.
#include "plufile.h"
#include "stock.h"
#include "tempdir.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fprn::itemfile {
namespace {

namespace fs = std::filesystem;

// Opens in binary mode and truncates, so the file ends up holding exactly `bytes`, CR LF pairs and
// high bytes included.
void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Counts the folder's entries without descending into subfolders; the tests use it to show that no
// temporary copy is left beside the item file.
std::size_t FilesIn(const fs::path& dir) {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Runs `save` in a child process that stops at the first flush (its data written) or at the
// rename, and kills it there.
enum class StopAt { Flush, Rename };
// The parent learns that the child reached the step from one byte sent through the pipe. If the
// save returns before that step, the child exits, its write end closes, and read returns 0, so the
// expectation fails instead of hanging.
void KillSaveAt(StopAt at, const std::function<void()>& save) {
    int reached[2];
    ASSERT_EQ(pipe(reached), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The real operations are fetched before SetSaveOps replaces them, so each wrapper can
        // still call through to the system.
        const SaveOps& real = SystemSaveOps();
        auto stop = [&](StopAt here) {
            if (here != at) return;
            char c = 1;
            (void)!::write(reached[1], &c, 1);
            // The child waits here for SIGKILL, so no step after the chosen one ever runs.
            for (;;) pause();
        };
        // The comma operator runs stop first and then returns the real call's result; only the
        // step matching `at` blocks, and the other passes straight through.
        SaveOps ops{
            real.create, real.write, [&](int fd) { return stop(StopAt::Flush), real.fsync(fd); },
            [&](const char* a, const char* b) { return stop(StopAt::Rename), real.rename(a, b); }};
        SetSaveOps(&ops);
        save();
        // Reached only when the save finished without stopping; _exit runs no exit handlers or
        // static destructors in this copy of the test process.
        _exit(1);
    }
    // The parent closes its own write end so that the child's exit alone is enough to end the read
    // below.
    close(reached[1]);
    char c = 0;
    EXPECT_EQ(read(reached[0], &c, 1), 1) << "the save did not get there";
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(reached[0]);
}

TEST(ItemList, LinesBarcodesAndTheIndexAgreeWithAScan) {
    ItemList list;
    // A lone CR after "no tab" splits like LF, and the final "last\tx1\t" counts as a line without
    // any end, giving six lines.
    list.Assign(
        "Milk\t5900000000028\tl\t2.50\tB\t10\r\nno tab\rone\ttab\n\tAbC\t\r\n\t\t\nlast\tx1\t");
    EXPECT_EQ(list.Lines(), (std::vector<Bytes>{"Milk\t5900000000028\tl\t2.50\tB\t10", "no tab",
                                                "one\ttab", "\tAbC\t", "\t\t", "last\tx1\t"}));
    // The barcode is the second TAB-separated field; a line with no TAB, such as "no tab", has an
    // empty one.
    EXPECT_EQ(list.Barcodes(), (std::vector<Bytes>{"5900000000028", "", "", "AbC", "", "x1"}));
    EXPECT_EQ(LineField(list.Lines()[0], kPrice), "2.50");
    // A field past the end of the line reads as empty rather than failing.
    EXPECT_EQ(LineField(list.Lines()[0], kQty + 1), "");
    EXPECT_EQ(list.Find("abc"), 3u);
    EXPECT_EQ(list.Find(""), 1u); // the first line whose barcode is empty
    // The key is not trimmed: a trailing blank makes it miss.
    EXPECT_EQ(list.Find("5900000000028 "), std::nullopt);
    // Joined puts CR LF after every line whatever ending it had. Milk's 30 bytes, CR LF, "no tab"
    // and CR LF make the 40 bytes compared, with the lone CR now written as CR LF.
    EXPECT_EQ(list.Joined().substr(0, 40), "Milk\t5900000000028\tl\t2.50\tB\t10\r\nno tab\r\n");

    // Random barcodes with repeats that differ in case, Latin-1 letters included.
    std::mt19937 rng(7);
    // rng() % 8 picks from the first eight bytes only, which leaves the terminating NUL out; \xE9
    // and \xC9 are a lower/upper pair in Latin-1.
    const char letters[] = "aAbB\xE9\xC9z0";
    Bytes content;
    // Three symbols from eight give only 512 codes for 3000 lines, so most codes repeat, many of
    // them in another case, and Find must return the first line.
    for (int i = 0; i < 3000; ++i) {
        Bytes code;
        for (int k = 0; k < 3; ++k) code.push_back(letters[rng() % 8]);
        content += "n" + std::to_string(i) + "\t" + code + "\tu\t1\tA\t0\r\n";
    }
    list.Assign(content);
    const CaseFold fold = CaseFold::Latin1();
    // The reference answer is a linear scan for the first line whose barcode folds equal to the
    // key; a key found on no line leaves `scan` empty, matching Find's nullopt.
    for (int i = 0; i < 600; ++i) {
        Bytes key;
        for (int k = 0; k < 3; ++k) key.push_back(letters[rng() % 8]);
        std::optional<std::size_t> scan;
        for (std::size_t l = 0; l < list.Size() && !scan; ++l)
            if (fold.Equal(list.Barcodes()[l], key)) scan = l;
        EXPECT_EQ(list.Find(key), scan) << key;
    }
}

// Each test gets its own temporary folder with DEFAULT.PLU in it, plus the C locale's settings,
// whose decimal separator is a point.
class StockFile : public ::testing::Test {
protected:
    test::TempDir dir_{"stock"};
    const std::string path_ = (dir_.path() / "DEFAULT.PLU").string();
    const editcontrols::LocaleInfo c_ = editcontrols::CLocaleInfo();
};

TEST_F(StockFile, WriteBackChangesOnlyThatQtyAndKeepsOtherWriters) {
    // The Bread line ends in LF alone and has a seventh field after QTY; both must survive the
    // write-back untouched.
    WriteBytes(path_, "Milk\t111\tl\t2.50\tB\t10\r\nBread\t222\tpc\t1.00\tA\t3\textra\n"
                      "Eggs\t333\tpc\t\xE9\tA\t\r\n");
    ItemList loaded;
    ASSERT_TRUE(LoadItemFile(path_, loaded).ok());

    // Another program changes a price and appends a line after the console loaded the file.
    WriteBytes(path_, "Milk\t111\tl\t2.75\tB\t10\r\nBread\t222\tpc\t1.00\tA\t3\textra\n"
                      "Eggs\t333\tpc\t\xE9\tA\t\r\nTea\t444\tbox\t5\tA\t1\r\n");
    // 10 plus 1500 thousandths is 11.5, written without trailing zeros; the re-read picks up the
    // other program's 2.75 and its Tea line.
    ASSERT_TRUE(AdjustStock(path_, "111", StockSign::Add, 1500, &loaded, c_).ok());
    EXPECT_EQ(test::ReadFile(path_),
              "Milk\t111\tl\t2.75\tB\t11.5\r\nBread\t222\tpc\t1.00\tA\t3\t"
              "extra\nEggs\t333\tpc\t\xE9\tA\t\r\nTea\t444\tbox\t5\tA\t1\r\n");
    EXPECT_EQ(loaded.Find("444"), 3u); // the list follows the file
    ASSERT_TRUE(AdjustStock(path_, "111", StockSign::Subtract, 1500, &loaded, c_).ok());
    // 3 minus 4000 thousandths gives -1: a negative QTY is written, not refused.
    ASSERT_TRUE(AdjustStock(path_, "222", StockSign::Subtract, 4000, &loaded, c_).ok());
    ASSERT_TRUE(AdjustStock(path_, "333", StockSign::Add, 2000, &loaded, c_).ok()); // empty is 0
    EXPECT_EQ(test::ReadFile(path_),
              "Milk\t111\tl\t2.75\tB\t10\r\nBread\t222\tpc\t1.00\tA\t-1\t"
              "extra\nEggs\t333\tpc\t\xE9\tA\t2\r\nTea\t444\tbox\t5\tA\t1\r\n");

    // A comma locale writes a comma; a separator of several bytes falls back to '.'.
    editcontrols::LocaleInfo comma = c_, wide = c_;
    comma.decimalSeparator = ",";
    comma.thousandSeparator = ".";
    wide.decimalSeparator = "\xD9\xAB";
    // 1 plus 250 thousandths is 1.25, written with the comma; nullptr for `loaded` means no list
    // is updated.
    ASSERT_TRUE(AdjustStock(path_, "444", StockSign::Add, 250, nullptr, comma).ok());
    EXPECT_NE(test::ReadFile(path_).find("Tea\t444\tbox\t5\tA\t1,25\r\n"), Bytes::npos);
    // The file is reset so the next expectation can compare it whole.
    WriteBytes(path_, "Tea\t444\tbox\t5\tA\t1\r\n");
    ASSERT_TRUE(AdjustStock(path_, "444", StockSign::Add, 500, nullptr, wide).ok());
    EXPECT_EQ(test::ReadFile(path_), "Tea\t444\tbox\t5\tA\t1.5\r\n");
}

TEST_F(StockFile, RefusalsNameTheItemAndChangeNothing) {
    const Bytes content = "Milk\t111\tl\t2.50\tB\tabc\r\nShort\t222\tpc\t1\tA\r\n"
                          "Big\t333\tpc\t1\tA\t1e308\r\n";
    WriteBytes(path_, content);
    // Each refused item sits on its own line of one file. 1e308 parses as a number but lies far
    // beyond 64 bits of thousandths, which gives the "beyond" message.
    struct Case {
        const char* barcode;
        std::int64_t thousandths;
        Status::Code code;
        const char* words;
    } cases[] = {
        {"111", 1000, Status::Code::Failed, "Item \"111\": its QTY \"abc\" is not a number"},
        {"222", 1000, Status::Code::Failed, "Item \"222\": its line has 5 fields"},
        {"333", 1000, Status::Code::Failed, "Item \"333\": the new QTY is beyond"},
        {"999", 1000, Status::Code::NotFound, "999"},
    };
    for (const auto& c : cases) {
        Status s = AdjustStock(path_, c.barcode, StockSign::Add, c.thousandths, nullptr, c_);
        EXPECT_EQ(s.code, c.code) << c.barcode;
        EXPECT_NE(s.message.find(c.words), std::string::npos) << s.message;
        EXPECT_EQ(test::ReadFile(path_), content);
    }
    // No temporary copy remains after any of the refusals.
    EXPECT_EQ(FilesIn(dir_.path()), 1u);

    // A vanished file is written from the loaded lines; without them nothing is created.
    ItemList loaded;
    loaded.Assign("Tea\t444\tbox\t5\tA\t1\nCoffee\t555\tpk\t9\tA\t2");
    fs::remove(path_);
    // With no file and no loaded lines there is nothing to write from, so the call fails and
    // creates nothing.
    EXPECT_FALSE(AdjustStock(path_, "444", StockSign::Add, 1000, nullptr, c_).ok());
    EXPECT_FALSE(fs::exists(path_));
    // A barcode missing from the loaded lines gives NotFound before anything is written.
    EXPECT_EQ(AdjustStock(path_, "999", StockSign::Add, 1000, &loaded, c_).code,
              Status::Code::NotFound);
    EXPECT_FALSE(fs::exists(path_));
    // Tea's 1 becomes 2, and both loaded lines are written with CR LF, including Coffee's, which
    // had no line end.
    ASSERT_TRUE(AdjustStock(path_, "444", StockSign::Add, 1000, &loaded, c_).ok());
    EXPECT_EQ(test::ReadFile(path_), "Tea\t444\tbox\t5\tA\t2\r\nCoffee\t555\tpk\t9\tA\t2\r\n");
}

TEST_F(StockFile, ALockHeldTooLongFailsTheWriteBackAndChangesNothing) {
    const Bytes content = "Milk\t111\tl\t2.50\tB\t10\r\n";
    WriteBytes(path_, content);
    // A lock on another open description of the file stands for another program's.
    int holder = ::open(path_.c_str(), O_RDONLY);
    // flock locks belong to the open file description, so this lock blocks AdjustStock's own lock
    // even inside the same process.
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    // The 30 ms wait runs out while the lock is still held.
    SetLockTimeout(std::chrono::milliseconds(30));
    Status s = AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_);
    EXPECT_EQ(s.code, Status::Code::Failed);
    EXPECT_NE(s.message.find("another program holds it"), std::string::npos) << s.message;
    EXPECT_EQ(test::ReadFile(path_), content);

    // Released within the wait, the write-back goes through.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(holder);
    });
    // The holder is closed after about 50 ms, which releases the flock; a 60 s wait leaves room
    // for that on a slow machine.
    SetLockTimeout(std::chrono::seconds(60));
    EXPECT_TRUE(AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_).ok());
    release.join();
    // The timeout is set through a free function, so it is set to 5 s again before later tests
    // run.
    SetLockTimeout(std::chrono::seconds(5));
    EXPECT_EQ(test::ReadFile(path_), "Milk\t111\tl\t2.50\tB\t11\r\n");
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(StockFile, TwoProcessesOfWriteBacksEndAtTheSum) {
    WriteBytes(path_, "Milk\t111\tl\t2.50\tB\t0\r\nBread\t222\tpc\t1\tA\t0\r\n");
    // Two children each add 1 to Milk 100 times. Only a lock around the whole read, change and
    // write keeps every update, so the file must end at 200 with Bread untouched.
    pid_t children[2];
    for (pid_t& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            bool ok = true;
            // `&& ok` comes after the call so that one failure does not short-circuit the
            // remaining write-backs.
            for (int i = 0; i < 100; ++i)
                ok = AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_).ok() && ok;
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child exits 0 only when all 100 of its write-backs reported success.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(test::ReadFile(path_), "Milk\t111\tl\t2.50\tB\t200\r\nBread\t222\tpc\t1\tA\t0\r\n");
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(StockFile, ASaveKilledWithItsDataWrittenLeavesNothingBehind) {
    // The editor's first save of a new file: no file at all, not an empty one.
    PluTable table;
    table.SetCell(1, 1, "Milk");
    // The save is killed after writing but before the flush; the copy has no name in the folder
    // yet, so nothing is left.
    KillSaveAt(StopAt::Flush, [&] { (void)WritePluFile(table, path_); });
    EXPECT_EQ(FilesIn(dir_.path()), 0u);

    // A write-back: the file as it was, and nothing beside it.
    const Bytes old = "Milk\t111\tl\t2.50\tB\t10\r\n";
    WriteBytes(path_, old);
    // The old file survives whole, and the unnamed copy vanishes with the process.
    KillSaveAt(StopAt::Flush,
               [&] { (void)AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_); });
    EXPECT_EQ(test::ReadFile(path_), old);
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(StockFile, TheNextSaveRemovesWhatAKilledOneLeftAndNothingElse) {
    WriteBytes(path_, "Milk\t111\tl\t2.50\tB\t10\r\n");
    // Killed with its copy named, about to take the file's place.
    KillSaveAt(StopAt::Rename,
               [&] { (void)AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_); });
    // Killed just before the rename, the named copy remains beside the file.
    ASSERT_EQ(FilesIn(dir_.path()), 2u);
    // Look-alikes: the copy of a process that lives, a name of another pattern.
    const fs::path living = dir_.path() / (".DEFAULT.PLU.tmp" + std::to_string(getppid()) + "-0");
    const fs::path other = dir_.path() / ".DEFAULT.PLU.tmp1-0.bak";
    WriteBytes(living, "x");
    WriteBytes(other, "x");

    // The next write-back removes only the dead process's copy; the file, `living` and `other`
    // make three entries.
    ASSERT_TRUE(AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_).ok());
    EXPECT_EQ(test::ReadFile(path_), "Milk\t111\tl\t2.50\tB\t11\r\n");
    EXPECT_EQ(FilesIn(dir_.path()), 3u);
    EXPECT_TRUE(fs::exists(living) && fs::exists(other));
}

TEST_F(StockFile, FailedSavesLeaveTheOldFileAndNoTemporary) {
    const Bytes old = "Milk\t111\tl\t2.50\tB\t10\r\n";
    WriteBytes(path_, old);
    // The mode is set so that the symlink case below can check a replaced file keeps it.
    ASSERT_EQ(chmod(path_.c_str(), 0640), 0);

    enum Step { kCreate, kWrite, kFsync, kRename };
    struct Case {
        Step step;
        int error;
        const char* words;
    } cases[] = {
        {kCreate, ENOSPC, "Cannot create a file beside"},
        {kWrite, ENOSPC, "Cannot write"},
        {kFsync, EIO, "Cannot flush"},
        {kRename, EXDEV, "Cannot replace"},
    };
    const SaveOps& real = SystemSaveOps();
    for (const auto& c : cases) {
        // The chosen step fails; a failing write has put half of its bytes out first.
        auto fails = [&](Step step) { return c.step == step ? (errno = c.error, true) : false; };
        SaveOps ops{
            [&](const char* p, mode_t m) { return fails(kCreate) ? -1 : real.create(p, m); },
            [&](int fd, const void* data, std::size_t size) -> ssize_t {
                // The write case puts half the bytes out before failing, so a partly written copy
                // must be cleaned up too.
                if (c.step != kWrite) return real.write(fd, data, size);
                (void)real.write(fd, data, size / 2);
                errno = c.error;
                return -1;
            },
            [&](int fd) { return fails(kFsync) ? -1 : real.fsync(fd); },
            [&](const char* a, const char* b) { return fails(kRename) ? -1 : real.rename(a, b); }};
        SetSaveOps(&ops);
        Status s = AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_);
        // nullptr puts the system operations back before the next case.
        SetSaveOps(nullptr);
        ASSERT_FALSE(s.ok()) << c.words;
        EXPECT_NE(s.message.find(c.words), std::string::npos) << s.message;
        // Each message must name the path and the system's text for the injected errno.
        EXPECT_NE(s.message.find(path_), std::string::npos) << s.message;
        EXPECT_NE(s.message.find(std::strerror(c.error)), std::string::npos) << s.message;
        EXPECT_EQ(test::ReadFile(path_), old);
        // Whichever step failed, the old content stays and no copy remains.
        EXPECT_EQ(FilesIn(dir_.path()), 1u);
    }

    // Through a symbolic link: the target is replaced with its mode, the link stays a link.
    const fs::path link = dir_.path() / "link.plu";
    // A relative target resolves against the link's folder, so the link points at DEFAULT.PLU.
    fs::create_symlink("DEFAULT.PLU", link);
    ASSERT_TRUE(AdjustStock(link.string(), "111", StockSign::Add, 1000, nullptr, c_).ok());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::ReadFile(path_), "Milk\t111\tl\t2.50\tB\t11\r\n");
    struct stat st {};
    ASSERT_EQ(stat(path_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Two entries remain: the link and the file, and no copy.
    EXPECT_EQ(FilesIn(dir_.path()), 2u);
}

TEST_F(StockFile, AFolderThatRefusesANewFileOrItsRenameGetsTheSaveInPlaceAndOldBytesOnFailure) {
    const Bytes old = "Milk\t111\tl\t2.50\tB\t10\r\nBread\t222\tpc\t1.00\tA\t3\r\n";
    WriteBytes(path_, old);
    struct stat before {};
    ASSERT_EQ(stat(path_.c_str(), &before), 0);
    const SaveOps& real = SystemSaveOps();
    int writes = 0;
    bool failWrite = false;
    // Create always fails with EACCES, so no copy can be made and the save must write in place.
    // Once failWrite is set, only the first write fails (writes++ == 0), so later writes, such as
    // those putting old bytes back, go through.
    SaveOps ops{[](const char*, mode_t) { return errno = EACCES, -1; },
                [&](int fd, const void* data, std::size_t size) -> ssize_t {
                    // The first write puts a few bytes out, then fails.
                    if (failWrite && writes++ == 0) {
                        (void)real.write(fd, data, std::min<std::size_t>(size, 5));
                        return errno = ENOSPC, -1;
                    }
                    return real.write(fd, data, size);
                },
                real.fsync, real.rename};
    SetSaveOps(&ops);
    // Shorter than before: the file is cut to the new length, and stays the same file.
    Status saved = AdjustStock(path_, "222", StockSign::Subtract, 3000, nullptr, c_);
    // 3 minus 3 leaves 0; the unchanged inode shows the file was rewritten in place, not replaced.
    const Bytes changed = "Milk\t111\tl\t2.50\tB\t10\r\nBread\t222\tpc\t1.00\tA\t0\r\n";
    EXPECT_TRUE(saved.ok()) << saved.message;
    EXPECT_EQ(test::ReadFile(path_), changed);
    struct stat after {};
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    failWrite = true;
    // 10 plus 100 would give 110, but the first write puts five bytes out and then fails.
    Status failed = AdjustStock(path_, "111", StockSign::Add, 100000, nullptr, c_);
    SetSaveOps(nullptr);
    EXPECT_FALSE(failed.ok());
    EXPECT_NE(failed.message.find("Cannot write \"" + path_ + "\": " + std::strerror(ENOSPC)),
              std::string::npos)
        << failed.message;
    // Those five bytes were undone: the file holds the previous content again.
    EXPECT_EQ(test::ReadFile(path_), changed);
    EXPECT_EQ(FilesIn(dir_.path()), 1u);

    // A sticky shared folder: the temporary file is made, but its rename over another user's
    // file is refused; the file is written in place and the temporary one goes.
    SaveOps sticky{real.create, real.write, real.fsync,
                   [](const char*, const char*) { return errno = EPERM, -1; }};
    // Rename fails with EPERM after the copy was made. The save falls back to writing in place and
    // removes the copy, as the single entry and the same inode show.
    SetSaveOps(&sticky);
    Status inPlace = AdjustStock(path_, "111", StockSign::Add, 1000, nullptr, c_);
    SetSaveOps(nullptr);
    EXPECT_TRUE(inPlace.ok()) << inPlace.message;
    EXPECT_EQ(test::ReadFile(path_), "Milk\t111\tl\t2.50\tB\t11\r\nBread\t222\tpc\t1.00\tA\t0\r\n");
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(StockFile, SavesPastTheFileSizeLimitFailAndTheProgramLives) {
    const Bytes old = "Milk\t111\tl\t2.50\tB\t10\r\n";
    WriteBytes(path_, old);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The default disposition: a write past the limit would end this process.
        std::signal(SIGXFSZ, SIG_DFL);
        // The limit equals the old file's size, so any longer content fails with EFBIG. With
        // SIGXFSZ at its default, an unguarded write would kill the process by signal, which the
        // parent checks.
        rlimit small{old.size(), old.size()};
        setrlimit(RLIMIT_FSIZE, &small);
        PluTable table;
        table.SetCell(1, 1, "A longer name than the file holds now");
        Status saved = WritePluFile(table, path_);
        // 1000000 thousandths is 1000, so 10 becomes 1010, two bytes longer than before.
        Status stock = AdjustStock(path_, "111", StockSign::Add, 1000000, nullptr, c_);
        // The child exits 0 only when both saves failed and both messages name the path and
        // EFBIG's text.
        const Bytes words = "\"" + path_ + "\": " + std::strerror(EFBIG);
        bool ok = !saved.ok() && saved.message.find(words) != Bytes::npos && !stock.ok() &&
                  stock.message.find(words) != Bytes::npos;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a save did not say the file is too large";
    // Neither failed save changed the file or left a copy.
    EXPECT_EQ(test::ReadFile(path_), old);
    EXPECT_EQ(FilesIn(dir_.path()), 1u);
}

TEST_F(StockFile, ReadersRefuseWhatIsNoRegularFileOrTooLargeAtOnce) {
    const fs::path fifo = dir_.path() / "fifo.PLU", huge = dir_.path() / "huge.PLU";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteBytes(huge, "Milk\t111\n");
    // The file is one byte past kMaxReadBytes; resize_file extends it with a hole.
    fs::resize_file(huge, kMaxReadBytes + 1); // sparse: no room taken
    struct Case {
        fs::path file;
        const char* words;
    } cases[] = {{fifo, "\" is not a regular file"}, {huge, "\" is larger than 64 MiB"}};
    for (const auto& c : cases) {
        PluTable table;
        table.SetCell(1, 1, "kept");
        Status plu = ReadPluFile(table, c.file.string());
        // rfind at position 0 checks that the message begins with the quoted path followed by the
        // cause.
        EXPECT_EQ(plu.message.rfind("\"" + c.file.string() + c.words, 0), 0u) << plu.message;
        // The failed read leaves the table's cell as it was.
        EXPECT_EQ(table.Cell(1, 1), "kept");
        ItemList list;
        list.Assign("Tea\t444\n");
        Status lines = LoadItemFile(c.file.string(), list);
        // Both readers refuse with the same message, and the list keeps its earlier line.
        EXPECT_EQ(lines.message, plu.message);
        EXPECT_EQ(list.Lines(), std::vector<Bytes>{"Tea\t444"});
        // The write-back neither waits on it nor reads it.
        EXPECT_EQ(AdjustStock(c.file.string(), "111", StockSign::Add, 1000, nullptr, c_).message,
                  "Item \"111\": " + plu.message);
    }
}

} // namespace
} // namespace fprn::itemfile

/*
 * Exercises the driver's two file writers against real files in a temporary folder per test.
 * TraceLog appends each traced byte string to FiscPrn.log in a chosen folder, as a line break
 * followed by space-separated hex pairs; CaptureFile empties a named file on Prepare and then
 * appends raw bytes until Close. Failures surface as fprn::FileError, whose message names the file
 * and the system reason and whose error() gives the errno. Cases cover refusal of links owned by
 * another user, a record cut back whole on a full disk and a write failing part-way; tests that
 * need root or mount namespaces skip themselves without them.
 */
#include "driverfiles.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using fprn::test::ReadFile;

// Name of the running test, so each fixture gets a folder of its own.
std::string TestName() {
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

class DriverFiles : public ::testing::Test {
protected:
    fprn::test::TempDir tmp_{"files-" + TestName()};
    // Declared after tmp_, so it is initialised once the folder exists.
    const fs::path& dir_ = tmp_.path();
};

} // namespace

TEST(TraceRecord, IsLineEndThenHexPairsWithBlanks) {
    // Upper-case hex, two digits and a blank per byte, after the "\r\n" that starts every record.
    EXPECT_EQ(fprn::TraceRecord("\xC0\x01\xAA"), "\r\nC0 01 AA ");
    EXPECT_EQ(fprn::TraceRecord(""), "\r\n");
    // A NUL byte is traced like any other.
    EXPECT_EQ(fprn::TraceRecord(std::string("\0\xff", 2)), "\r\n00 FF ");
}

TEST_F(DriverFiles, TraceLogAppendsRecordsWithoutTruncating) {
    fprn::TraceLog log;
    log.SetFolder(dir_.string());
    log.Append("40");
    log.Append("\x0F");
    // "40" is traced as 34 30 and 0x0F as 0F, each record after its own line break.
    EXPECT_EQ(ReadFile(dir_ / "FiscPrn.log"), "\r\n34 30 \r\n0F ");
    // A second log on the same folder adds to the file instead of truncating it.
    fprn::TraceLog again;
    again.SetFolder(dir_.string());
    again.Append("A");
    EXPECT_EQ(ReadFile(dir_ / "FiscPrn.log"), "\r\n34 30 \r\n0F \r\n41 ");
}

TEST_F(DriverFiles, TraceLogFailureNamesTheFile) {
    fprn::TraceLog log;
    log.SetFolder((dir_ / "missing").string());
    try {
        log.Append("40");
        FAIL() << "no error";
    } catch (const fprn::FileError& e) {
        std::string m = e.what();
        // The message starts with this text, and the file name is quoted in it.
        EXPECT_EQ(m.rfind("Cannot create file \"", 0), 0u) << m;
        EXPECT_NE(m.find("FiscPrn.log\". "), std::string::npos) << m;
    }
}

// What one record to a log in `folder` ends with: "" when it was written.
static std::string AppendOnce(const fs::path& folder) {
    fprn::TraceLog log;
    log.SetFolder(folder.string());
    // A failed append is the only error this helper turns into text.
    try {
        log.Append("40");
    } catch (const fprn::FileError& e) {
        return e.what();
    }
    return "";
}

TEST_F(DriverFiles, TraceLogFollowsALinkOnlyOfTheUserOrOfTheTargetsOwner) {
    // Handing a link to another user with lchown needs root.
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    const uid_t other = 65534;
    const fs::path link = dir_ / "FiscPrn.log", target = dir_ / "target", absent = dir_ / "new";
    const std::string refused = "Cannot open file \"" + link.string() + "\". Permission denied";
    std::ofstream(target) << "kept";
    // A link owned by another user is refused whether its target exists or not.
    for (const fs::path& to : {target, absent}) {
        fs::create_symlink(to, link);
        ASSERT_EQ(lchown(link.c_str(), other, other), 0);
        EXPECT_EQ(AppendOnce(dir_), refused) << to;
        fs::remove(link);
    }
    // Neither the existing target nor the absent one was written.
    EXPECT_EQ(ReadFile(target), "kept");
    EXPECT_FALSE(fs::exists(absent));
    // The link's owner owns the target.
    ASSERT_EQ(chown(target.c_str(), other, other), 0);
    fs::create_symlink(target, link);
    ASSERT_EQ(lchown(link.c_str(), other, other), 0);
    // A link whose owner also owns its target is followed, and the record is added after the
    // target's content.
    EXPECT_EQ(AppendOnce(dir_), "");
    EXPECT_EQ(ReadFile(target), "kept\r\n34 30 ");
    fs::remove(link);
    // The user's own links, to a log yet to be made and to a device.
    for (const fs::path& to : {fs::path(absent), fs::path("/dev/null")}) {
        fs::create_symlink(to, link);
        EXPECT_EQ(AppendOnce(dir_), "") << to;
        fs::remove(link);
    }
    EXPECT_EQ(ReadFile(absent), "\r\n34 30 ");
}

TEST_F(DriverFiles, FolderInTheTraceLogsPlaceIsNotARegularFile) {
    // A folder at the log's path is refused as no regular file.
    fs::create_directory(dir_ / "FiscPrn.log");
    EXPECT_EQ(AppendOnce(dir_),
              "Cannot open file \"" + (dir_ / "FiscPrn.log").string() + "\". Not a regular file");
}

TEST_F(DriverFiles, RecordThatFillsTheDiskIsCutBackWhole) {
    // A disk of two pages in a mount namespace of its own: one holds the log, the other a
    // filler, so the record's first bytes fit and the rest does not.
    const fs::path disk = dir_ / "disk";
    fs::create_directories(disk);
    // The namespace and the mount live in a child, so the test process is left as it was.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Root needs only a mount namespace, other users a user namespace too; making "/" private
        // keeps the tmpfs from reaching other namespaces. Exit 77 means this machine cannot do it.
        if (unshare(geteuid() == 0 ? CLONE_NEWNS : CLONE_NEWUSER | CLONE_NEWNS) != 0 ||
            mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("fprn", disk.c_str(), "tmpfs", 0, "size=8k") != 0)
            _exit(77);
        std::ofstream(disk / "FiscPrn.log") << std::string(4000, 'x');
        std::ofstream(disk / "filler") << std::string(4096, 'f');
        fprn::TraceLog log;
        log.SetFolder(disk.string());
        try {
            // A 100-byte record fits only partly in the space left.
            log.Append(std::string(100, 'r'));
            _exit(1);
        } catch (const fprn::FileError& e) {
            if (e.error() != ENOSPC) _exit(2);
        }
        // A size still of 4000 shows the part that was written has been taken back.
        _exit(fs::file_size(disk / "FiscPrn.log") == 4000 ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // The child's 77 becomes a skip, not a failure.
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no tmpfs in a mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error, 2: another error, 3: half a record left";
}

TEST_F(DriverFiles, CaptureFileIsRecreatedEmptyAndAppended) {
    fs::path name = dir_ / "_Plu.mem";
    std::ofstream(name) << "old content";
    fprn::CaptureFile f;
    f.Prepare(name.string());
    EXPECT_TRUE(f.IsOpen());
    // Prepare empties what was there.
    EXPECT_EQ(ReadFile(name), "");
    f.Append("abc");
    // Appends are binary: the NUL byte is kept.
    f.Append(std::string("\0d", 2));
    f.Close();
    EXPECT_EQ(ReadFile(name), std::string("abc\0d", 5));
    // After Close appends are dropped without an error.
    f.Append("ignored after close");
    EXPECT_EQ(fs::file_size(name), 5u);
}

TEST_F(DriverFiles, CaptureFileThatCannotBeClearedKeepsItsContent) {
    if (geteuid() == 0) {
        // Root ignores directory permissions; a directory in the file's place cannot be
        // unlinked by anybody.
        fs::create_directories(dir_ / "_RtnPkg.mem" / "inner");
        fprn::CaptureFile f;
        try {
            f.Prepare((dir_ / "_RtnPkg.mem").string());
            FAIL() << "no error";
        } catch (const fprn::FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Fail to clear file " + (dir_ / "_RtnPkg.mem").string());
        }
        EXPECT_TRUE(fs::exists(dir_ / "_RtnPkg.mem" / "inner"));
        return;
    }
    fs::path name = dir_ / "_RtnPkg.mem";
    std::ofstream(name) << "keep";
    // A folder without write permission keeps its entries from being unlinked.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    fprn::CaptureFile f;
    EXPECT_THROW(f.Prepare(name.string()), fprn::FileError);
    // Write permission comes back so the folder's files can be removed again.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(ReadFile(name), "keep");
}

TEST_F(DriverFiles, MissingCaptureFileWhoseUnlinkFailsGetsTheCreationsMessage) {
    // On a read-only file system the unlink of a missing file fails (EROFS); a path through a
    // plain file fails it too (ENOTDIR), for any user. Nothing is there to be "not cleared".
    std::ofstream(dir_ / "plain") << "x";
    // A path through a plain file fails with ENOTDIR.
    const std::string name = (dir_ / "plain" / "_Plu.mem").string();
    fprn::CaptureFile f;
    try {
        f.Prepare(name);
        FAIL() << "no error";
    } catch (const fprn::FileError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Cannot create file \"" + name + "\". " + std::strerror(ENOTDIR));
    }
}

TEST_F(DriverFiles, CaptureWriteFailureIsReported) {
    fprn::CaptureFile f;
    f.Prepare((dir_ / "_Plu.mem").string());
    // A file-size limit makes the write fail part-way, as a full disk would.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // With SIGXFSZ ignored, going past the limit fails the write instead of ending the process.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Four bytes are allowed, so a ten-byte append fails after a part is written.
    small.rlim_cur = 4;
    setrlimit(RLIMIT_FSIZE, &small);
    bool threw = false;
    try {
        f.Append("0123456789");
    } catch (const fprn::FileError& e) {
        threw = true;
        EXPECT_STREQ(e.what(), "Stream write error");
    }
    // Limit and handler are put back before the check, so a failure here cannot leave them set.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(threw);
}

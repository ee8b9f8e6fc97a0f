// The transport core in process, with short reply time-outs, against the printer emulator.
#include "commandtexts.h"
#include "frame.h"
#include "printer.h"
#include "tempdir.h"
#include "timer.h"
#include "transport.h"
#include "wire.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using fprn::Bytes;
using fprn::Transport;
using fprn::emu::Printer;
using fprn::emu::Reaction;
using namespace std::chrono_literals;

namespace {

using fprn::test::ReadFile;

class TransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        t_.SetTraceFolder(dir_.string());
        // A printer that answers always beats this wait; a test that wants time-outs asks for
        // short ones where the printer stays silent.
        t_.SetReplyTimeout(20000);
        ASSERT_EQ(t_.OpenFPrn(printer_.SlavePath().c_str(), 9600), 0);
    }
    void TearDown() override {
        t_.CloseFPrn();
        printer_.Stop();
    }
    Bytes Reply() const { return Bytes(buf_, static_cast<std::size_t>(len_)); }
    void Exec(const Bytes& text, Transport::Upload mode = Transport::Upload::None) {
        len_ = sizeof buf_;
        if (mode == Transport::Upload::None)
            t_.ExecCommand(&r_, text, buf_, &len_);
        else
            t_.ExecUpload(mode, &r_, text, buf_, &len_);
    }

    fprn::test::TempDir tmp_{std::string("transport-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                             true};
    const fs::path& dir_ = tmp_.path();
    Printer printer_;
    Transport t_;
    TFPrnResult r_{};
    char buf_[600];
    int32_t len_ = 0;
};

} // namespace

TEST_F(TransportTest, SilentPrinterGetsThreeIdenticalFrames) {
    t_.SetReplyTimeout(150);
    for (int i = 0; i < 3; ++i) printer_.PushReaction(Reaction::Silent());
    Exec("47");
    EXPECT_EQ(r_.Code, -3);
    auto frames = printer_.Received();
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].raw, frames[2].raw);
    // The log holds the three sends, one line each.
    std::string log = ReadFile(dir_ / "FiscPrn.log");
    std::string line = "\r\n" + std::string("C0 ");
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 3);
}

TEST_F(TransportTest, CorruptedReplyIsIgnoredAndTheCommandSentAgain) {
    printer_.PushReaction(Reaction::Corrupted(fprn::emu::Corruption::BadChecksum));
    printer_.PushReaction(Reaction::WithPayload("O0SECOND"));
    t_.SetFirstReplyTimeouts({150});
    Exec("40");
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(Reply(), "O0SECOND");
    auto frames = printer_.Received();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].raw, frames[1].raw); // same frame, same sequence number
}

TEST_F(TransportTest, SecondAndThirdSendCanStillSucceed) {
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::WithPayload("O0THIRD"));
    t_.SetFirstReplyTimeouts({150, 150});
    Exec("40");
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(Reply(), "O0THIRD");
    EXPECT_EQ(printer_.Received().size(), 3u);
}

TEST_F(TransportTest, UploadEndsByInactivityAndRepeatsAppendToTheFile) {
    // Two frames without an end frame, then silence: the command is sent again and the new
    // data follows the old; the third silence ends it.
    printer_.PushReaction(Reaction::UploadFrames({"AAAA", "BBBB"}, false));
    printer_.PushReaction(Reaction::UploadFrames({"CCCC"}, false));
    printer_.PushReaction(Reaction::Silent());
    t_.SetReplyTimeout(150);
    Exec("90", Transport::Upload::Plu);
    EXPECT_EQ(r_.Code, -3);
    EXPECT_EQ(printer_.Received().size(), 3u);
    EXPECT_EQ(ReadFile("_Plu.mem"), "AAAABBBBCCCC");
}

TEST_F(TransportTest, UploadKeepsGoingWhileDataFlows) {
    // Frames spaced closer than the tick keep the upload alive beyond one interval. Nothing
    // can tie the printer's pace to the driver's tick: the gap is a tenth of it.
    std::vector<Bytes> frames;
    for (int i = 0; i < 12; ++i) frames.push_back(Bytes(10, static_cast<char>('a' + i)));
    t_.SetReplyTimeout(1000);
    printer_.PushReaction(Reaction::UploadFrames(frames).FrameGap(100ms));
    Exec("891", Transport::Upload::Package);
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(printer_.Received().size(), 1u);
    std::string all;
    for (auto& f : frames) all += f;
    EXPECT_EQ(ReadFile("_RtnPkg.mem"), all);
}

TEST_F(TransportTest, ErrorReplyInsideAnUploadIsCapturedAsData) {
    printer_.PushReaction(Reaction::UploadFrames({"E012"}, false));
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::Silent());
    t_.SetReplyTimeout(150);
    Exec("90", Transport::Upload::Plu);
    EXPECT_EQ(r_.Code, -3);
    EXPECT_EQ(ReadFile("_Plu.mem"), "E012");
}

TEST_F(TransportTest, LateAnswerOfACommandThatTimedOutIsNotTakenForTheNext) {
    // The cash-in gets no answer on its three sends; the printer catches up while the paid out
    // waits: it answers the cash-in, then refuses the paid out.
    printer_.PushReaction(Reaction::WithPayload("O0").Held());
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::ErrorReply('E', 31).Held());
    std::thread catchUp([&] {
        if (!printer_.WaitForFrames(4, 30s)) return;
        printer_.ReleaseHeld();
        printer_.ReleaseHeld();
    });
    // The answers are held until the paid out is at the printer: the cash-in's sends can only
    // time out, and the paid out's wait only ends by an answer.
    t_.SetReplyTimeout(150);
    Exec(fprn::texts::ReceiveCash(10));
    EXPECT_EQ(r_.Code, -3);
    t_.SetReplyTimeout(20000);
    Exec(fprn::texts::PaidOut(500));
    catchUp.join();
    EXPECT_EQ(r_.Code, -4);
    EXPECT_EQ(r_.ErrorNumber, 31);
    auto frames = printer_.Received();
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[3].Code(), "36");
    // The late answer is in the trace log.
    std::string log = ReadFile(dir_ / "FiscPrn.log");
    std::erase(log, '\r');
    std::erase(log, '\n');
    std::string late = fprn::TraceRecord(fprn::emu::EncodeReply(frames[0].sequence, "O0"));
    EXPECT_NE(log.find(late.substr(2)), std::string::npos);
}

TEST_F(TransportTest, AnswerToARepeatIsNotTakenForTheNextCommand) {
    // A slow printer answers both sends of the cash-in: the first answer completes it, the
    // second comes while the paid out, which the printer refuses, waits.
    printer_.PushReaction(Reaction::WithPayload("O0").Held());
    printer_.PushReaction(Reaction::WithPayload("O0").Held());
    printer_.PushReaction(Reaction::ErrorReply('E', 31).Held());
    std::thread printer([&] {
        if (!printer_.WaitForFrames(2, 30s)) return;
        printer_.ReleaseHeld();
        if (!printer_.WaitForFrames(3, 30s)) return;
        printer_.ReleaseHeld();
        printer_.ReleaseHeld();
    });
    t_.SetFirstReplyTimeouts({150});
    Exec(fprn::texts::ReceiveCash(10));
    EXPECT_EQ(r_.Code, 0);
    t_.SetFirstReplyTimeouts({});
    Exec(fprn::texts::PaidOut(500));
    printer.join();
    EXPECT_EQ(r_.Code, -4);
    EXPECT_EQ(r_.ErrorNumber, 31);
    EXPECT_EQ(printer_.Received().size(), 3u);
}

TEST_F(TransportTest, LateAnswerBeforeAnUploadsDataIsNotCaptured) {
    printer_.PushReaction(Reaction::WithPayload("O0").Held());
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::Silent());
    printer_.PushReaction(Reaction::UploadFrames({"AAAA", "BBBB"}).Held());
    std::thread catchUp([&] {
        if (!printer_.WaitForFrames(4, 30s)) return;
        printer_.ReleaseHeld();
        printer_.ReleaseHeld();
    });
    t_.SetReplyTimeout(150);
    Exec("40");
    EXPECT_EQ(r_.Code, -3);
    t_.SetReplyTimeout(20000);
    Exec("90", Transport::Upload::Plu);
    catchUp.join();
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(ReadFile("_Plu.mem"), "AAAABBBB");
}

TEST_F(TransportTest, TraceLogRecordsEveryFrameAndChunkExactly) {
    printer_.PushReaction(Reaction::WithPayload("O0"));
    Exec("40");
    ASSERT_EQ(r_.Code, 0);
    std::string log = ReadFile(dir_ / "FiscPrn.log");
    // The sent frame is the first record; what came back follows in one or more records.
    std::uint8_t seq = static_cast<std::uint8_t>(printer_.Received()[0].sequence - 1);
    Bytes frame = fprn::BuildFrame(seq, "40");
    std::string first = fprn::TraceRecord(frame);
    ASSERT_EQ(log.substr(0, first.size()), first);
    std::string rest = log.substr(first.size());
    std::string bytes;
    for (std::size_t i = 0; i < rest.size();) {
        if (rest.compare(i, 2, "\r\n") == 0) {
            i += 2;
            continue;
        }
        bytes += rest.substr(i, 3);
        i += 3;
    }
    std::uint8_t replySeq = static_cast<std::uint8_t>(printer_.Received()[0].sequence - 1);
    Bytes reply = fprn::BuildFrame(replySeq, "O0");
    reply.resize(reply.size() - 2); // the emulator closes a reply with one delimiter
    EXPECT_EQ(bytes, fprn::TraceRecord(reply).substr(2));
}

TEST_F(TransportTest, UnwritableTraceLogEndsTheCommandWithItsMessageBeforeItIsSent) {
    t_.SetTraceFolder((dir_ / "no-such-folder").string());
    Exec("40");
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    EXPECT_NE(r_.ErrorNumber, 0);
    EXPECT_EQ(Reply().rfind("Cannot create file \"", 0), 0u) << Reply();
    EXPECT_EQ(t_.IsCommandExecuting(), 1);
    t_.SetTraceFolder(dir_.string());
    Exec("41");
    EXPECT_EQ(r_.Code, 0);
    // The printer got the second command only.
    ASSERT_EQ(printer_.Received().size(), 1u);
    EXPECT_EQ(printer_.Received()[0].text, "41");
}

TEST_F(TransportTest, FifoAsTheTraceLogEndsTheCommandAtOnce) {
    // Read by somebody or not, it is refused; nobody reading must not hold the open.
    const std::string log = (dir_ / "FiscPrn.log").string();
    ASSERT_EQ(mkfifo(log.c_str(), 0644), 0);
    int reader = open(log.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Exec("40");
    close(reader);
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    ASSERT_EQ(Reply(), "Cannot open file \"" + log + "\". Not a regular file");
    Exec("40");
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    EXPECT_EQ(Reply(), "Cannot open file \"" + log + "\". Not a regular file");
    EXPECT_EQ(t_.IsCommandExecuting(), 1);
}

TEST_F(TransportTest, TraceLogLockedByAnotherProgramEndsTheCommandBeforeItIsSent) {
    const std::string log = (dir_ / "FiscPrn.log").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        int fd = open(log.c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        (void)!write(ready[1], "L", 1);
        sleep(30);
        _exit(0);
    }
    close(ready[1]);
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    close(ready[0]);

    // The host keeps being served while the command waits for the log.
    t_.SetTraceLockTimeout(1000ms);
    int ticks = 0;
    fprn::plat::Timer host([&] { ++ticks; });
    host.SetInterval(10);
    host.SetEnabled(true);
    auto start = std::chrono::steady_clock::now();
    Exec("40");
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    EXPECT_EQ(Reply(), "File \"" + log + "\" is locked by another program");
    EXPECT_GE(took, 1000ms);
    EXPECT_LT(took, 20s); // far below the holder's 30 s
    EXPECT_GT(ticks, 3);
    // An abort reaches the wait too; only the abort can end this one.
    t_.SetTraceLockTimeout(20s);
    host.SetOnTimer([&] { t_.AbortFPrn(); });
    Exec("40");
    EXPECT_EQ(r_.Code, -3);
    host.SetEnabled(false);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    EXPECT_EQ(printer_.RawReceived(), "");
    Exec("40");
    EXPECT_EQ(r_.Code, 0);
}

TEST_F(TransportTest, TraceLogLinkedToDevNullLetsTheCommandRun) {
    fs::create_symlink("/dev/null", dir_ / "FiscPrn.log");
    printer_.PushReaction(Reaction::WithPayload("E015"));
    Exec("40");
    EXPECT_EQ(r_.Code, -4);
    EXPECT_EQ(r_.ErrorNumber, 15);
    ASSERT_EQ(printer_.Received().size(), 1u);
    EXPECT_EQ(printer_.Received()[0].text, "40");
}

TEST_F(TransportTest, LogAndCaptureFilesFollowTheUmask) {
    const mode_t old = umask(002);
    printer_.PushReaction(Reaction::UploadFrames({"AAAA"}));
    Exec("90", Transport::Upload::Plu);
    umask(old);
    EXPECT_EQ(r_.Code, 0);
    for (const fs::path& f : {dir_ / "FiscPrn.log", dir_ / "_Plu.mem"}) {
        struct stat st {};
        ASSERT_EQ(stat(f.c_str(), &st), 0) << f;
        EXPECT_EQ(st.st_mode & 0777, 0664u) << f;
    }
}

TEST_F(TransportTest, CaptureFileThatCannotBeClearedSendsNothing) {
    fs::create_directories("_Plu.mem/inside");
    Exec("90", Transport::Upload::Plu);
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    EXPECT_EQ(Reply(), "Fail to clear file _Plu.mem");
    EXPECT_EQ(printer_.Received().size(), 0u);
    EXPECT_EQ(t_.IsCommandExecuting(), 1);
}

TEST_F(TransportTest, LogFailureAfterTheFrameWentOutLeavesThePrintersAnswer) {
    // The send is logged; then the log's folder goes away before the reply comes in. The
    // printer holds its answer until the host has moved the folder; the long reply wait only
    // ends a test that hangs.
    fs::create_directories(dir_ / "logs");
    t_.SetTraceFolder((dir_ / "logs").string());
    t_.SetReplyTimeout(30000);
    printer_.PushReaction(Reaction::WithPayload("O0LATE").Held());
    fprn::plat::Timer host;
    host.SetInterval(5);
    host.SetOnTimer([&] {
        if (printer_.Received().empty()) return; // the frame is not out yet
        host.SetEnabled(false);
        fs::rename(dir_ / "logs", dir_ / "moved");
        printer_.ReleaseHeld();
    });
    host.SetEnabled(true);
    Exec("40");
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(Reply(), "O0LATE");
    EXPECT_EQ(t_.IsCommandExecuting(), 1);
    // The next command meets the log's failure before it sends anything.
    Exec("41");
    EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
    EXPECT_NE(Reply().find("FiscPrn.log"), std::string::npos) << Reply();
    fs::rename(dir_ / "moved", dir_ / "logs");
    Exec("47");
    EXPECT_EQ(r_.Code, 0);
    ASSERT_EQ(printer_.Received().size(), 2u);
    EXPECT_EQ(printer_.Received()[1].text, "47");
}

TEST_F(TransportTest, ReceiveBufferIsBoundedAndResynchronises) {
    Bytes noise(100000, 'z');
    printer_.PushReaction(Reaction::WithPayload("O0AFTER").WithJunk(noise));
    Exec("40");
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(Reply(), "O0AFTER");
}

TEST_F(TransportTest, SequenceNumberSurvivesCloseAndReopen) {
    Exec("40");
    int first = printer_.Received().back().sequence;
    ASSERT_EQ(t_.CloseFPrn(), 0);
    ASSERT_EQ(t_.OpenFPrn(printer_.SlavePath().c_str(), 9600), 0);
    Exec("40");
    EXPECT_EQ(printer_.Received().back().sequence, first % 99 + 1);
}

TEST(TransportUnload, DestroyingAnOpenTransportReleasesThePort) {
    Printer printer;
    {
        Transport t;
        ASSERT_EQ(t.OpenFPrn(printer.SlavePath().c_str(), 9600), 0);
    }
    Transport again;
    EXPECT_EQ(again.OpenFPrn(printer.SlavePath().c_str(), 9600), 0);
    again.CloseFPrn();
    printer.Stop();
}

TEST(TransportHangUp, PrinterSwitchedOffAndOnIsReachedAgainUnderItsName) {
    fprn::test::TempDir tmp("transport-hangup");
    const fs::path link = tmp.path() / "printer";
    std::optional<Printer> printer(std::in_place);
    fs::create_symlink(printer->SlavePath(), link);
    Transport t;
    t.SetTraceFolder(tmp.path().string());
    t.SetReplyTimeout(20000);
    ASSERT_EQ(t.OpenFPrn(link.c_str(), 9600), 0);
    TFPrnResult r{};
    char buf[100];
    std::int32_t len = 0;
    const auto exec = [&] {
        len = sizeof buf;
        t.ExecCommand(&r, "40", buf, &len);
    };

    // Switched off while the command waits for its answer: it ends without sending again.
    printer->PushReaction(Reaction::Silent());
    fprn::plat::Timer off([&] {
        if (printer && !printer->Received().empty()) printer.reset();
    });
    off.SetInterval(5);
    off.SetEnabled(true);
    exec();
    off.SetEnabled(false);
    EXPECT_EQ(r.Code, -3);
    EXPECT_FALSE(printer.has_value());
    // Still off: its device is gone.
    fs::remove(link);
    exec();
    EXPECT_EQ(r.Code, -3);
    // On again, on a new terminal under the same name.
    printer.emplace();
    fs::create_symlink(printer->SlavePath(), link);
    exec();
    EXPECT_EQ(r.Code, 0);
    EXPECT_EQ(printer->Received().size(), 1u);
    t.CloseFPrn();

    std::uint8_t sequence = 0;
    const std::string first = fprn::TraceRecord(fprn::BuildFrame(sequence, "40"));
    const std::string log = ReadFile(tmp.path() / "FiscPrn.log");
    std::size_t sends = 0;
    for (auto at = log.find(first); at != std::string::npos; at = log.find(first, at + 1)) ++sends;
    EXPECT_EQ(sends, 1u);
    EXPECT_NE(log.find(link.string() + " hung up"), std::string::npos) << log;
    EXPECT_NE(log.find(link.string() + " opened again"), std::string::npos) << log;
}

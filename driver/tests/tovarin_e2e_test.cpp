// The user driver library end to end: loaded by name, driving the printer emulator on a
// pseudo-terminal.
#include "msgqueue.h"
#include "printer.h"
#include "ptypair.h"
#include "tempdir.h"
#include "timer.h"
#include "tovarinlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <poll.h>
#include <set>
#include <signal.h>
#include <sstream>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using fprn::Bytes;
using fprn::emu::Printer;
using fprn::emu::Reaction;
using namespace std::chrono_literals;

namespace {

using fprn::test::ReadFile;

// A thread the test waits for within a limit: a driver call that never returns leaves the
// library stuck for good, so the test program ends there rather than hang.
class BoundedThread {
public:
    // Runs the call on a thread of its own and fulfils the promise once it returns. done_ and
    // ended_ are declared before thread_, so both exist when the thread starts.
    template <class Call>
    explicit BoundedThread(Call call)
        : thread_([this, call] {
              call();
              done_.set_value();
          }) {}
    // Waits up to 60 s; past that the process ends at once, without running destructors, as
    // joining a thread stuck in the library would hang for good. A temporary BoundedThread
    // therefore waits at the end of its own statement.
    ~BoundedThread() {
        if (ended_.wait_for(60s) != std::future_status::ready) {
            std::fprintf(stderr, "a driver call never returned\n");
            std::_Exit(1);
        }
        thread_.join();
    }

private:
    std::promise<void> done_;
    std::future<void> ended_ = done_.get_future();
    std::thread thread_;
};

class TovarinE2E : public ::testing::Test {
protected:
    // Loads the library before each test.
    void SetUp() override { lib_.Load(); }
    void TearDown() override {
        // CloseFPrn is called only when its pointer was loaded; the emulator is stopped after the
        // port is closed.
        if (lib_.CloseFPrn) lib_.CloseFPrn();
        printer_.Stop();
    }
    // Opens the driver on the emulator's pseudo-terminal at 9600 baud and requires 0.
    void Open() { ASSERT_EQ(lib_.OpenFPrn(printer_.SlavePath().c_str(), 9600), 0); }

    fprn::test::TempDir tmp_{std::string("e2e-") +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                             true};
    Printer printer_;
    fprn::test::TovarinLib lib_;
    TFPrnResult r_{};
    // 600 bytes, more than the largest return size, 512.
    char buf_[600];
};

} // namespace

TEST(TovarinExports, ExactlyTheDriverFunctionsAreExported) {
    std::set<std::string> functions = fprn::test::ExportedNames("libtovarin.so");
    // 45 names start with "cm" and the six others are listed below, so these six are all of them.
    EXPECT_EQ(functions.size(), 51u);
    int cm = 0;
    // rfind with position 0 tests for a prefix.
    for (const auto& n : functions) cm += n.rfind("cm", 0) == 0;
    EXPECT_EQ(cm, 45);
    for (const char* n : {"OpenFPrn", "CloseFPrn", "AbortFPrn", "isCommandExecuting", "ExecCommand",
                          "GetReturnBufLength", "cmPrnRpt", "cmClerkLogon"})
        EXPECT_EQ(functions.count(n), 1u) << n;
}

TEST_F(TovarinE2E, LifeCycleResults) {
    // A missing path and a COM name with no port behind it both give -2.
    EXPECT_EQ(lib_.OpenFPrn("/nonexistent/port", 9600), -2);
    EXPECT_EQ(lib_.OpenFPrn("COM77", 9600), -2);
    int32_t len = 100;
    lib_.cmHardwareStatus(&r_, buf_, &len);
    // A command before any open gives -1.
    EXPECT_EQ(r_.Code, -1);
    Open();
    // Opening again while open gives -1.
    EXPECT_EQ(lib_.OpenFPrn("/anything", 9600), -1);
    // 1 while no command runs; a command in progress reads 0.
    EXPECT_EQ(lib_.isCommandExecuting(), 1);
    EXPECT_EQ(lib_.CloseFPrn(), 0);
    // A second close and an abort with nothing running both give 0.
    EXPECT_EQ(lib_.CloseFPrn(), 0);
    EXPECT_EQ(lib_.AbortFPrn(), 0);
    // The port was released: it opens again.
    Open();
    EXPECT_EQ(lib_.CloseFPrn(), 0);
}

TEST_F(TovarinE2E, StatusCommandRoundTrip) {
    Open();
    int32_t len = sizeof buf_;
    lib_.cmHardwareStatus(&r_, buf_, &len);
    EXPECT_EQ(r_.Code, 0);
    ASSERT_GT(len, 2);
    // The second character of a status reply is '0'.
    EXPECT_EQ(Bytes(buf_, 2).substr(1, 1), "0");
    auto frames = printer_.Received();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].text, "40");
    EXPECT_GE(frames[0].sequence, 1);
    // The next command carries the next sequence number.
    lib_.cmSoftwareStatus(&r_, buf_, &(len = sizeof buf_));
    EXPECT_EQ(r_.Code, 0);
    frames = printer_.Received();
    ASSERT_EQ(frames.size(), 2u);
    // Sequence numbers run from 1 to 99 and then back to 1: 99 % 99 + 1 is 1.
    EXPECT_EQ(frames[1].sequence, frames[0].sequence % 99 + 1);
}

TEST_F(TovarinE2E, ReturnLengthRules) {
    Open();
    // One queued reply for each of the three ExecCommand calls below.
    printer_.PushReaction(Reaction::WithPayload("O0ABCDEFGH"));
    printer_.PushReaction(Reaction::WithPayload("O0ABCDEFGH"));
    printer_.PushReaction(Reaction::WithPayload("O0ABCDEFGH"));

    // Size query: nothing sent, whatever the library state.
    int32_t len = 0;
    // A stale code must be replaced: a size query reports 0.
    r_.Code = 99;
    // Length 0 is a size query: the length for the command comes back and nothing is sent.
    lib_.cmHardwareStatus(&r_, buf_, &len);
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(len, 100);
    lib_.cmXReport(&r_, 1, buf_, &(len = 0));
    EXPECT_EQ(len, -1);
    lib_.cmUploadPlu(&r_, buf_, &(len = 0));
    EXPECT_EQ(len, 512);
    EXPECT_EQ(lib_.GetReturnBufLength("44"), 512);
    EXPECT_EQ(lib_.GetReturnBufLength("20"), -1);
    // "441" is not "44", so 100.
    EXPECT_EQ(lib_.GetReturnBufLength("441"), 100);
    EXPECT_EQ(printer_.Received().size(), 0u);

    // Negative length: runs, copies nothing.
    std::memset(buf_, '#', sizeof buf_);
    // A negative length still runs the command but sets the length to 0 and writes nothing.
    lib_.ExecCommand(&r_, "40", buf_, &(len = -1));
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(len, 0);
    EXPECT_EQ(buf_[0], '#');

    // Shorter than the reply: cut, no terminator.
    lib_.ExecCommand(&r_, "40", buf_, &(len = 4));
    EXPECT_EQ(len, 4);
    // Four bytes are copied and the fifth is left as it was.
    EXPECT_EQ(Bytes(buf_, 5), "O0AB#");

    // Longer: the reply's own length.
    lib_.ExecCommand(&r_, "40", buf_, &(len = 50));
    EXPECT_EQ(len, 10);
    // Ten bytes with no terminator after them: the eleventh is still '#'.
    EXPECT_EQ(Bytes(buf_, 11), "O0ABCDEFGH#");
    EXPECT_EQ(printer_.Received().size(), 3u);
}

TEST_F(TovarinE2E, ErrorRepliesBecomeResultCodes) {
    Open();
    struct Case {
        Bytes payload;
        int code, number;
        bool copied;
    } cases[] = {{"E015", -4, 15, false},
                 {"P0AB", -5, 0, false},
                 {"M099", -6, 99, false},
                 {"E0123", 0, 0, true},
                 {"X015", 0, 0, true}};
    for (const auto& c : cases) {
        printer_.PushReaction(Reaction::WithPayload(c.payload));
        std::memset(buf_, '#', sizeof buf_);
        int32_t len = 100;
        lib_.cmPrinterStatus(&r_, buf_, &len);
        EXPECT_EQ(r_.Code, c.code) << c.payload;
        EXPECT_EQ(r_.ErrorNumber, c.number) << c.payload;
        if (c.copied) {
            EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)), c.payload);
        } else {
            // An error reply leaves the length as given and the buffer untouched.
            EXPECT_EQ(len, 100) << c.payload;
            EXPECT_EQ(buf_[0], '#');
        }
    }
}

TEST_F(TovarinE2E, DamagedAndSplitRepliesAreHandled) {
    Open();
    int32_t len;
    // A corrupted frame is ignored; the sound one that follows is taken.
    for (auto damage : {fprn::emu::Corruption::BadChecksum, fprn::emu::Corruption::BrokenEscape,
                        fprn::emu::Corruption::WrongMarker}) {
        // First call: a good reply with stray bytes around it.
        printer_.PushReaction(
            Reaction::WithPayload("O0GOOD").WithJunk("\x01\x02junk").ThenSound(50ms));
        // Second call: the emulator's default reply; only its code is checked.
        printer_.PushReaction(Reaction::Default());
        Reaction bad = Reaction::WithPayload("O0GOOD");
        bad.corruption = damage;
        bad.ThenSound(50ms);
        printer_.PushReaction(bad);
        // The three calls take the three queued reactions in order.
        lib_.ExecCommand(&r_, "40", buf_, &(len = 100));
        EXPECT_EQ(r_.Code, 0);
        EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)), "O0GOOD");
        lib_.ExecCommand(&r_, "40", buf_, &(len = 100));
        EXPECT_EQ(r_.Code, 0);
        lib_.ExecCommand(&r_, "40", buf_, &(len = 100));
        EXPECT_EQ(r_.Code, 0) << static_cast<int>(damage);
        EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)), "O0GOOD");
    }
    // Byte by byte, with pauses.
    printer_.PushReaction(Reaction::WithPayload("O0SPLIT").Chunked(1, 5ms));
    lib_.ExecCommand(&r_, "40", buf_, &(len = 100));
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)), "O0SPLIT");
    // No command was sent twice.
    auto frames = printer_.Received();
    std::set<int> seqs;
    for (const auto& f : frames) seqs.insert(f.sequence);
    EXPECT_EQ(seqs.size(), frames.size());
}

TEST_F(TovarinE2E, UploadsCaptureExactlyTheDataPayloads) {
    Open();
    std::vector<Bytes> items = {Bytes(64, 'a'), Bytes(64, 'b'), Bytes("\xC0\xDB\x00z", 4)};
    printer_.PushReaction(Reaction::UploadFrames(items));
    // Left over content, which the upload must discard.
    std::ofstream("_Plu.mem") << "stale data from an earlier upload";
    int32_t len = 512;
    lib_.cmUploadPlu(&r_, buf_, &len);
    EXPECT_EQ(r_.Code, 0);
    // Only the data payloads, one after another, with no framing and the NUL and high bytes kept.
    EXPECT_EQ(ReadFile("_Plu.mem"), items[0] + items[1] + items[2]);
    // The reply ending the upload is returned like any other.
    EXPECT_EQ(Bytes(buf_, 3), Bytes("O0\xAA", 3));

    std::vector<Bytes> pkgs = {Bytes(58, 'p'), Bytes(58, 'q')};
    printer_.PushReaction(Reaction::UploadFrames(pkgs).FrameGap(20ms));
    // The package upload writes _RtnPkg.mem and sends "891" for '1'.
    lib_.cmUploadPkg(&r_, '1', buf_, &(len = 512));
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(ReadFile("_RtnPkg.mem"), pkgs[0] + pkgs[1]);
    EXPECT_EQ(printer_.Received().back().text, "891");

    // An ordinary command after an upload is not captured.
    lib_.cmHardwareStatus(&r_, buf_, &(len = 100));
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(ReadFile("_RtnPkg.mem"), pkgs[0] + pkgs[1]);

    // The size query leaves the file alone.
    lib_.cmUploadPkg(&r_, '1', buf_, &(len = 0));
    EXPECT_EQ(len, 512);
    EXPECT_EQ(ReadFile("_RtnPkg.mem"), pkgs[0] + pkgs[1]);
}

TEST_F(TovarinE2E, UploadWhileClosedStillClearsTheCaptureFile) {
    std::ofstream("_Plu.mem") << "old";
    int32_t len = 512;
    lib_.cmUploadPlu(&r_, buf_, &len);
    // The call fails as closed, yet the file has been emptied first.
    EXPECT_EQ(r_.Code, -1);
    EXPECT_TRUE(fs::exists("_Plu.mem"));
    EXPECT_EQ(fs::file_size("_Plu.mem"), 0u);
}

TEST_F(TovarinE2E, HostEventsDuringAWaitGetBusyAnswersAndAbortEndsIt) {
    Open();
    // No reply comes, so the call waits until the abort in the timer ends it.
    printer_.PushReaction(Reaction::Silent());
    struct Seen {
        int executing = -9, close = -9, open = -9, nested = -9;
    } seen;
    fprn::plat::Timer host;
    host.SetInterval(100);
    host.SetOnTimer([&] {
        // Disabled first so the handler runs once, also if host events are handled again inside
        // it.
        host.SetEnabled(false);
        // The host's events run during the wait on the same thread, where each driver call gets a
        // busy answer instead of running.
        seen.executing = lib_.isCommandExecuting();
        seen.close = lib_.CloseFPrn();
        seen.open = lib_.OpenFPrn("/dev/null", 9600);
        TFPrnResult nested{};
        char b[100];
        int32_t l = 100;
        lib_.cmHardwareStatus(&nested, b, &l);
        seen.nested = nested.Code;
        lib_.AbortFPrn();
    });
    host.SetEnabled(true);
    int32_t len = 100;
    auto start = std::chrono::steady_clock::now();
    lib_.cmPrinterStatus(&r_, buf_, &len);
    auto took = std::chrono::steady_clock::now() - start;
    // -3 marks a command ended by an abort.
    EXPECT_EQ(r_.Code, -3);
    EXPECT_EQ(seen.executing, 0);
    EXPECT_EQ(seen.close, -2);
    EXPECT_EQ(seen.open, -1);
    // Close and a nested command are refused as busy (-2); open gives -1, as the port is open.
    EXPECT_EQ(seen.nested, -2);
    EXPECT_LT(took, 4s); // well before the first time-out
    // The nested command sent nothing.
    EXPECT_EQ(printer_.Received().size(), 1u);
    EXPECT_EQ(lib_.isCommandExecuting(), 1);
    // The library still works.
    lib_.cmHardwareStatus(&r_, buf_, &(len = 100));
    EXPECT_EQ(r_.Code, 0);
}

TEST_F(TovarinE2E, CallsFromAnotherThreadAreRefusedButAbortEndsTheWait) {
    Open();
    // A command and a close from a worker: refused at once, nothing sent, the port stays.
    TFPrnResult workerResult{};
    char workerBuf[200] = {};
    int32_t workerLen = sizeof workerBuf;
    int close = -9;
    std::thread([&] {
        lib_.cmHardwareStatus(&workerResult, workerBuf, &workerLen);
        close = lib_.CloseFPrn();
    }).join();
    // Calls from a thread other than the one that opened are refused, with the reason written to
    // the buffer and the length set to it.
    EXPECT_EQ(workerResult.Code, FPRN_DRIVER_ERROR);
    EXPECT_EQ(Bytes(workerBuf, static_cast<std::size_t>(workerLen)),
              "Call refused: every driver call but AbortFPrn must come from the thread that "
              "called OpenFPrn");
    EXPECT_EQ(close, FPRN_DRIVER_ERROR);
    // Not a byte reached the printer, and the port stays open for the owner.
    EXPECT_EQ(printer_.RawReceived(), "");

    // An abort from another thread once the printer has the command: -3 long before the
    // first time-out.
    printer_.PushReaction(Reaction::Silent());
    std::thread aborter([&] {
        // AbortFPrn may come from any thread; it is sent once the printer holds the command.
        if (printer_.WaitForFrames(1, 30s)) lib_.AbortFPrn();
    });
    int32_t len = 100;
    auto start = std::chrono::steady_clock::now();
    lib_.cmPrinterStatus(&r_, buf_, &len);
    auto took = std::chrono::steady_clock::now() - start;
    aborter.join();
    EXPECT_EQ(r_.Code, -3);
    // Well under the 5 s a silent printer costs per send.
    EXPECT_LT(took, 2s);
    EXPECT_EQ(printer_.Received().size(), 1u);
    lib_.cmHardwareStatus(&r_, buf_, &(len = 100));
    EXPECT_EQ(r_.Code, 0);
}

TEST_F(TovarinE2E, OnceTheOpeningThreadHasEndedAnyThreadClosesOrTakesTheLibrary) {
    // Opens from a thread that ends right after.
    BoundedThread([&] { Open(); });
    // A later thread is no owner, also when it gets the ended thread's id (as it often does).
    BoundedThread([&] {
        int32_t len = sizeof buf_;
        lib_.cmHardwareStatus(&r_, buf_, &len);
        EXPECT_EQ(r_.Code, FPRN_DRIVER_ERROR);
        EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)),
                  "Call refused: the thread that called OpenFPrn has ended; any thread may call "
                  "CloseFPrn or OpenFPrn");
    });
    EXPECT_EQ(printer_.RawReceived(), "");
    // Another thread closes it; the port is free again.
    EXPECT_EQ(lib_.CloseFPrn(), 0);
    BoundedThread([&] { Open(); });
    // Or opens it, freeing the ended owner's port first, and its commands reach the printer.
    Open();
    int32_t len = sizeof buf_;
    lib_.cmHardwareStatus(&r_, buf_, &len);
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(printer_.Received().size(), 1u);
}

TEST_F(TovarinE2E, CommandsFromAnotherThreadWhileTheOwnerOpensAndClosesAreRefusedAtOnce) {
    std::atomic<bool> stop = false;
    std::vector<int> codes;
    auto slowest = 0ms;
    {
        BoundedThread worker([&] {
            TFPrnResult r{};
            char b[100];
            while (!stop) {
                int32_t len = sizeof b;
                auto start = std::chrono::steady_clock::now();
                lib_.cmHardwareStatus(&r, b, &len);
                slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - start));
                // While the owner opens and closes, each worker call must be refused as closed
                // (-1) or as not the owner; any other code is kept.
                if (r.Code != -1 && r.Code != FPRN_DRIVER_ERROR) codes.push_back(r.Code);
            }
        });
        for (int i = 0; i < 30; ++i) {
            Open();
            int32_t len = sizeof buf_;
            lib_.cmHardwareStatus(&r_, buf_, &len);
            EXPECT_EQ(r_.Code, 0);
            EXPECT_EQ(lib_.CloseFPrn(), 0);
        }
        stop = true;
    }
    EXPECT_EQ(codes, std::vector<int>{}); // never run, never busy
    // Refusals come at once, not after the owner's command.
    EXPECT_LT(slowest, 2s);
    EXPECT_EQ(lib_.isCommandExecuting(), 1);
    // Only the owner's thirty commands went out.
    EXPECT_EQ(printer_.Received().size(), 30u);
}

TEST_F(TovarinE2E, CommandDuringAnUploadIsRefusedAndLeavesTheUploadAlone) {
    Open();
    std::vector<Bytes> items = {Bytes(64, '1'), Bytes(64, '2'), Bytes(64, '3')};
    // The printer holds the upload until the host has tried its commands.
    printer_.PushReaction(Reaction::UploadFrames(items).Held());
    int nestedUpload = -9, nestedStatus = -9;
    fprn::plat::Timer host;
    host.SetInterval(5);
    host.SetOnTimer([&] {
        // The timer fires every 5 ms until the upload command has reached the printer.
        if (printer_.Received().empty()) return; // the upload command is not out yet
        host.SetEnabled(false);
        TFPrnResult nested{};
        char b[512];
        int32_t l = 512;
        lib_.cmUploadPlu(&nested, b, &l);
        nestedUpload = nested.Code;
        lib_.cmHardwareStatus(&nested, b, &(l = 100));
        nestedStatus = nested.Code;
        printer_.ReleaseHeld();
    });
    host.SetEnabled(true);
    int32_t len = 512;
    lib_.cmUploadPlu(&r_, buf_, &len);
    // A second upload and a status command during the upload are both refused as busy, and the
    // upload still captures all three items.
    EXPECT_EQ(nestedUpload, -2);
    EXPECT_EQ(nestedStatus, -2);
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(ReadFile("_Plu.mem"), items[0] + items[1] + items[2]);
}

TEST_F(TovarinE2E, UnsendableArgumentsAreRefusedWithAMessage) {
    Open();
    int32_t len = sizeof buf_;
    lib_.cmSaleItem(&r_, NAN, "kg", 1.0, "01", "APPLE", 0, 0.0, buf_, &len);
    // The refusal names the bad field in the buffer, as the check below shows.
    EXPECT_EQ(r_.Code, FPRN_ARGUMENT_ERROR);
    ASSERT_GT(len, 0);
    EXPECT_NE(std::string(buf_, static_cast<std::size_t>(len)).find("quantity"), std::string::npos);
    lib_.cmPayment(&r_, 0, "CASH", 1e300, buf_, &(len = sizeof buf_));
    EXPECT_EQ(r_.Code, FPRN_ARGUMENT_ERROR);
    // The size query still answers.
    lib_.cmSaleItem(&r_, NAN, "kg", 1.0, "01", "APPLE", 0, 0.0, buf_, &(len = 0));
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(len, 100);
    EXPECT_EQ(printer_.Received().size(), 0u);
}

TEST_F(TovarinE2E, NegativeValuesInFixedWidthFieldsAreRefused) {
    Open();
    auto refused = [&](const char* what) {
        EXPECT_EQ(r_.Code, FPRN_ARGUMENT_ERROR) << what;
        // Argument refusals carry no error number.
        EXPECT_EQ(r_.ErrorNumber, 0) << what;
    };
    int32_t len = sizeof buf_;
    lib_.cmSaleItem(&r_, -1, "kg", 1.0, "01", "APPLE", 0, 0.0, buf_, &len);
    refused("sale quantity");
    EXPECT_NE(std::string(buf_, static_cast<std::size_t>(len)).find("quantity"), std::string::npos);
    lib_.cmSaleItem(&r_, 1, "kg", -1.0, "01", "APPLE", 0, 0.0, buf_, &(len = sizeof buf_));
    refused("sale price");
    lib_.cmCancelItem(&r_, 1, "kg", 1.0, "01", "APPLE", 1, -0.5, buf_, &(len = sizeof buf_));
    refused("cancel package price");
    lib_.cmSalePackage(&r_, -2, "pc", 0.5, "BOTTLE", buf_, &(len = sizeof buf_));
    refused("package sale");
    lib_.cmReturnPackage(&r_, 1, "pc", -0.5, "BOTTLE", buf_, &(len = sizeof buf_));
    refused("package return");
    lib_.cmInvoiceInfo(&r_, 0, 1, -6, 1, buf_, &(len = sizeof buf_));
    refused("invoice amount");
    // Cash at start -1; every other figure 0.
    lib_.cmPrnRpt(&r_, "1", "ANNA", "120000010126", "180000010126", -1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, buf_, &(len = sizeof buf_));
    refused("report cash");
    // Nothing refused went out.
    EXPECT_EQ(printer_.Received().size(), 0u);
}

TEST_F(TovarinE2E, WholeNumbersWiderThanTheirFieldsAreRefused) {
    Open();
    int32_t len = 0;
    auto* r = &r_;
    char* b = buf_;
    // Each field named as the refusal names it: first a value it cannot hold, then the widest
    // one it holds, which goes out.
    const struct {
        const char* field;
        // wide must be refused; widest must go out as the largest value the field holds.
        std::function<void()> wide, widest;
    } fields[] = {
        {"last Z", [&] { lib_.cmMemReportByZNo(r, 1, 1, 10000, b, &len); },
         [&] { lib_.cmMemReportByZNo(r, 1, 1, 9999, b, &len); }},
        {"first Z", [&] { lib_.cmMemReportByZNo(r, 1, -1, 5, b, &len); },
         [&] { lib_.cmMemReportByZNo(r, 9, 0, 5, b, &len); }},
        {"year", [&] { lib_.cmSetDate(r, 1, 1, 2024, b, &len); },
         [&] { lib_.cmSetDate(r, 99, 99, 99, b, &len); }},
        {"hour", [&] { lib_.cmSetTime(r, 100, 0, 0, b, &len); },
         [&] { lib_.cmSetTime(r, 99, 99, 99, b, &len); }},
        {"type", [&] { lib_.cmXReport(r, 12, b, &len); }, [&] { lib_.cmXReport(r, 9, b, &len); }},
        {"rate", [&] { lib_.cmSetVatRate(r, 10000, 0, 0, 0, 0, 0, 0, 0, 0, "A", b, &len); },
         [&] { lib_.cmSetVatRate(r, 9999, 0, 0, 0, 0, 0, 0, 0, 0, "A", b, &len); }},
        {"line", [&] { lib_.cmSetHeadMessage(r, 10, 0, "X", b, &len); },
         [&] { lib_.cmSetHeadMessage(r, 9, 9, "X", b, &len); }},
        {"to year", [&] { lib_.cmMemReportByDate(r, 0, 1, 1, 26, 1, 1, -1, b, &len); },
         [&] { lib_.cmMemReportByDate(r, 9, 99, 99, 99, 99, 99, 99, b, &len); }},
        {"type", [&] { lib_.cmMemReportMonthly(r, 10, 1, 26, b, &len); },
         [&] { lib_.cmMemReportMonthly(r, 9, 99, 99, b, &len); }},
        {"package flag", [&] { lib_.cmSaleItem(r, 1, "kg", 1, "01", "X", 10, 0, b, &len); },
         [&] { lib_.cmSaleItem(r, 1, "kg", 1, "01", "X", 9, 0, b, &len); }},
        {"base", [&] { lib_.cmDiscount(r, 10, 500, 1, 0, b, &len); },
         [&] { lib_.cmDiscount(r, 9, 10000, 1, 0, b, &len); }},
        {"value", [&] { lib_.cmDiscount(r, 0, -1, 0, 0, b, &len); },
         [&] { lib_.cmDiscount(r, 0, 123456, 0, 0, b, &len); }},
        {"type", [&] { lib_.cmPayment(r, 10, " ", 1, b, &len); },
         [&] { lib_.cmPayment(r, 9, " ", 1, b, &len); }},
        {"second", [&] { lib_.cmInvoiceInfo(r, 0, 1000000, 1, 1, b, &len); },
         [&] { lib_.cmInvoiceInfo(r, 9, 999999, 1, 1, b, &len); }},
        {"speed", [&] { lib_.cmSetPrinterSpeed(r, 10, b, &len); },
         [&] { lib_.cmSetPrinterSpeed(r, 9, b, &len); }},
        {"clerk", [&] { lib_.cmSetClerkPwd(r, 10, "123", "X", b, &len); },
         [&] { lib_.cmSetClerkPwd(r, 9, "123", "X", b, &len); }},
        {"clerk", [&] { lib_.cmClerkLogon(r, -1, "123", b, &len); },
         [&] { lib_.cmClerkLogon(r, 9, "123", b, &len); }},
        {"address", [&] { lib_.cmSRAMDump(r, -1, b, &len); },
         [&] { lib_.cmSRAMDump(r, 0x7FFFFFFF, b, &len); }},
    };
    // Frames expected so far: one per accepted widest call.
    std::size_t sent = 0;
    for (const auto& f : fields) {
        len = sizeof buf_;
        f.wide();
        EXPECT_EQ(r_.Code, FPRN_ARGUMENT_ERROR) << f.field;
        // Clamped to 0, so a negative length cannot be passed as a size.
        const std::string message(buf_, static_cast<std::size_t>(std::max(len, 0)));
        EXPECT_EQ(message.rfind(std::string(f.field) + " out of range: ", 0), 0u) << message;
        EXPECT_EQ(printer_.Received().size(), sent) << f.field << ": nothing goes out";
        len = sizeof buf_;
        f.widest();
        EXPECT_NE(r_.Code, FPRN_ARGUMENT_ERROR) << f.field;
        // Each accepted call adds exactly one frame.
        EXPECT_EQ(printer_.Received().size(), ++sent) << f.field;
    }
}

// A host that blocks SIGINT and SIGTERM after OpenFPrn, to take them with sigwait, gets them:
// the library's threads leave them to the host. In a child process, which a library thread
// that took one would end.
TEST(TovarinSignals, AHostBlockingSignalsAfterOpenTakesThemWithSigwait) {
    // A signal taken by a library thread would end the child, not the test program.
    const pid_t child = ::fork();
    if (child == 0) {
        fprn::test::PtyPair pty;
        fprn::plat::DynLib lib;
        // Exit codes 2 and 3 mark a failed load or open, 4 the wrong signals.
        if (!lib.Load(fprn::plat::ProgramFolder() + "libtovarin.so")) ::_exit(2);
        auto open = reinterpret_cast<decltype(&::OpenFPrn)>(lib.Symbol("OpenFPrn"));
        if (!open || open(pty.slavePath().c_str(), 9600) != 0) ::_exit(3);
        sigset_t host;
        ::sigemptyset(&host);
        ::sigaddset(&host, SIGINT);
        ::sigaddset(&host, SIGTERM);
        ::pthread_sigmask(SIG_BLOCK, &host, nullptr);
        ::kill(::getpid(), SIGINT);
        ::kill(::getpid(), SIGTERM);
        // Each wait lasts up to 5 s; the sum accepts the two signals in either order.
        const timespec wait{5, 0};
        const int first = ::sigtimedwait(&host, nullptr, &wait);
        const int second = ::sigtimedwait(&host, nullptr, &wait);
        ::_exit(first + second == SIGINT + SIGTERM ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Ended by a signal means a library thread had it unblocked.
    EXPECT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(TovarinE2E, NullPointersFromTheHostDoNotCrash) {
    Open();
    int32_t len = 100;
    // A null result pointer is refused before anything is sent.
    lib_.cmHardwareStatus(nullptr, buf_, &len); // refused: nothing sent
    EXPECT_EQ(printer_.Received().size(), 0u);
    // A null buffer runs the command and reports length 0.
    lib_.cmHardwareStatus(&r_, nullptr, &len); // runs, copies nothing
    EXPECT_EQ(r_.Code, 0);
    EXPECT_EQ(len, 0);
    lib_.cmHardwareStatus(&r_, buf_, nullptr); // runs
    EXPECT_EQ(r_.Code, 0);
    // Null texts act as empty ones: the sale goes out and is not aborted.
    lib_.cmSaleItem(&r_, 1, nullptr, 1, nullptr, nullptr, 0, 0, buf_, &(len = 100));
    EXPECT_NE(r_.Code, -3);
    EXPECT_EQ(lib_.GetReturnBufLength(nullptr), 100);
    // A null command with length 0 is a size query and answers 100.
    lib_.ExecCommand(&r_, nullptr, buf_, &(len = 0));
    EXPECT_EQ(len, 100);
    // The two status runs and the sale; the size queries sent nothing.
    EXPECT_EQ(printer_.Received().size(), 3u);
    EXPECT_EQ(printer_.Received()[2].text.substr(0, 2), "30");
}

TEST_F(TovarinE2E, BytesBetweenCommandsAreNotTakenForTheNextReply) {
    Open();
    int32_t len = 100;
    // A reply the printer sends late, after the command already gave up on it.
    printer_.PushReaction(Reaction::WithPayload("O0LATE").Held());
    printer_.PushReaction(Reaction::WithPayload("O0NEXT"));
    fprn::plat::Timer host;
    host.SetInterval(5);
    host.SetOnTimer([&] {
        if (printer_.Received().empty()) return; // the command is not out yet
        host.SetEnabled(false);
        lib_.AbortFPrn();
    });
    host.SetEnabled(true);
    lib_.cmHardwareStatus(&r_, buf_, &len);
    EXPECT_EQ(r_.Code, -3);
    // Let the late reply arrive without the host pumping: it waits in the host's queue.
    printer_.ReleaseHeld();
    pollfd queue{fprn::plat::QueueFd(), POLLIN, 0};
    // Waits until the host's queue holds the driver's report, without dispatching it.
    ASSERT_EQ(poll(&queue, 1, 20000), 1);
    lib_.cmHardwareStatus(&r_, buf_, &(len = 100));
    EXPECT_EQ(r_.Code, 0);
    // The stale reply is dropped, and the next command gets its own.
    EXPECT_EQ(Bytes(buf_, static_cast<std::size_t>(len)), "O0NEXT");
}

// The one slow case: a printer that never answers costs three full waits.
TEST_F(TovarinE2E, SilentPrinterGetsThreeIdenticalFramesThenNoReply) {
    Open();
    // One silent reaction per send: three in all.
    for (int i = 0; i < 3; ++i) printer_.PushReaction(Reaction::Silent());
    int32_t len = 100;
    auto start = std::chrono::steady_clock::now();
    lib_.cmHardwareStatus(&r_, buf_, &len);
    auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r_.Code, -3);
    auto frames = printer_.Received();
    ASSERT_EQ(frames.size(), 3u);
    // The resent frames are byte for byte the first, sequence number included.
    EXPECT_EQ(frames[0].raw, frames[1].raw);
    EXPECT_EQ(frames[1].raw, frames[2].raw);
    // Three waits of 5 s each.
    EXPECT_GE(took, 15s);
    EXPECT_LT(took, 20s);
    // Each send waits its 5 s after the frame went out, which is after the call began; the
    // printer's own receive times come late on a busy machine, so the bounds count from there.
    EXPECT_GE(frames[1].received - start, 5000ms);
    EXPECT_GE(frames[2].received - start, 10000ms);
    // The second frame came within 6.5 s, so the first wait was not stretched.
    EXPECT_LT(frames[1].received - start, 6500ms);
}

TEST(TovarinUnload, UnloadingWithThePortOpenReleasesIt) {
    Printer printer;
    {
        fprn::test::TovarinLib lib;
        lib.Load();
        ASSERT_EQ(lib.OpenFPrn(printer.SlavePath().c_str(), 9600), 0);
        // No CloseFPrn: the library goes away with the port open.
    }
    // A non-blocking exclusive flock succeeds only if nothing else holds the port.
    int fd = open(printer.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "the unloaded library still holds the port";
    close(fd);
    // And a fresh load opens it again.
    fprn::test::TovarinLib again;
    again.Load();
    // A new load opens the same port again.
    EXPECT_EQ(again.OpenFPrn(printer.SlavePath().c_str(), 9600), 0);
    EXPECT_EQ(again.CloseFPrn(), 0);
    printer.Stop();
}

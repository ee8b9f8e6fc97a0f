// The download procedure against the fake boot loader, with a dialog that only records.
#include "bootloader.h"
#include "firmwareimage.h"
#include "firmwareupdate.h"
#include "msgqueue.h"
#include "ptypair.h"
#include "tempdir.h"
#include "tolmibus.h"

#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>

using namespace fprn;
using namespace fprn::test;
using fprn::emu::BootAction;
using fprn::emu::BootPacket;
using Log = std::vector<std::string>;
namespace tb = fprn::tolmibus;
namespace fs = std::filesystem;

namespace {

// Records what the procedure shows; OK is pressed as soon as it is waited for.
class RecordingUi : public IUpdateUi {
public:
    // The transport is kept so that Cancel can abort it and WaitForOk can record whether the port
    // is still open.
    explicit RecordingUi(TTolmIBusComm& comm) : comm_(comm) {}

    // An empty file name stands for a cancelled choice, and returning false makes the procedure
    // stop after "choose".
    bool ChooseFile(std::string& name) override {
        log.push_back("choose");
        name = file;
        return !file.empty();
    }
    void Beep() override { log.push_back("beep"); }
    void MessageBox(const std::string& text) override { log.push_back("box " + text); }
    // Reopening clears the closed flag and both counters, so progress and pumps count one run at a
    // time.
    void ShowDialog() override {
        log.push_back("show");
        closed_ = false;
        progress = pumps = 0;
    }
    void CloseDialog() override { log.push_back("close"); }
    // Statuses that come after OK or Cancel are not logged, so a log ends with what the user saw.
    void ShowStatus(bool error, const std::string& text) override {
        if (!closed_) log.push_back((error ? "error " : "status ") + text);
    }
    void SetMargin(int blocks) override { margin = blocks; }
    // With throwAtProgress set, the call throws to act as a dialog that has gone away. Otherwise,
    // each call must raise the progress by exactly one, including calls for blocks that are
    // skipped.
    void SetProgress(int block) override {
        if (block == throwAtProgress) throw std::runtime_error("dialog gone");
        EXPECT_EQ(block, progress + 1);
        progress = block;
    }
    // This returns at once, as if OK were pressed. It logs whether the port was still open, which
    // the stage test expects to be the case.
    void WaitForOk() override {
        if (!closed_) log.push_back(comm_.isActive() ? "ok, port open" : "ok");
        closed_ = true;
    }
    // Messages posted from the loader's thread, such as canceller and ender, run here. The pump
    // count triggers Cancel at cancelAtPump.
    void PumpOnce() override {
        plat::DispatchPending();
        if (++pumps == cancelAtPump) Cancel();
    }
    bool Closed() const override { return closed_; }
    // What the Cancel button does.
    void Cancel() {
        log.push_back("cancel");
        closed_ = true;
        comm_.Abort();
    }

    std::string file;
    Log log;
    // -1 means never for cancelAtPump and throwAtProgress. A margin of -1 shows that SetMargin was
    // never called.
    int margin = -1, progress = 0, pumps = 0, cancelAtPump = -1, throwAtProgress = -1;

private:
    TTolmIBusComm& comm_;
    // This starts as closed, so nothing is logged as a status until ShowDialog opens the dialog.
    bool closed_ = true;
};

class DownloadTest : public ::testing::Test {
protected:
    // Only a hung test reaches these waits: the loader answers, or cannot take a logon at its
    // rate and ends the wait for it.
    DownloadTest() {
        // The values are a one-minute logon wait, a 50 ms wake-up pause, and the trace folder in
        // the temporary directory.
        comm.SetTuning({60000, 50, dir.path().string()});
        comm.SetRetryInterval(60000);
        comm.SetBaudRate(TBaudRate::tbr115200);
        // 0xA0 ^ i gives each of the 256 bytes a distinct value, so that finding the
        // identification in block data can be checked byte for byte.
        for (std::size_t i = 0; i < identification.size(); ++i)
            identification[i] = static_cast<std::uint8_t>(0xA0 ^ i);
        StartLoader();
    }
    void TearDown() override { loader->Stop(); }
    // A fresh loader at 9600, with `script` given before it starts.
    void StartLoader(const std::function<void(emu::FakeBootLoader&)>& script = {}) {
        // The old loader is stopped before a new one opens the same master side, because its
        // thread still calls this fixture's callbacks.
        if (loader) loader->Stop();
        loader = std::make_unique<emu::FakeBootLoader>(pty.master());
        loader->SetIdentification(identification);
        // A packet that the loader cannot take at its rate gets no answer, so ending the wait for
        // it lets the rate hunt go on without the one-minute wait.
        loader->SetOnPacket([this, ref = canceller.Ref(), end = ender.Ref()](const BootPacket& p) {
            if (cancelWhen && cancelWhen(p)) ref.Post(1);
            if (!p.rateOk) end.Post(1);
        });
        loader->SetOnWakeUp([this, ref = canceller.Ref()](int bursts) {
            if (bursts == cancelAtBurst) ref.Post(1);
        });
        // The script is given before Start, so it already applies to the first packet.
        if (script) script(*loader);
        loader->Start();
        ui.log.clear();
    }
    void Run(const Bytes& image, bool full) {
        ui.file = WriteFile(dir.path() / "image.hex", image);
        DownloadProgram(ui, comm, pty.slavePath(), full);
    }
    // Program blocks as the printer saw them, start and end packet left out.
    std::vector<std::uint16_t> BlockNumbers() const {
        std::vector<std::uint16_t> numbers;
        for (const BootPacket& p : loader->Packets())
            if (p.command == tb::CmdProgram) numbers.push_back(p.number);
        if (!numbers.empty()) numbers.erase(numbers.begin());
        if (loader->EndSeen()) numbers.pop_back();
        return numbers;
    }
    // Nothing goes out after the procedure ended, and the port is closed.
    void ExpectNothingMore(std::size_t packets) {
        EXPECT_TRUE(loader->WaitQuiet(300, 5000));
        EXPECT_EQ(loader->Packets().size(), packets);
        EXPECT_FALSE(comm.isActive());
    }

    TempDir dir{"update-logic"};
    PtyPair pty;
    std::unique_ptr<emu::FakeBootLoader> loader;
    TTolmIBusComm comm;
    RecordingUi ui{comm};
    std::array<std::uint8_t, 256> identification{};
    std::function<bool(const BootPacket&)> cancelWhen;
    int cancelAtBurst = -1;
    plat::Target canceller{[this](plat::Message&) { ui.Cancel(); }};
    plat::Target ender{[this](plat::Message&) { comm.EndWait(); }};
};

} // namespace

// The sum skips bytes 65534 and 65535 only when the image reaches 64 KiB. For 65535 bytes, all are
// summed; for 65600, the sum equals the sum over the first 65534 bytes.
TEST(ImageFileTest, SumLeavesOutTheLastTwoBytesOfTheFirst64KiBOnly) {
    TempDir dir("update-sum");
    const std::pair<std::size_t, std::size_t> cases[] = {
        {65536, 65534}, {65532, 65532}, {65535, 65535}, {65600, 65534}, {1000, 1000}};
    for (auto [size, summed] : cases) {
        Bytes image = MakeImage(size, static_cast<std::uint32_t>(size));
        ImageFile file;
        ASSERT_TRUE(file.Open(WriteFile(dir.path() / "sum.hex", image)));
        EXPECT_EQ(file.Size(), static_cast<std::int64_t>(size));
        EXPECT_EQ(ImageChecksum(file), SumOf(image, summed)) << size;
    }
}

// Only blocks 16 through 255 are sent. That is why the rebuilt image is compared from byte 4096,
// that is 16 × 256, and why 240 pumps follow 256 progress steps.
TEST_F(DownloadTest, NormalUpdateSendsBlocks16OnAndTheSum) {
    Bytes image = MakeImage(65536, 7, "MZ");
    Run(image, false);
    EXPECT_EQ(loader->StartNumber(), 0);
    std::vector<std::uint16_t> expected;
    for (std::uint16_t i = 16; i < 256; ++i) expected.push_back(i);
    EXPECT_EQ(BlockNumbers(), expected);
    Bytes sent = WithSum(image), rebuilt = loader->Image();
    ASSERT_EQ(rebuilt.size(), 65536u);
    EXPECT_TRUE(std::equal(sent.begin() + 4096, sent.end(), rebuilt.begin() + 4096));
    EXPECT_EQ(loader->EndSum(), SumOf(image, 65534));
    EXPECT_EQ(ui.log, (Log{"choose", "show", "status Wait 1 second...", "status Connect...",
                           "status Download Program...", "status Disconnect...", "close"}));
    // Skipped blocks count on the dialog too; only sent ones are followed by a serving.
    EXPECT_EQ(ui.margin, 256);
    EXPECT_EQ(ui.progress, 256);
    EXPECT_EQ(ui.pumps, 240);
    EXPECT_FALSE(comm.isActive());
    // The trace file appears in the tuning's folder.
    EXPECT_TRUE(fs::exists(dir.path() / "DEBUG.LOG"));
}

// The first program packet carries the identification. The first 16 blocks go as 0x0E00 + index,
// so block 3 is sent as 0x0E03, and the rest keep their index.
TEST_F(DownloadTest, FullUpdateSendsEveryBlockAndStartsWithTheIdentification) {
    Bytes image = MakeImage(65536, 8);
    Run(image, true);
    EXPECT_EQ(loader->StartNumber(), 0x0F0F);
    for (const BootPacket& p : loader->Packets())
        if (p.command == tb::CmdProgram) {
            EXPECT_EQ(p.data, identification);
            break;
        }
    std::vector<std::uint16_t> expected;
    for (std::uint16_t i = 0; i < 256; ++i)
        expected.push_back(static_cast<std::uint16_t>(i < 16 ? 0x0E00 + i : i));
    EXPECT_EQ(BlockNumbers(), expected);
    EXPECT_EQ(loader->Image(), WithSum(image));
    EXPECT_EQ(loader->EndSum(), SumOf(image, 65534));
    EXPECT_EQ(ui.pumps, 256);
    EXPECT_EQ(ui.log.back(), "close");
}

// Both runs use the same loader and port, so the second must find the rate again and must not mix
// in the first image.
TEST_F(DownloadTest, EachDownloadRebuildsItsOwnImage) {
    // The emulator's loader serves every download of a session: the second is found again by
    // the rate hunt and starts its image afresh.
    Run(MakeImage(65536, 10), true);
    Bytes second = MakeImage(65536, 11, "MZ");
    Run(second, true);
    EXPECT_EQ(loader->StartNumber(), 0x0F0F);
    EXPECT_EQ(loader->Image(), WithSum(second));
    EXPECT_EQ(loader->EndSum(), SumOf(second, 65534));
}

// 65532 bytes need 256 blocks, since 65532 / 256 is just under 256. The last block's data bytes
// 252 and 253 are still those at the same place in block 254, at offset 254 × 256 + 252 = 65276.
TEST_F(DownloadTest, ImageOfExactly65532BytesFillsItsLastBlockFromTheOneBefore) {
    Bytes image = MakeImage(65532, 9);
    Run(image, true);
    const std::uint16_t sum = SumOf(image, 65532);
    EXPECT_EQ(ui.margin, 256);
    Bytes rebuilt = loader->Image();
    ASSERT_EQ(rebuilt.size(), 65536u);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), rebuilt.begin()));
    // Data bytes 252 and 253 stay as block 254 left them; 254 and 255 carry the sum.
    EXPECT_EQ(
        Bytes(rebuilt.begin() + 65532, rebuilt.end()),
        (Bytes{image[65276], image[65277], std::uint8_t(sum & 0xFF), std::uint8_t(sum >> 8)}));
    EXPECT_EQ(loader->EndSum(), sum);
}

// 65600 bytes make 257 blocks. Block 256 carries the 64 bytes beyond 64 KiB followed by the last
// 192 bytes of block 255, sum included, filling 64 + 192 = 256 bytes.
TEST_F(DownloadTest, ImageOver64KiBSendsBlock256WithTheTailOfBlock255) {
    Bytes image = MakeImage(65600, 10);
    Run(image, false);
    EXPECT_EQ(ui.margin, 257);
    EXPECT_EQ(ui.progress, 257);
    EXPECT_EQ(BlockNumbers().back(), 256);
    Bytes rebuilt = loader->Image();
    ASSERT_EQ(rebuilt.size(), 257u * 256u);
    Bytes expected(image.begin() + 65536, image.end());
    Bytes block255 = WithSum(Bytes(image.begin(), image.begin() + 65536));
    expected.insert(expected.end(), block255.begin() + 65536 - 192, block255.end());
    EXPECT_EQ(Bytes(rebuilt.begin() + 65536, rebuilt.end()), expected);
    EXPECT_EQ(loader->EndSum(), SumOf(image, 65534));
}

// Each bad file gets a beep and a box. No trace file and nothing received show that the port was
// never opened.
TEST_F(DownloadTest, BadImagesAreRefusedBeforeThePortOpens) {
    const fs::path fifo = dir.path() / "pipe.hex";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<const char*, std::string> cases[] = {
        {"too short", WriteFile(dir.path() / "a.hex", MakeImage(100, 1))},
        {"one marker byte short", WriteFile(dir.path() / "b.hex", Bytes(65531, 'P'))},
        {"wrong marker", WriteFile(dir.path() / "c.hex", MakeImage(65536, 2, "ZM"))},
        {"marker in small letters", WriteFile(dir.path() / "d.hex", MakeImage(65536, 2, "pl"))},
        {"missing", (dir.path() / "missing.hex").string()},
        {"a folder", dir.path().string()},
        {"a pipe, which would block", fifo.string()},
        {"", ""}, // the choice cancelled
    };
    // A cancelled choice, given as an empty path, ends silently without a beep or box.
    for (const auto& [what, path] : cases) {
        ui.log.clear();
        ui.file = path;
        DownloadProgram(ui, comm, pty.slavePath(), false);
        EXPECT_EQ(ui.log,
                  (path.empty() ? Log{"choose"} : Log{"choose", "beep", "box Not a valid file!"}))
            << what;
    }
    EXPECT_TRUE(loader->Received().empty());
    EXPECT_FALSE(fs::exists(dir.path() / "DEBUG.LOG"));
}

// 16 MiB is 65536 blocks, so adding 512 bytes makes 65538, and adding 1 byte makes 65537, whose
// last index 65536 wraps to 0 in 16 bits. 3584 × 256 + 1 bytes make 3585 blocks, and index 3584 is
// 0x0E00.
TEST_F(DownloadTest, ImageWithMoreBlocksThanPacketNumbersIsRefusedBeforeAnythingIsSent) {
    // Were one sent, its first block would be refused at once: the test ends soon either way.
    StartLoader([](emu::FakeBootLoader& l) {
        // NAKing the first block of both numbering schemes makes any sent download fail at once
        // instead of running through 16 MiB.
        for (std::uint16_t first : {16, 0x0E00})
            l.Script(tb::CmdProgram, first, std::vector<BootAction>(7, BootAction::Nak));
    });
    const struct {
        std::uintmax_t size;
        bool full;
    } cases[] = {{16 * 1024 * 1024 + 512, false}, // the last block would be the end packet's
                 {16 * 1024 * 1024 + 1, false},   // block 65536 would be block 0
                 {3584 * 256 + 1, true}};         // block 3584 would be the first one
    for (const auto& c : cases) {
        ui.log.clear();
        ui.file = WriteFile(dir.path() / "large.hex", MakeImage(65536, 4));
        // The valid 64 KiB image is grown to each case's size.
        fs::resize_file(ui.file, c.size);
        DownloadProgram(ui, comm, pty.slavePath(), c.full);
        EXPECT_EQ(ui.log, (Log{"choose", "beep", "box Not a valid file!"})) << c.size;
    }
    EXPECT_TRUE(loader->Received().empty());
}

// Each stage either fails, showing its text and waiting for OK with the port still open, or is
// cancelled and ends at once without an error; either way nothing goes out afterwards.
TEST_F(DownloadTest, EachStageFailsWithItsTextOrIsCancelledQuietly) {
    // Only an answer or the cancel ends a wait.
    const std::vector<BootAction> nakAll(7, BootAction::Nak);
    struct Case {
        const char* stage;
        std::uint8_t command;
        std::uint16_t number;
        std::vector<BootAction> refusal;
    } cases[] = {
        {"Connect", tb::CmdLogon, 1, {BootAction::Nak}},
        {"Connect", tb::CmdLogon, 0x10, std::vector<BootAction>(7, BootAction::BadSum)},
        {"Connect", tb::CmdProgram, 0, nakAll},
        {"Download Program", tb::CmdProgram, 100, nakAll},
        {"Disconnect", tb::CmdProgram, 1, nakAll},
    };
    for (const Case& c : cases) {
        for (bool cancel : {false, true}) {
            SCOPED_TRACE(std::to_string(c.number) + (cancel ? " cancelled" : " refused"));
            // With cancel set, the chosen packet is dropped and the cancel posted for it is the
            // only thing that ends its wait. Without cancel, the refusal script makes that stage
            // fail.
            cancelWhen = [&](const BootPacket& p) {
                return cancel && p.command == c.command && p.number == c.number;
            };
            StartLoader([&](emu::FakeBootLoader& l) {
                l.Script(c.command, c.number, cancel ? std::vector{BootAction::Drop} : c.refusal);
            });
            Run(MakeImage(65536, 3), false);
            const std::string status = std::string("status ") + c.stage + "...";
            // A refused stage ends with its status, its error text, and OK while the port is still
            // open. A cancelled stage ends with its status and "cancel", and shows no error.
            Log tail = cancel ? Log{status, "cancel"}
                              : Log{status, "error " + std::string(c.stage) + "...Error!",
                                    "ok, port open"};
            EXPECT_EQ(Log(ui.log.end() - static_cast<long>(tail.size()), ui.log.end()), tail);
            // The port is closed in both cases, even though OK was waited for with it open.
            ExpectNothingMore(loader->Packets().size());
            EXPECT_FALSE(loader->EndSeen());
            // The last packet sent is the one the case refused or cancelled.
            EXPECT_EQ(loader->Packets().back().number, c.number);
            // Its thread calls cancelWhen, and so reads `cancel`, until it is stopped.
            loader->Stop();
        }
    }
    // Cancel in the wake-up pause, and while served after block 20.
    cancelWhen = nullptr;
    for (bool inPause : {true, false}) {
        SCOPED_TRACE(inPause ? "pause" : "served");
        // For the pause case, a one-minute wake-up pause with Cancel at the first burst means no
        // packet is sent. For the served case, the fifth pump comes after the fifth sent block, 16
        // to 20, so block 20 is the last one.
        comm.SetTuning({60000, inPause ? 60000 : 50, dir.path().string()});
        cancelAtBurst = inPause ? 1 : -1;
        ui.cancelAtPump = inPause ? -1 : 5;
        StartLoader();
        Run(MakeImage(65536, 5), false);
        EXPECT_EQ(ui.log.back(), "cancel");
        EXPECT_TRUE(inPause ? loader->Packets().empty() : BlockNumbers().back() == 20);
        ExpectNothingMore(loader->Packets().size());
        loader->Stop(); // it reads cancelAtBurst until then
    }
}

TEST_F(DownloadTest, ExceptionFromTheDialogLeavesThePortClosed) {
    // Throwing when progress reaches 31 leaves block 29 as the last one the printer got. The
    // exception leaves DownloadProgram with the port closed and the trace file written.
    ui.throwAtProgress = 31;
    EXPECT_THROW(Run(MakeImage(65536, 11), false), std::runtime_error);
    EXPECT_TRUE(fs::exists(dir.path() / "DEBUG.LOG"));
    EXPECT_EQ(BlockNumbers().back(), 29);
    ExpectNothingMore(loader->Packets().size());
}

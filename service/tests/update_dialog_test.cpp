// The progress dialog offscreen: its layout and states, and whole updates run through it
// against the fake boot loader.
#include "bootloader.h"
#include "firmwareimage.h"
#include "label3d.h"
#include "msgqueue.h"
#include "progressform.h"
#include "ptypair.h"
#include "qtapp.h"
#include "tempdir.h"
#include "tolmibus.h"

#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/resource.h>
#include <vector>

using namespace fprn;
using namespace fprn::test;
using fprn::emu::BootAction;
using fprn::emu::BootPacket;
using fprn::emu::FakeBootLoader;
using State = fprn::TProgressForm::State;
namespace tb = fprn::tolmibus;

namespace {

const QColor Red(255, 0, 0);

template <class W = QWidget> W* Child(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    if (!w) throw std::runtime_error(std::string("no ") + name);
    return w;
}

QColor StatusBackground(QWidget& form) {
    return Child<QLabel>(form, "StatusLabel")->palette().color(QPalette::Window);
}

} // namespace

TEST(ProgressFormTest, LayoutTextsAndSettings) {
    TProgressForm form;
    EXPECT_EQ(form.size(), QSize(326, 210));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(Child(form, "Bevel1")->geometry(), QRect(8, 8, 313, 153));
    EXPECT_EQ(Child(form, "CancelBtn")->geometry(), QRect(126, 172, 75, 28));
    EXPECT_TRUE(Child(form, "OKBtn")->isHidden());
    auto* caption = Child<TLabel3D>(form, "Label3D2");
    EXPECT_EQ(caption->pos(), QPoint(32, 60));
    EXPECT_EQ(caption->text(), "Current package:");
    EXPECT_EQ(Child(form, "CurLabel")->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(form.OpenDialog2()->nameFilters(), QStringList{"Binary Files (*.hex)"});
    EXPECT_EQ(form.TolmIBusComm1().CommName(), "COM2");
    EXPECT_EQ(form.TolmIBusComm1().BaudRate(), TBaudRate::tbr115200);
}

// SetMargin sets both the total label and the bar's range, and SetProgress sets both the current
// label and the bar's value, so a margin of 256 with progress 17 reads 256 and 17 on the labels.
TEST(ProgressFormTest, MarginAndProgressDriveTheLabelsAndTheBar) {
    TProgressForm form;
    auto* cur = Child<QLabel>(form, "CurLabel");
    auto* total = Child<QLabel>(form, "TotalLabel");
    auto* bar = Child<QProgressBar>(form, "ProgressBar1");
    form.SetMargin(256);
    form.SetProgress(17);
    EXPECT_EQ(total->text(), "256");
    EXPECT_EQ(cur->text(), "17");
    EXPECT_EQ(bar->maximum(), 256);
    EXPECT_EQ(bar->value(), 17);
    // No blocks: the totals read 0, the bar keeps its range and goes back to the start.
    for (int blocks : {0, -3}) {
        // Zero or a negative count reads as 0 on both labels while the bar keeps its earlier range
        // of 256. For example, -3 does not become a negative total.
        form.SetMargin(blocks);
        EXPECT_EQ(total->text(), "0");
        EXPECT_EQ(cur->text(), "0");
        EXPECT_EQ(bar->maximum(), 256);
        EXPECT_EQ(bar->value(), 0);
    }
    // Showing the dialog starts it afresh.
    form.SetMargin(10);
    form.SetProgress(9);
    form.ShowStatus(true, "x...Error!");
    form.ShowDialog();
    EXPECT_EQ(form.Margin(), 0);
    EXPECT_EQ(form.Progress(), 0);
    EXPECT_EQ(cur->text(), "0");
    EXPECT_EQ(form.DialogState(), State::Running);
}

// Each status appears on both the status label and the window title, which is what DialogRunTest
// relies on when it records titles.
TEST(ProgressFormTest, ErrorStatusTurnsRedAndPutsOkWhereCancelWasUntilOk) {
    TProgressForm form;
    form.ShowDialog();
    auto* status = Child<QLabel>(form, "StatusLabel");
    auto* ok = Child<QPushButton>(form, "OKBtn");
    auto* cancel = Child<QPushButton>(form, "CancelBtn");
    const QColor face = StatusBackground(form);
    EXPECT_NE(face, Red);
    // Running the error case first and the plain case second checks that a later running status
    // takes back the red background and swaps the buttons back.
    for (bool error : {true, false}) {
        const char* text = error ? "Connect...Error!" : "Download Program...";
        form.ShowStatus(error, text);
        EXPECT_EQ(status->text(), text);
        EXPECT_EQ(form.windowTitle(), text);
        EXPECT_EQ(StatusBackground(form), error ? Red : face);
        EXPECT_EQ(ok->isVisible(), error);
        EXPECT_EQ(cancel->isVisible(), !error);
        EXPECT_EQ(form.DialogState(), error ? State::ErrorShown : State::Running);
    }
    form.ShowStatus(true, "Disconnect...Error!");
    // OK takes Cancel's place at the geometry checked in the layout test, so the two buttons are
    // never shown together.
    EXPECT_EQ(ok->pos(), QPoint(126, 172));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.DialogState(), State::Closed);
    // Closed by OK: later statuses change nothing.
    form.ShowStatus(false, "Connect...");
    form.ShowStatus(true, "Connect...Error!");
    EXPECT_EQ(status->text(), "Disconnect...Error!");
    EXPECT_EQ(form.DialogState(), State::Closed);
}

// In an error state, Escape does nothing and closing the window closes it without aborting. While
// running, both Escape and closing abort the transport, which the test sees as the transport's
// Failed state.
TEST(ProgressFormTest, EscapeAndWindowCloseActAsTheButtonOnShow) {
    struct Case {
        bool error, escape;
        State state;
        bool aborted;
    } cases[] = {{true, true, State::ErrorShown, false},
                 {true, false, State::Closed, false},
                 {false, true, State::Closed, true},
                 {false, false, State::Closed, true}};
    // A fresh form for each case keeps one case's Closed state or aborted transport from carrying
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.error ? "error, " : "running, ") +
                     (c.escape ? "escape" : "close"));
        TProgressForm form;
        form.ShowDialog();
        form.ShowStatus(c.error, c.error ? "Connect...Error!" : "Connect...");
        if (c.escape) QTest::keyClick(&form, Qt::Key_Escape);
        if (!c.escape) form.close();
        EXPECT_EQ(form.DialogState(), c.state);
        EXPECT_EQ(form.isVisible(), c.state != State::Closed);
        EXPECT_EQ(form.TolmIBusComm1().Failed(), c.aborted);
    }
}

// The test installs its own hook before building a form, then takes the hook back by installing an
// empty one. Getting back the test's serve function, with no wait part, shows that the form's
// destructor put back the hook it found.
TEST(ProgressFormTest, TheHostsOwnPumpHookIsBackWhenTheDialogGoes) {
    int served = 0;
    plat::SetHostHook({[&] { ++served; }, {}});
    { TProgressForm form; }
    plat::HostHook back = plat::SetHostHook({});
    ASSERT_TRUE(back.serve);
    EXPECT_FALSE(back.wait);
    // Calling the returned serve function raises the count to 1, which shows it is the test's own
    // lambda and not one of the form's.
    back.serve();
    EXPECT_EQ(served, 1);
}

namespace {

// Updates through the real dialog, with the image chosen for it and short pauses; only an
// answer or a cancel ends a logon's wait.
class DialogRunTest : public ::testing::Test {
protected:
    // The owner is shown so that it has a window handle, which the transient-parent check compares
    // against.
    DialogRunTest() { owner.show(); }
    void TearDown() override { loader.Stop(); }
    // The setup callback runs for each dialog before the update starts. It keeps the form's
    // pointer for the tests, replaces the file chooser with one that returns imagePath, and
    // records every window title. The first tuning value is a 60-second logon wait, so only an
    // answer or Cancel ends it.
    int Run(const std::string& port, int wakeUpPauseMs = 50) {
        return RunProgressUpdate(&owner, port, false, [=, this](TProgressForm& f) {
            form = &f;
            f.TolmIBusComm1().SetTuning({60000, wakeUpPauseMs, dir.path().string()});
            f.SetFileChooser([this](std::string& name) {
                name = imagePath;
                return true;
            });
            QObject::connect(&f, &QWidget::windowTitleChanged, [this](const QString& t) {
                titles.push_back(t.toStdString());
                if (onTitle) onTitle(t);
            });
        });
    }

    TempDir dir{"update-dialog"};
    std::string imagePath = WriteFile(dir.path() / "image.hex", MakeImage(65536, 21, "MZ"));
    QWidget owner;
    PtyPair pty;
    FakeBootLoader loader{pty.master()};
    TProgressForm* form = nullptr;
    std::vector<std::string> titles;
    std::function<void(const QString&)> onTitle;
};

} // namespace

TEST_F(DialogRunTest, RefusedFileUnopenablePortAndEscapingErrorLeaveTheOwnerEnabled) {
    loader.Start();
    std::vector<std::string> boxes;
    // Every message box that is shown must be critical with only an OK button. Its text is
    // recorded, and it is accepted from a zero-length timer once the event loop runs again, so the
    // run can go on.
    ShowWatcher boxWatcher([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box) return;
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
        boxes.push_back(box->text().toStdString());
        QTimer::singleShot(0, box, [box] { box->accept(); });
    });
    const std::string image = imagePath, port = (dir.path() / "no-tty").string();
    // The 100-byte file is offered for the first run and then swapped back for the original image.
    // This way, the second run fails only at the port that does not exist.
    imagePath = WriteFile(dir.path() / "short.hex", Bytes(100, 'P'));
    EXPECT_EQ(Run(pty.slavePath()), 0);
    imagePath = image;
    EXPECT_EQ(Run(port), 0);
    EXPECT_EQ(boxes, (std::vector<std::string>{"Not a valid file!",
                                               "Error opening " + port +
                                                   "!\r\nplease select other ports."}));
    // Neither failure got as far as a status, and nothing reached the loader.
    EXPECT_TRUE(titles.empty());
    EXPECT_TRUE(loader.Received().empty());
    EXPECT_TRUE(owner.isEnabled());

    // When the chooser throws, RunProgressUpdate returns -1 instead of passing the exception on,
    // and the owner is still enabled afterwards.
    EXPECT_EQ(RunProgressUpdate(&owner, pty.slavePath(), false,
                                [](TProgressForm& f) {
                                    f.SetFileChooser([](std::string&) -> bool {
                                        throw std::runtime_error("no file system");
                                    });
                                }),
              -1);
    EXPECT_TRUE(owner.isEnabled());
}

// The wake-up pause idles; Cancel, pressed while the logon waits, ends the run quietly.
TEST_F(DialogRunTest, WaitsSleepInsteadOfSpinningAndCancelEndsThem) {
    // Posting to this target clicks Cancel on the test's own thread, from inside the dialog's
    // wait.
    plat::Target canceller(
        [&](plat::Message&) { Child<QPushButton>(*form, "CancelBtn")->click(); });
    // The first logon is dropped. With the 60-second wait, only the Cancel posted for that logon
    // ends the run.
    loader.Script(tb::CmdLogon, 1, {BootAction::Drop});
    loader.SetOnPacket([ref = canceller.Ref()](const BootPacket& p) {
        if (p.command == tb::CmdLogon) ref.Post(1);
    });
    loader.Start();
    // This thread runs the dialog and its waits. Every 100 ms from the wake-up status to the
    // connect status (the 1.5 s pause between the bursts) it notes how often it has given up
    // the processor to wait: a sleep does so in every slice, if only for the next tick, a spin
    // in none. Neither its CPU nor its wait for a processor tell them apart on a busy machine,
    // and the dialog's first paint, which can fill the first slices, counts for little.
    auto waits = [] {
        // ru_nvcsw counts this thread's voluntary context switches, that is, how often it gave up
        // the processor.
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nvcsw;
    };
    std::vector<long> samples;
    auto sample = [&] { samples.push_back(waits()); };
    QTimer slices;
    slices.setInterval(100);
    QObject::connect(&slices, &QTimer::timeout, sample);
    // Sampling starts on the wake-up status and stops at the next title, so the samples cover only
    // the pause.
    onTitle = [&](const QString& title) {
        if (title == QLatin1String("Wait 1 second...")) {
            sample();
            slices.start();
        } else if (slices.isActive()) {
            slices.stop();
        }
    };
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(Run(pty.slavePath(), 1500), 0);
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - begun;
    // A 1500 ms pause must make the whole run last at least 1.4 s.
    EXPECT_GE(wall.count(), 1.4);
    std::size_t slept = 0;
    // A slice counts as slept when the switch count rose during it.
    for (std::size_t i = 1; i < samples.size(); ++i) slept += samples[i] > samples[i - 1];
    RecordProperty("slices_slept",
                   std::to_string(slept) + " of " + std::to_string(samples.size() - 1));
    ASSERT_GE(samples.size(), 5u);
    // At least half of the slices must have slept. For example, 16 samples give 15 slices and need
    // at least 8 of them, since 2 × 8 ≥ 15.
    EXPECT_GE(slept * 2, samples.size() - 1)
        << slept << " of " << samples.size() - 1 << " slices of the pause slept";
    // Cancel ends the run without an error title, so the titles stop at Connect.
    EXPECT_EQ(titles, (std::vector<std::string>{"Wait 1 second...", "Connect..."}));
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(loader.WaitQuiet(300, 5000));
    // Only the dropped first logon was sent.
    EXPECT_EQ(loader.Packets().size(), 1u);
}

// The window manager keeps the dialog above the owner it disables, also while an error waits
// for OK: the dialog is transient for the owner's window at every status.
TEST_F(DialogRunTest, TheDialogStaysAboveTheOwnerItDisables) {
    // A NAK to the first logon makes the run stop at the Connect error, after three titles.
    loader.Script(tb::CmdLogon, 1, {BootAction::Nak});
    loader.Start();
    onTitle = [this](const QString& title) {
        // An ASSERT here only leaves this title callback; the EXPECTs below it are still checked
        // for every later title.
        ASSERT_TRUE(form->windowHandle());
        EXPECT_EQ(form->windowHandle()->transientParent(), owner.windowHandle())
            << title.toStdString();
        EXPECT_FALSE(owner.isEnabled());
        // When the error title appears, OK is clicked from the event loop, so that the run can end
        // and give the owner back.
        if (title.endsWith(QLatin1String("Error!")))
            QTimer::singleShot(0, form, [f = form] { Child<QPushButton>(*f, "OKBtn")->click(); });
    };
    EXPECT_EQ(Run(pty.slavePath()), 0);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Wait 1 second...", "Connect...", "Connect...Error!"}));
    EXPECT_TRUE(owner.isEnabled());
}

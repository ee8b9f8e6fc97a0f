/*
 * Drives the real main form through the FormTest fixture, with the emulated printer answering each
 * command and every box recorded instead of shown. The tests follow which library holds the port,
 * how status replies fill their pages or are refused, the command line with its key preview, the
 * dump of each reply, closing while a command runs, the progress window, the focus of a page shown
 * again, and the captions the language table gives. Pushed printer reactions answer the next
 * commands in the order pushed, and boxes.Take returns the texts recorded so far and clears them.
 */
#include "formfixture.h"
#include "languagetable.h"
#include "languagetext.h"
#include "localeinfo.h"
#include "progresswindow.h"

#include "../peltrane/testmodule.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>

#include <cmath>
#include <set>

namespace fprn::console::testing {
namespace {

using emu::Reaction;
using namespace std::chrono_literals;

// Shorthand for the caption the form reports for a control, whatever its kind.
QString Text(const QWidget* w) {
    return ControlCaption(w);
}

// A service command opens the service port; the next user command closes it before opening the
// user port, so only one library holds the port at a time.
TEST_F(FormTest, OneLibraryHoldsThePortAndAPortChangeReachesTheNewPort) {
    MakeForm();
    ASSERT_TRUE(form->RunCommand(PortKind::Service, "43", service.cmSRAMErase));
    EXPECT_TRUE(form->ServicePortOpen());
    EXPECT_FALSE(form->UserPortOpen());
    Click("bbtnChkHw");
    EXPECT_FALSE(form->ServicePortOpen()) << "closed before the user library opens";
    EXPECT_TRUE(form->UserPortOpen());
    EXPECT_EQ(form->CurrentPage(), 12);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"43", "40"}));

    emu::Printer second;
    const fprn::test::ScopedEnv com3("FPRN_COM3", second.SlavePath().c_str());
    // Index 2 is COM3: changing the port closes the user port at once, and the next command opens
    // COM3, which FPRN_COM3 points at the second emulator, so the first printer's texts stay at
    // two.
    form->PortCB->setCurrentIndex(2);
    EXPECT_FALSE(form->UserPortOpen());
    Click("bbtnChkPrn");
    EXPECT_EQ(form->PortName(), "COM3");
    ASSERT_EQ(second.Received().size(), 1u);
    EXPECT_EQ(second.Received()[0].text, "47");
    EXPECT_EQ(Texts().size(), 2u);
    EXPECT_TRUE(boxes.Take().empty());
    form->close();
}

TEST_F(FormTest, APortChangeRefusedDuringACommandShowsThePortStillHeld) {
    MakeForm();
    // Held keeps the reply back until ReleaseHeld, so the command is still running when the timer
    // fires.
    printer.PushReaction(Reaction::Default().Held());
    bool changed = false;
    // A zero timer runs once the event loop turns, which happens while Click waits for the held
    // reply; changed being true afterwards shows it ran inside the command.
    QTimer::singleShot(0, form.get(), [&] {
        form->PortCB->setCurrentIndex(3);
        changed = true;
        EXPECT_TRUE(form->UserPortOpen()) << "the library refuses to close while it runs";
        EXPECT_EQ(form->PortCB->currentText(), "COM2");
        printer.ReleaseHeld();
    });
    Click("bbtnChkHw");
    EXPECT_TRUE(changed);
    EXPECT_EQ(form->CurrentPage(), 12);
    EXPECT_EQ(form->PortCB->currentText(), "COM2");
    EXPECT_TRUE(boxes.Take().empty());
}

// The parts add up to 13 + 10 + 2 + 1 + 6 + 8 + 16 + 4 + 2 = 62 characters for a two-byte format;
// the shortened reply below cuts that to 61.
std::string Hardware(std::string format, char opMode = '1') {
    return "O0DEM00012345" + std::string("1234567890") + format + opMode +
           "010000"
           "00711793" +
           std::string(16, ' ') +
           "0010"
           "29";
}

TEST_F(FormTest, StatusRepliesFillTheirPagesAndBadOnesAreRefused) {
    MakeForm();
    Click("bbtnChkHw"); // the emulator's own reply
    EXPECT_EQ(form->CurrentPage(), 12);
    for (auto [name, text] : {std::pair{"lbIDCode", "DEM"},
                              {"lbIDNo", "00012345"},
                              {"lbTaxID", ""},
                              {"lbIDFmt", "0000"},
                              {"lbLastZNo", "0"},
                              {"lbFreeZ", "1800"},
                              {"lbBatVol", "3.1V"}})
        EXPECT_EQ(Text(Get(name)), text) << name;
    for (auto [name, on] : {std::pair{"rbOpMode1", false},
                            {"rbOpMode2", true},
                            {"rbBatteryState2", true},
                            {"rbPinState1", true},
                            {"ckbRam", true},
                            {"ckbFlash", true},
                            {"ckbFiscalMem", true},
                            {"ckbSaleReceipt", false}})
        EXPECT_EQ(Get<QAbstractButton>(name)->isChecked(), on) << name;

    // Each pushed reaction answers one later command, in push order: the first click gets the
    // first format bytes, the second the other format bytes and mode '9'.
    printer.PushReaction(Reaction::WithPayload(Hardware("\x33\x22")));
    printer.PushReaction(Reaction::WithPayload(Hardware("\x33\x40", '9')));
    Click("bbtnChkHw");
    EXPECT_EQ(Text(Get("lbTaxID")), "123-456-78-90");
    EXPECT_EQ(Text(Get("lbLastZNo")), "71");
    EXPECT_EQ(Text(Get("lbBatVol")), "2.9V");
    Click("bbtnChkHw");
    // The same ten digits are grouped differently under the second format bytes.
    EXPECT_EQ(Text(Get("lbTaxID")), "123-456-7890-");
    EXPECT_EQ(Text(Get("lbIDFmt")), "3340");
    EXPECT_FALSE(Get<QRadioButton>("rbOpMode1")->isChecked() ||
                 Get<QRadioButton>("rbOpMode2")->isChecked())
        << "another byte checks neither";

    // Too short, or the wrong head: the box, no page, nothing filled.
    form->ShowPage(1);
    // 61 characters, one short of the 62 Hardware builds, and a bare "O00" to the printer status:
    // both raise the same format box and leave page 1 and the earlier tax ID as they were.
    printer.PushReaction(Reaction::WithPayload(Hardware(std::string(2, '\0')).substr(0, 61)));
    printer.PushReaction(Reaction::WithPayload("O00"));
    Click("bbtnChkHw");
    Click("bbtnChkPrn");
    EXPECT_EQ(form->CurrentPage(), 1);
    EXPECT_EQ(Text(Get("lbTaxID")), "123-456-7890-");
    ASSERT_EQ(boxes.seen.size(), 2u);
    for (const auto& box : boxes.seen) {
        EXPECT_EQ(box.text, "Return Value's Format is Illegal!");
        EXPECT_EQ(box.caption, "Error");
        EXPECT_EQ(box.icon, QMessageBox::Critical);
    }
    boxes.Take();

    // The software status shows its date and time with the locale's separators, here "." and "-".
    editcontrols::LocaleInfo dotted = editcontrols::CLocaleInfo();
    dotted.dateSeparator = ".";
    dotted.timeSeparator = "-";
    editcontrols::ScopedLocale locale(dotted);
    std::string software = "O005032026083015000042000000012345100000"
                           "0070301"
                           "0";
    printer.PushReaction(Reaction::WithPayload(software));
    Click("bbtnChkSw");
    EXPECT_EQ(form->CurrentPage(), 13);
    EXPECT_EQ(Text(Get("lbCurDate")), "05.03.2026");
    EXPECT_EQ(Text(Get("lbCurTime")), "08-30-15");
    EXPECT_EQ(Text(Get("lbCurSailtotal")), "12345");
    EXPECT_EQ(Text(Get("lbPrintBuffer")), "7");
    EXPECT_TRUE(Get<QCheckBox>("ckbSaleReceipt_S")->isChecked());
    // Characters 22 to 33 hold 000000012345, shown as 12345; zeroed, the label shows 0, so leading
    // zeros are dropped and an all-zero total is not left empty.
    software.replace(22, 12, std::string(12, '0'));
    printer.PushReaction(Reaction::WithPayload(software));
    Click("bbtnChkSw");
    EXPECT_EQ(Text(Get("lbCurSailtotal")), "0");

    // Each printer status reply checks exactly one of the eight rbPrinterStatus radios.
    for (auto [reply, button] :
         {std::pair{"P03", "rbPrinterStatus4"}, {"P09", "rbPrinterStatus8"}}) {
        printer.PushReaction(Reaction::WithPayload(reply));
        Click("bbtnChkPrn");
        EXPECT_EQ(form->CurrentPage(), 14);
        for (int i = 1; i <= 8; ++i) {
            QString name = QStringLiteral("rbPrinterStatus%1").arg(i);
            EXPECT_EQ(form->Control<QRadioButton>(name)->isChecked(), name == button) << reply;
        }
    }
    EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(FormTest, TheCommandLineSendsTheTextAndDecodesItsReply) {
    MakeForm();
    Click("bbtnCommLine");
    // The command line is page 0; a one-character text is cleared on Return and sends nothing.
    EXPECT_EQ(form->CurrentPage(), 0);
    auto* edit = Get<QLineEdit>("Edit1");
    edit->setText("4");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "") << "too short: cleared, nothing sent";
    EXPECT_TRUE(printer.Received().empty());

    // The form sees keys before its controls and may take them.
    std::vector<int> previewed;
    // The preview sees every key first and returns true to take it: X never reaches the edit, so
    // typing 4x0 leaves 40.
    form->AddKeyPreview([&](QKeyEvent& key) {
        previewed.push_back(key.key());
        return key.key() == Qt::Key_X;
    });
    QTest::keyClicks(edit, "4x0");
    EXPECT_EQ(edit->text(), "40");
    EXPECT_EQ(previewed, (std::vector<int>{Qt::Key_4, Qt::Key_X, Qt::Key_0}));
    QTest::keyClick(edit, Qt::Key_Return);
    // The reply to the text sent fills page 12, the page bbtnChkHw shows for the same text.
    EXPECT_EQ(Texts(), std::vector<std::string>{"40"});
    EXPECT_EQ(form->CurrentPage(), 12);

    form->ShowPage(0);
    // An error reply raises the driver's text for that error, and the form stays on the command
    // line page.
    printer.PushReaction(Reaction::ErrorReply('E', 62));
    edit->setText("47");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(boxes.Take(), std::vector<QString>{"check Eprom ID code ('KVOR') error"});
    EXPECT_EQ(form->CurrentPage(), 0);
}

TEST_F(FormTest, TheDumpShowsWhatTheCommandReturnedAndErrorsTheDriversMessage) {
    MakeForm();
    printer.PushReaction(Reaction::WithPayload(std::string("P0\0\n\xE9", 5)));
    Click("bbtnChkPrn");
    QStringList lines = Dump();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Reply to command 47");
    EXPECT_EQ(lines[1], "Hex bytes | Characters");
    // The hex column is padded to 47 characters, the width of 16 bytes written as two digits and a
    // blank less the last blank; in the character column byte 00 shows as a dot, 0A stays a line
    // break and E9 shows as é.
    EXPECT_EQ(lines[2], "50 30 00 0A E9" + QString(33, ' ') + " | P0.\n\u00E9" + QString(10, ' '));
    // The list's current row follows the last line added.
    EXPECT_EQ(form->ListBox1->currentRow(), 2);

    // Without a return buffer (size -1): the two headings only.
    ASSERT_TRUE(
        form->RunCommand(PortKind::User, "", [this](TFPrnResult* r, char* b, std::int32_t* n) {
            user.cmXReport(r, 1, b, n);
        }));
    // The first three lines belong to the previous command; the empty command text leaves the
    // heading ending after "command ".
    EXPECT_EQ(Dump().mid(3), (QStringList{"Reply to command ", "Hex bytes | Characters"}));

    // A library that reports more than it was given: only the buffer is dumped.
    form->Button3Click();
    // The function is asked once without a buffer for its size, 16 here, and once with it; the
    // 1000 reported then is cut to the 16 bytes given, one row of hex.
    ASSERT_TRUE(form->RunCommand(PortKind::User, "", [](TFPrnResult* r, char* b, std::int32_t* n) {
        r->Code = 0;
        if (!b)
            *n = 16;
        else
            *n = 1000;
    }));
    EXPECT_EQ(Dump().size(), 3);

    // -8: the driver's own message, nothing sent.
    std::size_t sent = printer.Received().size();
    EXPECT_FALSE(
        form->RunCommand(PortKind::User, "", [this](TFPrnResult* r, char* b, std::int32_t* n) {
            user.cmSaleItem(r, NAN, "PCS", 1, "01", "X", 0, 0, b, n);
        }));
    auto texts = boxes.Take();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_FALSE(texts[0].isEmpty());
    EXPECT_EQ(printer.Received().size(), sent);

    // An error that escapes a handler is shown, and the form goes on.
    auto* button = new QPushButton(form->Page(2));
    form->OnClick(button, [] { throw std::runtime_error("no such number"); });
    button->click();
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "no such number");
    EXPECT_EQ(boxes.seen[0].icon, QMessageBox::Critical);
    boxes.Take();
    // A later click still works, so the failure left nothing busy.
    Click("bbtnChkPrn");
    EXPECT_EQ(form->CurrentPage(), 14);
}

TEST_F(FormTest, ClosingDuringASilentPrinterAsksOnceAndClosesAfterTheAbort) {
    MakeForm();
    form->show();
    // The first close comes once the printer has the frame, while the command waits for its
    // answer.
    emu::Printer silent([this](const emu::ReceivedFrame&) {
        // Queued, the close runs from the form's event loop while the command waits for its
        // answer, not inside the emulator's callback.
        QMetaObject::invokeMethod(
            form.get(), [this] { form->close(); }, Qt::QueuedConnection);
    });
    const fprn::test::ScopedEnv toSilent("FPRN_COM2", silent.SlavePath().c_str());
    silent.PushReaction(Reaction::Silent());
    // The first question is answered No and the second Yes; onBox queues another close after each
    // question with a Yes button, at most twice, so the second question comes from a second close
    // attempt.
    boxes.answers = {QMessageBox::No, QMessageBox::Yes};
    int question = 0;
    boxes.onBox = [&](const BoxRecorder::Box& box) {
        if (!(box.buttons & QMessageBox::Yes)) return;
        // After No the window stays and may be closed again; after Yes a close asks nothing.
        if (++question <= 2) QTimer::singleShot(0, form.get(), [&] { form->close(); });
    };
    Click("bbtnChkHw");
    // The aborted command's failure brings no box: nothing holds the window.
    EXPECT_EQ(boxes.Take(), (std::vector<QString>{"Command is executing, exit now?",
                                                  "Command is executing, exit now?"}));
    // Yes aborts the command before any resend, so the silent printer holds one frame; the window
    // then closes on its own within 30 seconds.
    EXPECT_EQ(silent.Received().size(), 1u) << "aborted before a resend";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 30000));
    EXPECT_FALSE(form->UserPortOpen());
    EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(FormTest, ClosingDuringAServiceCommandWaitsForItsEnd) {
    MakeForm();
    form->show();
    printer.PushReaction(Reaction::Default().Held());
    boxes.answers = {QMessageBox::Yes};
    // Answering the box also releases the held reply, so the service command finishes and the
    // accepted close happens only after it returns.
    boxes.onBox = [&](const BoxRecorder::Box&) { printer.ReleaseHeld(); };
    QTimer::singleShot(0, form.get(), [&] { form->close(); });
    ASSERT_TRUE(form->RunCommand(PortKind::Service, "43", service.cmSRAMErase));
    EXPECT_TRUE(form->isVisible()) << "the service library has no busy query of its own";
    EXPECT_EQ(boxes.Take(), std::vector<QString>{"Command is executing, exit now?"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->isVisible(); }, 30000));
    EXPECT_FALSE(form->ServicePortOpen());
    EXPECT_TRUE(boxes.Take().empty());
}

TEST_F(FormTest, TheProgressFormCountsAndGivesTheMainFormBackHoweverItGoes) {
    MakeForm();
    form->show();
    TProgressForm progress(form.get(), form->TolmIBusComm1());
    // The window has a fixed size and shows 123 in CurLabel before any progress is set.
    EXPECT_EQ(progress.size(), QSize(326, 210));
    EXPECT_EQ(Text(progress.findChild<QLabel*>("CurLabel")), "123");
    EXPECT_TRUE(progress.findChild<QWidget*>("OKBtn")->isHidden());
    auto* bar = progress.findChild<QProgressBar*>("ProgressBar1");

    std::function<void()> ways[] = {
        [&] { progress.findChild<QAbstractButton*>("CancelBtn")->click(); },
        [&] { QTest::keyClick(&progress, Qt::Key_Escape); }, [&] { progress.close(); },
        [&] { progress.hide(); }};
    // Each of the four ways out, Cancel, Escape, close and hide, must hide the window and enable
    // the main form again, which is disabled while the window shows.
    for (auto& leave : ways) {
        progress.show();
        EXPECT_FALSE(form->isEnabled());
        EXPECT_EQ(Text(progress.findChild<QLabel*>("TotalLabel")), "0");
        // SetMargin sets the total label and the bar's maximum, SetProgress the current label and
        // the bar's value: 3 of 5.
        progress.SetMargin(5);
        progress.SetProgress(3);
        EXPECT_EQ(Text(progress.findChild<QLabel*>("CurLabel")), "3");
        EXPECT_EQ(Text(progress.findChild<QLabel*>("TotalLabel")), "5");
        EXPECT_EQ(bar->maximum(), 5);
        EXPECT_EQ(bar->value(), 3);
        leave();
        EXPECT_TRUE(progress.isHidden());
        EXPECT_TRUE(form->isEnabled());
    }
    EXPECT_TRUE(form->TolmIBusComm1().Failed()) << "Cancel aborts the form's transport";
}

// A page shown again starts at its first control, not at the button used there last; what is
// typed there replaces what it kept. Also while Qt holds the form for inactive (no FocusIn).
TEST_F(FormTest, APageShownAgainGivesTheFocusToItsFirstControl) {
    MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QWidget other;
    // The third pass, for 7, runs while another window is active, so the form gets no FocusIn; the
    // first control must take the focus anyway.
    for (const char* amount : {"100", "50", "7"}) {
        if (amount[0] == '7') {
            other.show();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        }
        QTest::mouseClick(form->Button("bbtnReceiveAccount"), Qt::LeftButton);
        ASSERT_EQ(form->CurrentPage(), 6);
        EXPECT_EQ(form->focusWidget(), Get("ReceiveAccountEdit")) << amount;
        QTest::keyClicks(form->focusWidget(), amount);
        QTest::mouseClick(form->Button("bbtnReceiveCash"), Qt::LeftButton);
        ASSERT_EQ(form->CurrentPage(), 1);
    }
    // Each text is 35 followed by the amount in hundredths: 100 gives 3510000, 50 gives 355000, 7
    // gives 35700.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"3510000", "355000", "35700"}));
    EXPECT_TRUE(boxes.Take().empty());
}

// Every page is built and every row of the language table finds its control, which carries
// the language library's text (which differs from a few built-in captions).
TEST_F(FormTest, EveryBuiltPageHasEachControlOfItsLanguageRows) {
    MakeForm();
    const std::set<int> built = BuiltPages();
    std::vector<const LanguageRow*> expected;
    // Only rows of pages not built and not on the frame may lack their control; with every page
    // built the expected list is empty.
    for (const LanguageRow& row : LanguageRows())
        if (row.page != kFramePage && !built.count(row.page)) expected.push_back(&row);
    auto missing = MissingLanguageControls(*form);
    std::vector<std::string> names, expectedNames;
    for (auto* row : missing) names.push_back(row->name);
    for (auto* row : expected) expectedNames.push_back(row->name);
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(built.size(), static_cast<std::size_t>(kPageCount));
    EXPECT_TRUE(missing.empty()) << missing.size() << " rows without their control";
    EXPECT_EQ(form->windowTitle(), "Demo V1.13");
    for (const LanguageRow& row : LanguageRows()) {
        if (!built.count(row.page) && row.page != kFramePage) continue;
        QWidget* control = Get(row.name);
        // A colon row gets ":" after the library's text; a bare ":" would mean the library gave no
        // text.
        std::string text = lang::GetLanguageText(row.id) + (row.colon ? ":" : "");
        EXPECT_FALSE(text.empty() || text == ":") << row.name;
        EXPECT_EQ(Text(control), lang::FromCharset(text)) << row.name;
    }
}

TEST_F(FormTest, TheTestLanguageModuleMarksEveryBuiltCaptionAndTheHeading) {
    // Every widget's name with its tooltip, compared before and after the test module is loaded.
    auto hints = [this] {
        QStringList tips;
        for (QWidget* w : form->findChildren<QWidget*>()) tips << w->objectName() + w->toolTip();
        return tips;
    };
    MakeForm();
    QStringList builtIn = hints();
    // The first form, and with it the language object, go before the second form loads the test
    // module.
    form.reset();
    MakeForm(Beside(peltrane::testmodule::kFile));
    // The test module puts each text's id in brackets at its start, the title included.
    EXPECT_EQ(form->windowTitle().left(7), "[10100]");
    EXPECT_TRUE(form->windowTitle().endsWith(" V1.13"));
    const std::set<int> built = BuiltPages();
    for (const LanguageRow& row : LanguageRows()) {
        if (!built.count(row.page) && row.page != kFramePage) continue;
        QString text = Text(Get(row.name));
        // The id listed first in kOmitted has no text, and the caption becomes empty rather than
        // keeping its built-in text.
        if (row.id == peltrane::testmodule::kOmitted[0])
            EXPECT_EQ(text, "") << row.name << ": a missing text empties the caption";
        else
            EXPECT_TRUE(text.startsWith(QStringLiteral("[%1]").arg(row.id))) << row.name;
    }
    for (const char* name : {"bbtnExec", "BitBtn3", "Label2"})
        EXPECT_FALSE(Text(Get(name)).startsWith('[')) << name << ": page 0 keeps its texts";
    EXPECT_EQ(hints(), builtIn) << "hints keep their texts";

    // An error box takes both its caption and its text from the language library.
    printer.PushReaction(Reaction::ErrorReply('E', 1));
    Click("bbtnChkPrn");
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_TRUE(boxes.seen[0].caption.startsWith("[11370]"));
    EXPECT_TRUE(boxes.seen[0].text.startsWith("[12101]"));
    boxes.Take();
    Click("bbtnChkPrn");
    EXPECT_EQ(Dump().at(0), "[11363] 47%s%n") << "the stray conversions are shown, not run";
}

} // namespace
} // namespace fprn::console::testing

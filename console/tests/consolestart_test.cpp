// The program's start and end as calvetta runs them: each test runs the whole start, with its
// own application object, and ends through the window's close.
#include "consolemain.h"
#include "languagetable.h"
#include "messagebox.h"
#include "printer.h"
#include "progresswindow.h"
#include "savedtexts.h"
#include "scopedenv.h"
#include "tempdir.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fprn::console {
namespace {

// One recorded message box: its icon, its window title (the tests call it the caption) and its
// text.
struct Box {
    QMessageBox::Icon icon;
    QString caption, text;
};

// Each test gets a temporary folder, an emulated printer and FPRN_COM2 set to that printer's slave
// path, so the form's COM2 reaches the emulator; members are built in declaration order, so the
// printer exists before com2 reads its path.
class StartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No box is ever shown: each one is appended to boxes and answered Ok, so a run that
        // raises a box never blocks on it.
        SetMessageBoxSeam([this](QMessageBox& box) {
            boxes.push_back({box.icon(), box.windowTitle(), box.text()});
            return QMessageBox::Ok;
        });
    }
    // The seam captures this fixture, so it is reset before the fixture goes away.
    void TearDown() override { SetMessageBoxSeam({}); }

    // Passes a one-entry argv ending in a null pointer; the tests compare RunConsole's result, 0
    // after a normal close and 1 when a library fails to load.
    int Run(StartOptions options) {
        char name[] = "calvetta";
        char* argv[] = {name, nullptr};
        int argc = 1;
        return RunConsole(argc, argv, options);
    }

    testing::SavedTexts texts; // the started form applies its language to them
    test::TempDir dir{"console-start", true};
    emu::Printer printer;
    test::ScopedEnv com2{"FPRN_COM2", printer.SlavePath().c_str()};
    std::vector<Box> boxes;
};

TEST_F(StartTest, OpensOnTheMenuWithItsTextsAndClosesIdleWithoutAQuestion) {
    StartOptions options;
    bool shown = false;
    // Runs once the form and the progress window are shown; closing the form here is what ends the
    // run.
    options.onShown = [&](TMainForm& form, TProgressForm& progress) {
        shown = true;
        EXPECT_EQ(form.windowTitle(), "Demo V1.13");
        EXPECT_EQ(form.PortCB->currentText(), "COM2");
        EXPECT_EQ(form.PortCB->count(), 4);
        EXPECT_EQ(form.CurrentPage(), 1);
        for (const char* hidden :
             {"UpdateProgramBtn", "bbtnDumpSram", "bbtnDumpEprom", "bbtnDumpRom",
              "bbtnEnterFiscalMode", "bbtnSetId", "bbtnUserMode", "bbtnServiceLogon",
              "bbtnTestSram", "bbtnSetDate", "btnOnline", "btnOffline", "btnUpdateFullProgram",
              "bbtnCommLine", "bbtnSetDept", "bbtnDepReport", "bbtnUploadDepart"})
            EXPECT_TRUE(form.Control(QString::fromLatin1(hidden))->isHidden()) << hidden;
        EXPECT_FALSE(form.Control(QStringLiteral("bbtnChkHw"))->isHidden());
        EXPECT_TRUE(progress.isHidden());

        // The click sends one command through the user library and leaves its port open, so the
        // close below has a port to shut.
        form.Button(QStringLiteral("bbtnChkSw"))->click();
        EXPECT_EQ(form.CurrentPage(), 13);
        EXPECT_TRUE(form.UserPortOpen());
        form.close();
        EXPECT_FALSE(form.isVisible());
        EXPECT_FALSE(form.UserPortOpen());
        EXPECT_FALSE(form.ServicePortOpen());
    };
    EXPECT_EQ(Run(options), 0);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(lang::LanguageObject(), nullptr) << "freed with the form";
    // The frame of that click is waited for, up to five seconds, before its text is read.
    ASSERT_TRUE(printer.WaitForFrames(1, std::chrono::seconds(5)));
    EXPECT_EQ(printer.Received()[0].text, "41");
}

TEST_F(StartTest, WithoutTheLanguageLibraryOneBoxAndTheBuiltInTexts) {
    StartOptions options;
    options.form.languageFile = "libfprn_no_such_language.so";
    options.onShown = [&](TMainForm& form, TProgressForm&) {
        EXPECT_EQ(lang::LanguageObject(), nullptr);
        EXPECT_EQ(form.windowTitle(), "Demo");
        // Rows whose control this form lacks are skipped; every other control keeps the built-in
        // caption of its row.
        for (const LanguageRow& row : LanguageRows()) {
            QWidget* control = form.findChild<QWidget*>(QString::fromLatin1(row.name));
            if (!control) continue;
            EXPECT_EQ(ControlCaption(control), QString::fromLatin1(row.builtIn)) << row.name;
        }
        form.close();
    };
    EXPECT_EQ(Run(options), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Can not load Peltrane.dll");
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
}

TEST_F(StartTest, AMissingDriverLibraryStopsTheStartBeforeAnything) {
    StartOptions options;
    options.drivers.serviceFile = "libfprn_no_such_driver.so";
    bool shown = false;
    options.onShown = [&](TMainForm&, TProgressForm&) { shown = true; };
    ::testing::internal::CaptureStderr();
    // The missing library ends the start with 1 before the form is shown.
    EXPECT_EQ(Run(options), 1);
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(shown);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(boxes[0].text.startsWith("Cannot load libfprn_no_such_driver.so: "));
    // The same text is also written to standard error.
    EXPECT_NE(err.find(boxes[0].text.toStdString()), std::string::npos) << err;
    // No log was written to the folder and nothing reached the printer, so the failure comes
    // before either is used.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "FiscPrn.log"));
    EXPECT_TRUE(printer.Received().empty());
    EXPECT_EQ(lang::LanguageObject(), nullptr) << "no language library either";
}

TEST_F(StartTest, TheInstallationCheckReportsAMissingLibraryWithoutABox) {
    StartOptions options;
    // With bindOnly set, a library that fails to load is reported on standard error with the
    // program name as prefix, and no box is raised.
    options.bindOnly = true;
    options.drivers.userFile = "libfprn_no_such_driver.so";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Run(options), 1);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("calvetta: Cannot load libfprn_no_such_driver.so: "), std::string::npos)
        << err;
    EXPECT_TRUE(boxes.empty());
}

} // namespace
} // namespace fprn::console

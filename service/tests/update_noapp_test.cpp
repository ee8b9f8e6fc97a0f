// UpdateFPrnProgram in a host that has no Qt application of its own.
#include "bootloader.h"
#include "firmwareimage.h"
#include "meskade.h"
#include "ptypair.h"
#include "scopedenv.h"
#include "tempdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// What the application made for the call gets to see: set before the call, since nothing of
// the test runs inside it but this.
struct Choice {
    std::string pick;
    int dialogs = 0, applications = 0, errors = 0;
} gChoice;

class Chooser : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        if (auto* ok = qobject_cast<QPushButton*>(watched); ok && ok->objectName() == "OKBtn") {
            ++gChoice.errors;
            QTimer::singleShot(0, ok, [ok] { ok->click(); });
        }
        auto* files = qobject_cast<QFileDialog*>(watched);
        if (!files) return false;
        ++gChoice.dialogs;
        QTimer::singleShot(0, files, [files] {
            if (gChoice.pick.empty()) return files->reject();
            files->selectFile(QString::fromStdString(gChoice.pick));
            static_cast<QDialog*>(files)->accept();
        });
        return false;
    }
};

// Runs as each QApplication is made.
void InstallChooser() {
    ++gChoice.applications;
    QCoreApplication* app = QCoreApplication::instance();
    app->installEventFilter(new Chooser(app)); // goes with the application
}

} // namespace

// The call in a child process (a platform that cannot start would make the toolkit abort it),
// with DISPLAY and QT_QPA_PLATFORM as given: -1 when the call was refused, 0 when it returned
// anything else, -2 when the child did not end normally; and what it wrote to stderr. First in
// the file: no thread runs yet to fork beside.
static std::pair<int, std::string> CallInChild(const char* display, const char* platform) {
    int out[2];
    if (::pipe(out) != 0) return {-3, ""};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], 2);
        ::setenv("DISPLAY", display, 1);
        if (platform)
            ::setenv("QT_QPA_PLATFORM", platform, 1);
        else
            ::unsetenv("QT_QPA_PLATFORM");
        ::unsetenv("WAYLAND_DISPLAY");
        std::_Exit(UpdateFPrnProgram(0, "COM2", 0) == -1 ? 1 : 0);
    }
    ::close(out[1]);
    std::string err;
    char chunk[256];
    for (ssize_t n; (n = ::read(out[0], chunk, sizeof chunk)) > 0;)
        err.append(chunk, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return {WIFEXITED(status) ? -WEXITSTATUS(status) : -2, err};
}

TEST(NoApplicationTest, APlatformThatCannotStartIsRefusedWithoutEndingTheHost) {
    const struct {
        const char* platform;
        const char* named;
    } cases[] = {{nullptr, "DISPLAY=:199"}, {"xcb", "DISPLAY=:199"}, {"nosuch", "nosuch"}};
    for (const auto& c : cases) {
        const auto [result, err] = CallInChild(":199", c.platform);
        EXPECT_EQ(result, -1) << c.named << ": " << err;
        EXPECT_EQ(err.rfind("UpdateFPrnProgram: no display", 0), 0u) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
}

TEST(NoApplicationTest, WithoutADisplayOrWithoutWidgetsTheCallIsRefused) {
    const fprn::test::ScopedEnv noPlatform("QT_QPA_PLATFORM", nullptr), noX("DISPLAY", nullptr),
        noWayland("WAYLAND_DISPLAY", nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(UpdateFPrnProgram(0, "COM2", 0), -1);
    std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("UpdateFPrnProgram"), std::string::npos) << message;
    EXPECT_NE(message.find("display"), std::string::npos) << message;
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    static int argc = 1;
    static char name[] = "update_noapp_tests";
    static char* argv[] = {name, nullptr};
    QCoreApplication core(argc, argv);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(UpdateFPrnProgram(0, "COM2", 0), -1);
    message = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(message.find("widgets"), std::string::npos) << message;
    EXPECT_EQ(QCoreApplication::instance(), &core);
}

TEST(NoApplicationTest, AnApplicationIsMadeForEachCallOnly) {
    const fprn::test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    fprn::test::TempDir dir("update-noapp");
    const std::string imagePath =
        fprn::test::WriteFile(dir.path() / "firmware.hex", fprn::test::MakeImage(65536, 1));
    fprn::test::PtyPair pty;
    fprn::emu::FakeBootLoader loader(pty.master());
    // The first block is refused: no whole download at the real intervals.
    loader.Script(0x0F, 0x0E00, std::vector<fprn::emu::BootAction>(7, fprn::emu::BootAction::Nak));
    loader.Start();

    qAddPreRoutine(InstallChooser);
    // A cancelled choice first, then an update in an application of its own.
    EXPECT_EQ(UpdateFPrnProgram(0, pty.slavePath().c_str(), 0), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(gChoice.applications, 1);
    EXPECT_EQ(gChoice.dialogs, 1);
    EXPECT_TRUE(loader.Received().empty());

    gChoice.pick = imagePath;
    EXPECT_EQ(UpdateFPrnProgram(0, pty.slavePath().c_str(), 1), 0);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_EQ(gChoice.applications, 2);
    EXPECT_EQ(gChoice.dialogs, 2);
    EXPECT_EQ(loader.StartNumber(), 0x0F0F);
    EXPECT_EQ(gChoice.errors, 1);
    EXPECT_FALSE(loader.EndSeen());
    loader.Stop();
}

// Qt keeps its main thread after the application made for a call is gone: a later call from
// another thread is refused at once, before it makes an application there.
TEST(NoApplicationTest, AfterACallOnTheMainThreadOneFromAnotherThreadIsRefused) {
    const fprn::test::ScopedEnv platform("QT_QPA_PLATFORM", "offscreen");
    if (gChoice.applications == 0) qAddPreRoutine(InstallChooser); // not yet in this process
    gChoice.pick.clear();
    EXPECT_EQ(UpdateFPrnProgram(0, "COM2", 0), 0); // the choice cancelled
    const int applications = gChoice.applications;

    std::promise<int> returned;
    std::future<int> result = returned.get_future();
    ::testing::internal::CaptureStderr();
    std::thread worker([&] { returned.set_value(UpdateFPrnProgram(0, "COM2", 0)); });
    if (result.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        // An application made on that thread takes no input: the call would never return.
        ADD_FAILURE() << "the call from another thread did not return";
        std::fflush(stdout);
        std::_Exit(1);
    }
    worker.join();
    const std::string message = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result.get(), -1);
    EXPECT_EQ(message, "UpdateFPrnProgram: not called on Qt's main thread, the thread of this "
                       "process's first update\n");
    EXPECT_EQ(gChoice.applications, applications);
}

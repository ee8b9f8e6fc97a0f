// The firmware update export of the service driver library.
#include "include/meskade.h"
#include "progressform.h"
#include "quietthread.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

std::atomic<bool> gUpdateRunning{false};
// Qt's main thread as the calls have met it: the thread of the host's application or of the
// first one made here. Qt keeps it after that application is gone (until the thread ends), and
// an application made later on another thread would take no input. Only a running update
// reads or sets it.
QPointer<QThread> gQtMainThread;

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The platform plugin registered for `key`, loaded: one that is missing or does not load
// would make the toolkit abort.
bool PlatformPluginLoads(const QString& key) {
    QStringList folders;
    if (const QString own = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH"); !own.isEmpty())
        folders << own;
    for (const QString& path : QCoreApplication::libraryPaths())
        folders << path + QStringLiteral("/platforms");
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& file : dir.entryList(QDir::Files)) {
            QPluginLoader plugin(dir.filePath(file));
            const QJsonArray keys = plugin.metaData()
                                        .value(QStringLiteral("MetaData"))
                                        .toObject()
                                        .value(QStringLiteral("Keys"))
                                        .toArray();
            for (const QJsonValue& k : keys)
                if (k.toString().compare(key, Qt::CaseInsensitive) == 0) return plugin.load();
        }
    }
    return false;
}

bool XDisplayAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}

bool WaylandDisplayAnswers() {
    std::string path = Env("WAYLAND_DISPLAY");
    if (path.empty()) path = "wayland-0";
    if (path[0] != '/') {
        const std::string runtime = Env("XDG_RUNTIME_DIR");
        if (runtime.empty()) return false;
        path = runtime + "/" + path;
    }
    sockaddr_un address{};
    if (path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool answers =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return answers;
}

// The platform (with its options) that the toolkit can start on, tried in the order it would
// try them; empty, with `why` naming what was tried, when there is none. The toolkit aborts
// the process when its platform cannot start, so this is checked before it is asked.
std::string StartablePlatform(std::string& why) {
    std::vector<std::string> candidates;
    if (const std::string asked = Env("QT_QPA_PLATFORM"); !asked.empty()) {
        std::size_t from = 0;
        for (std::size_t end; (end = asked.find(';', from)) != std::string::npos; from = end + 1)
            candidates.push_back(asked.substr(from, end - from));
        candidates.push_back(asked.substr(from));
    } else {
        if (!Env("DISPLAY").empty()) candidates.push_back("xcb");
        if (!Env("WAYLAND_DISPLAY").empty()) candidates.push_back("wayland");
    }
    std::string tried;
    for (const std::string& candidate : candidates) {
        const std::string name = candidate.substr(0, candidate.find(':'));
        if (name.empty()) continue;
        std::string fault;
        if (!PlatformPluginLoads(QString::fromStdString(name)))
            fault = "no platform plugin " + name;
        else if (name == "xcb" && !XDisplayAnswers())
            fault = "no X display answers at DISPLAY=" + Env("DISPLAY");
        else if (name.starts_with("wayland") && !WaylandDisplayAnswers())
            fault = "no Wayland display answers at WAYLAND_DISPLAY=" + Env("WAYLAND_DISPLAY");
        else if (name != "xcb" && !name.starts_with("wayland") && name != "offscreen" &&
                 name != "minimal" && name != "vnc")
            fault = "platform " + name + " cannot be checked before it starts";
        if (fault.empty()) return candidate;
        tried += (tried.empty() ? "" : "; ") + fault;
    }
    why = "no display for the progress dialog (" +
          (tried.empty() ? std::string("DISPLAY is not set") : tried) + ")";
    return {};
}

// The handle as a widget of this application, or null: a stale or foreign handle is not used.
QWidget* OwnerWidget(std::uintptr_t handle) {
    if (handle == 0) return nullptr;
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets)
        if (reinterpret_cast<std::uintptr_t>(w) == handle) return w;
    return nullptr;
}

int Refuse(const char* why) {
    std::fprintf(stderr, "UpdateFPrnProgram: %s\n", why);
    return -1;
}

class RunningMark {
public:
    RunningMark() : entered_(!gUpdateRunning.exchange(true)) {}
    ~RunningMark() {
        if (entered_) gUpdateRunning = false;
    }
    bool Entered() const { return entered_; }

private:
    bool entered_;
};

} // namespace

extern "C" int32_t UpdateFPrnProgram(uintptr_t owner, const char* port, int32_t full) {
    RunningMark running;
    if (!running.Entered()) return Refuse("an update is already running");
    try {
        // The application keeps them: they outlive it (one update runs at a time).
        static int argc;
        static char name[] = "meskade";
        static char platformOption[] = "-platform";
        static std::string platform;
        static char* argv[4];
        std::optional<fprn::plat::QuietSignals> quiet;
        std::unique_ptr<QApplication> ownApp;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) {
            if (gQtMainThread && QThread::currentThread() != gQtMainThread)
                return Refuse("not called on Qt's main thread, the thread of this process's "
                              "first update");
            std::string why;
            platform = StartablePlatform(why);
            if (platform.empty()) return Refuse(why.c_str());
            // Started on the platform just checked, not on one the toolkit might choose.
            argc = 3;
            argv[0] = name;
            argv[1] = platformOption;
            argv[2] = platform.data();
            argv[3] = nullptr;
            // The toolkit starts threads for the application (one stays for the process's
            // life): they take the block of the host's signals with them.
            quiet.emplace();
            ownApp = std::make_unique<QApplication>(argc, argv);
            app = ownApp.get();
        } else if (!qobject_cast<QApplication*>(app)) {
            return Refuse("the host's Qt application has no widgets");
        }
        if (QThread::currentThread() != app->thread())
            return Refuse("not called on the thread of the host's Qt application");
        gQtMainThread = app->thread();
        return fprn::RunProgressUpdate(OwnerWidget(owner), port ? port : "", (full & 0xFF) != 0);
    } catch (...) {
        return -1;
    }
}

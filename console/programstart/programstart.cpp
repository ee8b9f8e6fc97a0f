/*
 * Checks the command line before the Qt application object exists, then builds that object while
 * catching the toolkit's messages. CheckCommandLine answers --help and --version, sets the
 * program's own flags and keeps only the toolkit options it knows, compacting argv in place. Its
 * result is -1 to go on, or else the exit code. OpenApplication must come after it: it installs a
 * handler that holds every message during QApplication's construction and replays them afterwards.
 * A fatal message instead ends the process with a one-line report of the platform and display that
 * were tried. gStarting is the state the handler reads, and it is set only during that
 * construction.
 */
#include "programstart.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

namespace fprn::programstart {

namespace {

// The toolkit's own options, which its application object takes with one dash or two.
constexpr std::string_view kToolkitValueOptions[] = {
    "platform",    "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "style",  "stylesheet",
    "display",     "geometry",           "title",         "icon",   "name",
    "visual"};
// Options that take no value after them.
constexpr std::string_view kToolkitFlags[] = {"reverse", "widgetcount", "nograb",
                                              "dograb",  "sync",        "testability"};
// Those it also takes as "-name=value".
constexpr std::string_view kToolkitJoinedOptions[] = {"style", "stylesheet", "qmljsdebugger"};

// Linear search with exact comparison; "Style" does not match "style".
template <std::size_t N> bool Holds(const std::string_view (&list)[N], std::string_view name) {
    return std::find(std::begin(list), std::end(list), name) != std::end(list);
}

void PrintUsage(std::FILE* out, const Program& program) {
    std::fprintf(out, "usage: %s", program.name);
    for (const Flag& flag : program.flags) std::fprintf(out, " [%s]", flag.name);
    std::fprintf(out, " [--help] [--version] [Qt options: -platform NAME, -style NAME, ...]\n");
}

// Returns 2, the exit code used for every command-line error.
int Wrong(const Program& program, const std::string& what) {
    std::fprintf(stderr, "%s: %s\n", program.name, what.c_str());
    PrintUsage(stderr, program);
    return 2;
}

// While the application object is made: the toolkit's messages, the program's name, and the
// platform and display its command line asked for.
struct Held {
    QtMsgType type;
    QByteArray category;
    QString text;
};
struct Starting {
    const char* program = nullptr;
    std::string platform, display;
    std::vector<Held> held;
};
// Points at OpenApplication's local Starting only while QApplication is being constructed;
// HoldOrEnd dereferences it unchecked.
Starting* gStarting = nullptr;

// What the toolkit tried to open: the command line's platform and display before the
// environment's, the displays only for a platform that uses them.
std::string TriedNamed(const Starting& starting) {
    // Example: no -platform, QT_QPA_PLATFORM unset, DISPLAY=:0 and WAYLAND_DISPLAY unset gives
    // "DISPLAY=:0". With -platform wayland and WAYLAND_DISPLAY=w0 it gives "WAYLAND_DISPLAY=w0,
    // -platform wayland".
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* platformEnv = std::getenv("QT_QPA_PLATFORM");
    std::string platform = starting.platform, platformText = "-platform " + starting.platform;
    if (platform.empty() && platformEnv && *platformEnv) {
        platform = platformEnv;
        platformText = std::string("QT_QPA_PLATFORM=") + platformEnv;
    }
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += (text.empty() ? "" : ", ") + part;
    };
    // A substring test, so any platform text containing "xcb" counts as X11.
    if (platform.empty() || platform.find("xcb") != std::string::npos) {
        if (!starting.display.empty())
            add("-display " + starting.display);
        else
            add(display && *display ? std::string("DISPLAY=") + display : "DISPLAY is not set");
    }
    if ((platform.empty() || platform.find("wayland") != std::string::npos) && wayland && *wayland)
        add(std::string("WAYLAND_DISPLAY=") + wayland);
    if (!platform.empty()) add(platformText);
    return text;
}

// Runs as the message handler during construction. Non-fatal messages are stored with their type,
// category and text; a null category is stored as empty.
void HoldOrEnd(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        // The toolkit would abort: its platform, and so the display, could not be opened.
        std::fprintf(stderr, "%s: no display could be opened (%s)\n", gStarting->program,
                     TriedNamed(*gStarting).c_str());
        std::fflush(stderr);
        // _Exit skips destructors and stdio flushing, which is why stderr is flushed just before.
        std::_Exit(1);
    }
    gStarting->held.push_back({type, context.category ? context.category : "", text});
}

} // namespace

// Example: with --verbose as an own flag, {prog, -style, fusion, --verbose} becomes {prog, -style,
// fusion} with argc 3 and the flag set. Help or version returns 0, and any bad argument returns 2.
int CheckCommandLine(int& argc, char** argv, const Program& program) {
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") {
            PrintUsage(stdout, program);
            std::printf("%s\n", program.summary);
            for (const Flag& flag : program.flags)
                std::printf("  %-12s %s\n", flag.name, flag.help);
            std::printf("  --help       this text\n  --version    the program's version\n");
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s %s\n", program.name, program.version);
            return 0;
        }
        auto own = std::find_if(program.flags.begin(), program.flags.end(),
                                [arg](const Flag& flag) { return arg == flag.name; });
        if (own != program.flags.end()) {
            *own->given = true;
            continue;
        }
        // A lone "-" and any text not starting with a dash are rejected.
        if (arg.size() < 2 || arg[0] != '-')
            return Wrong(program, "unexpected argument " + std::string(arg));
        // One dash or two are treated alike.
        std::string_view name = arg.substr(arg.starts_with("--") ? 2 : 1);
        const std::size_t equals = name.find('=');
        const bool known = Holds(kToolkitFlags, name) || Holds(kToolkitValueOptions, name) ||
                           (equals != std::string_view::npos &&
                            Holds(kToolkitJoinedOptions, name.substr(0, equals)));
        if (!known) return Wrong(program, "unknown option " + std::string(arg));
        argv[kept++] = argv[i];
        // "-style=x" has a name containing '=', which matches no value option, so the next
        // argument is not taken as its value.
        if (!Holds(kToolkitValueOptions, name)) continue;
        // A value option as the last argument is an error, not silently dropped.
        if (i + 1 >= argc) return Wrong(program, std::string(arg) + " needs a value");
        argv[kept++] = argv[++i];
    }
    // kept never exceeds argc, so this stays inside argv's argc + 1 entries.
    argv[kept] = nullptr;
    argc = kept;
    return -1;
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, const char* program) {
    Starting starting;
    starting.program = program;
    // Only the separate form "-platform NAME" is noted here; argv is scanned before QApplication
    // can take these options out.
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "-platform" || arg == "--platform") starting.platform = argv[i + 1];
        if (arg == "-display" || arg == "--display") starting.display = argv[i + 1];
    }
    gStarting = &starting;
    // The previous handler is restored straight after construction, so held messages are replayed
    // through it.
    const QtMessageHandler previous = qInstallMessageHandler(HoldOrEnd);
    auto app = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    gStarting = nullptr;
    for (const Held& message : starting.held) {
        // The replayed context keeps only the category; file, line and function are gone.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        qt_message_output(message.type, context, message.text);
    }
    return app;
}

} // namespace fprn::programstart

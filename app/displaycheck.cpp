#include "app/displaycheck.h"

#include <QByteArray>

#include <chrono>
#include <cstring>
#include <thread>
#include <xcb/xcb.h>

namespace app {

namespace {

// The value of Qt's own option `-name VALUE` (or `--name`), if given.
QByteArray qtOption(int argc, char** argv, const char* name) {
    for (int i = 1; i + 1 < argc; ++i) {
        const char* arg = argv[i];
        if (arg[0] == '-' && arg[1] == '-') {
            ++arg;
        }
        if (arg[0] == '-' && std::strcmp(arg + 1, name) == 0) {
            return argv[i + 1];
        }
    }
    return {};
}

// What the user of the installed program can do; the source tree's ./run falls back to Xvfb
// before it starts fp0panel, so it never sees this.
const char kAdvice[] = "fp0panel: start it from a desktop session, or on a virtual X display "
                       "with 'xvfb-run -a fp0panel' (Debian package xvfb).";

constexpr int kConnectAttempts = 10;
constexpr std::chrono::milliseconds kConnectRetry{100};

} // namespace

QString displayProblem(int argc, char** argv) {
    QByteArray platform = qtOption(argc, argv, "platform");
    if (platform.isEmpty()) {
        platform = qgetenv("QT_QPA_PLATFORM");
    }
    const bool chosen = !platform.isEmpty();
    if (chosen && !platform.startsWith("xcb")) {
        return {}; // offscreen, vnc, wayland, ...: not ours to judge
    }
    // Unless told otherwise, Qt may take a Wayland compositor before the X server.
    if (!chosen && (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                    qgetenv("XDG_SESSION_TYPE") == "wayland")) {
        return {};
    }
    QByteArray display = qtOption(argc, argv, "display");
    if (display.isEmpty()) {
        display = qgetenv("DISPLAY");
    }
    if (display.isEmpty()) {
        return QStringLiteral("fp0panel: cannot show the window: no display (DISPLAY and "
                              "WAYLAND_DISPLAY are not set).\n") +
               QLatin1String(kAdvice);
    }
    // An X server resets when its last client leaves, and turns away a client that connects
    // during the reset. A bare server (Xvfb, a kiosk without a window manager) does so whenever
    // the previous program on it has just closed, so a refusal is tried again for a second
    // before it counts as no server.
    for (int attempt = 0;; ++attempt) {
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        if (xcb_connection_has_error(connection) == 0) {
            // Left open to the end: closed here, this check could be that last client, and
            // Qt's own connection a moment later would meet the reset.
            return {};
        }
        xcb_disconnect(connection);
        if (attempt == kConnectAttempts - 1) {
            break;
        }
        std::this_thread::sleep_for(kConnectRetry);
    }
    return QStringLiteral("fp0panel: cannot show the window: no X server answers on display "
                          "\"%1\".\n")
               .arg(QString::fromLocal8Bit(display)) +
           QLatin1String(kAdvice);
}

} // namespace app

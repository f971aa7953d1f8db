// Where the program's windows go, with or without a display.
#include "platform/vcl/WindowSystem.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QStringList>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Vcl {

namespace {

bool gWindowless = false;

void closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// The child that proved the X server answers keeps its connection until Qt has its own:
// a server whose last client leaves resets itself (Xvfb does), and Qt's connection made
// during that reset is refused and ends the program.
struct HeldProbe {
    pid_t child = -1;
    int hold = -1; // closing it lets the child go
};
HeldProbe gHeldProbe;

void releaseProbe(HeldProbe& probe)
{
    closeDescriptor(probe.hold);
    probe.hold = -1;
    if (probe.child > 0) {
        while (::waitpid(probe.child, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    probe.child = -1;
}

// Whether the X server of display lets us in, decided within DisplayAnswerMs. xcb_connect
// itself has no timeout, so a child process connects (with the same authority as Qt will)
// and reports; one that has not reported in time is killed. One that got in stays
// connected until ReleaseDisplayProbe().
bool xDisplayAnswers(const QByteArray& display)
{
    if (display.isEmpty())
        return false;
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return false;
    int hold[2];
    if (::pipe2(hold, O_CLOEXEC) != 0) {
        closeDescriptor(channel[0]);
        closeDescriptor(channel[1]);
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {channel[0], channel[1], hold[0], hold[1]})
            closeDescriptor(fd);
        return false;
    }
    if (child == 0) {
        ::close(channel[0]);
        ::close(hold[1]);
        xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
        const char answer = xcb_connection_has_error(connection) ? 0 : 1;
        [[maybe_unused]] const ssize_t written = ::write(channel[1], &answer, 1);
        char ignored;
        while (answer == 1 && (::read(hold[0], &ignored, 1) > 0 || errno == EINTR)) {
        }
        ::_exit(0); // nothing of the parent's (buffers, exit handlers) runs here
    }
    ::close(channel[1]);
    ::close(hold[0]);

    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(DisplayAnswerMs);
    char answer = 0;
    bool answered = false;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd readable{channel[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::max<decltype(left)>(left, 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready > 0)
            answered = ::read(channel[0], &answer, 1) == 1;
        break;
    }
    ::close(channel[0]);
    if (!answered)
        ::kill(child, SIGKILL);
    HeldProbe probe{child, hold[1]};
    if (answered && answer == 1) {
        releaseProbe(gHeldProbe);
        gHeldProbe = probe;
        return true;
    }
    releaseProbe(probe);
    return false;
}

// Whether a directory Qt loads plugins from holds its Wayland platform plugin.
bool waylandPluginInstalled()
{
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    QStringList pluginRoots = qEnvironmentVariable("QT_PLUGIN_PATH").split(u':', Qt::SkipEmptyParts);
    pluginRoots << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& root : pluginRoots)
        folders << root + QStringLiteral("/platforms");
    for (const QString& folder : folders)
        if (!QDir(folder).entryList({QStringLiteral("libqwayland*.so")}, QDir::Files).isEmpty())
            return true;
    return false;
}

// Whether a Wayland compositor listens on WAYLAND_DISPLAY (a name in XDG_RUNTIME_DIR, or
// a path). The connection is not blocking: a compositor that has stopped accepting fails it.
bool waylandDisplayAnswers()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    QByteArray path = name;
    if (!name.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected && waylandPluginInstalled();
}

// The platforms Qt would try, in its order: the user's QT_QPA_PLATFORM ("a;b", each entry
// "name:options"), else Wayland first in a Wayland session, then X.
QList<QByteArray> platformsQtWouldTry()
{
    QList<QByteArray> platforms;
    for (const QByteArray& entry : qgetenv("QT_QPA_PLATFORM").split(';'))
        if (!entry.trimmed().isEmpty())
            platforms << entry.trimmed();
    if (!platforms.isEmpty())
        return platforms;
    if (!qgetenv("WAYLAND_DISPLAY").isEmpty() || qgetenv("XDG_SESSION_TYPE") == "wayland")
        platforms << "wayland";
    platforms << "xcb";
    return platforms;
}

bool platformOpens(const QByteArray& entry)
{
    const QByteArray name = entry.split(':').constFirst().toLower();
    if (name == "xcb")
        return xDisplayAnswers(qgetenv("DISPLAY"));
    if (name.startsWith("wayland"))
        return waylandDisplayAnswers();
    return true; // offscreen, eglfs, vnc ...: the user's own choice
}

} // namespace

QList<QByteArray> PlatformArguments()
{
    const QList<QByteArray> platforms = platformsQtWouldTry();
    for (qsizetype i = 0; i < platforms.size(); ++i)
        if (platformOpens(platforms[i]))
            return i == 0 ? QList<QByteArray>() : QList<QByteArray>{"-platform", platforms[i]};
    return {"-platform", "offscreen"};
}

TQtCommandLine::TQtCommandLine(const char* programName)
{
    fArguments << QByteArray(programName ? programName : "") << PlatformArguments();
    for (QByteArray& argument : fArguments)
        fPointers.push_back(argument.data());
    fCount = int(fPointers.size());
    fPointers.push_back(nullptr);
}

bool PlatformShowsWindows()
{
    const QString platform = QGuiApplication::platformName();
    return platform != QStringLiteral("offscreen") && platform != QStringLiteral("minimal");
}

void ReleaseDisplayProbe()
{
    releaseProbe(gHeldProbe);
}

bool Windowless() { return gWindowless; }

void SetWindowless(bool value) { gWindowless = value; }

} // namespace Vcl

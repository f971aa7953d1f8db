// Where the windows go: the platform Qt is given when the display it would open does not
// answer, and what a windowless run shows (nothing) and waits for (nothing).
#include "platform/vcl/Application.h"
#include "platform/vcl/Dialogs.h"
#include "platform/vcl/WindowSystem.h"
#include "support/ArchiveTestKit.h"
#include "support/DialogAnswerer.h"
#include "utiAguardeGeral.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <poll.h>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using testkit::ScopedEnv;

// A listening socket nobody accepts from: the kernel completes the connection, no answer
// ever comes, as from a hung server.
class SilentListener {
public:
    // On 127.0.0.1, port chosen by the system: X display "127.0.0.1:<port - 6000>".
    SilentListener()
    {
        fFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(fFd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fFd, 8) != 0
            || ::getsockname(fFd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen on 127.0.0.1";
        fPort = ntohs(address.sin_port);
    }
    // On a Unix socket path, as a Wayland compositor listens.
    explicit SilentListener(const QByteArray& path)
    {
        fFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::copy(path.begin(), path.end(), address.sun_path);
        if (::bind(fFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fFd, 8) != 0)
            ADD_FAILURE() << "cannot listen on " << path.constData();
    }
    ~SilentListener() { ::close(fFd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    QByteArray xDisplay() const { return "127.0.0.1:" + QByteArray::number(fPort - 6000); }
    int fd() const { return fFd; }

private:
    int fFd = -1;
    int fPort = 0;
};

// An X display on 127.0.0.1 where nothing listens: the connection is refused.
QByteArray refusedXDisplay()
{
    QByteArray display;
    {
        SilentListener listener; // the port is free again once it is closed
        display = listener.xDisplay();
    }
    return display;
}

using Env = std::vector<std::pair<const char*, std::optional<QByteArray>>>;

// The variables PlatformArguments reads, all unset but those given.
class Environment {
public:
    explicit Environment(const Env& values)
    {
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE",
                                 "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_PLUGIN_PATH"}) {
            std::optional<QByteArray> value;
            for (const auto& [given, givenValue] : values)
                if (qstrcmp(given, name) == 0)
                    value = givenValue;
            fVariables.push_back(std::make_unique<ScopedEnv>(name, value));
        }
    }

private:
    std::vector<std::unique_ptr<ScopedEnv>> fVariables;
};

const QList<QByteArray> kQtsOwnChoice;
const QList<QByteArray> kOffscreen{"-platform", "offscreen"};

TEST(PlatformArguments, OffscreenWhereNoDisplayAnswersAndNothingWhereQtsOwnChoiceDoes)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray runtimeDir = QFile::encodeName(runtime.path());
    const SilentListener hungXServer;
    const SilentListener compositor(runtimeDir + "/wayland-7");
    const QByteArray refused = refusedXDisplay();
    // Qt's Wayland plugin may be missing here: a plugin folder that has one, by name.
    ASSERT_TRUE(QDir(runtime.path()).mkpath(QStringLiteral("plugins/platforms")));
    QFile plugin(runtime.path() + QStringLiteral("/plugins/platforms/libqwayland-generic.so"));
    ASSERT_TRUE(plugin.open(QIODevice::WriteOnly));
    plugin.close();
    const QByteArray pluginRoot = runtimeDir + "/plugins";
    const QByteArray withPlugin = pluginRoot + "/platforms";

    struct Case {
        const char* what;
        Env env;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"no display at all (a timer, cron)", {}, kOffscreen},
        {"nothing listens on DISPLAY", {{"DISPLAY", refused}}, kOffscreen},
        {"the X server accepts and never answers", {{"DISPLAY", hungXServer.xDisplay()}}, kOffscreen},
        {"DISPLAY is no display name", {{"DISPLAY", "not a display"}}, kOffscreen},
        {"nothing listens on WAYLAND_DISPLAY",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", runtimeDir}, {"QT_QPA_PLATFORM_PLUGIN_PATH", withPlugin}},
         kOffscreen},
        {"WAYLAND_DISPLAY without XDG_RUNTIME_DIR", {{"WAYLAND_DISPLAY", "wayland-7"}}, kOffscreen},
        {"a Wayland session with nothing listening", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", refused}}, kOffscreen},
        {"a compositor listens and Qt has its plugin",
         {{"WAYLAND_DISPLAY", "wayland-7"}, {"XDG_RUNTIME_DIR", runtimeDir}, {"QT_QPA_PLATFORM_PLUGIN_PATH", withPlugin}},
         kQtsOwnChoice},
        {"a compositor listens at a full path",
         {{"WAYLAND_DISPLAY", runtimeDir + "/wayland-7"}, {"QT_PLUGIN_PATH", pluginRoot}},
         kQtsOwnChoice},
        {"the user's list: the first that answers", {{"QT_QPA_PLATFORM", "xcb;minimal"}}, {"-platform", "minimal"}},
        {"the user's list keeps a platform's options",
         {{"QT_QPA_PLATFORM", "wayland;offscreen:fontengine=freetype"}},
         {"-platform", "offscreen:fontengine=freetype"}},
        {"the user's own platform", {{"QT_QPA_PLATFORM", "offscreen"}}, kQtsOwnChoice},
        {"the user's own platform that is not probed", {{"QT_QPA_PLATFORM", "eglfs"}}, kQtsOwnChoice},
        {"the user's X that does not answer", {{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", hungXServer.xDisplay()}},
         kOffscreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Environment environment(c.env);
        EXPECT_EQ(Vcl::PlatformArguments(), c.expected);
    }
}

// Accepts one X client on a listener and lets it in: the setup reply of a server with
// no screens, all that xcb_connect reads. The client's connection, once accepted.
int letOneXClientIn(int listener)
{
    pollfd pending{listener, POLLIN, 0};
    if (::poll(&pending, 1, 5000) != 1)
        return -1;
    const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0)
        return -1;
    char request[256]; // byte order, version, authorization: whatever it is, it is let in
    pollfd readable{client, POLLIN, 0};
    if (::poll(&readable, 1, 5000) != 1 || ::read(client, request, sizeof request) <= 0)
        return client;
    unsigned char reply[8 + 32] = {1, 0, 11, 0, 0, 0, 8, 0}; // success, X11.0, 8 words follow
    const bool littleEndian = request[0] == 'l';
    if (!littleEndian)
        std::swap(reply[2], reply[3]), std::swap(reply[6], reply[7]);
    reply[8 + 8 + (littleEndian ? 2 : 1)] = 0x1f; // resource-id mask 0x001f0000 (either order: not 0)
    reply[8 + 18 + (littleEndian ? 1 : 0)] = 0xff; // maximum request length
    (void)!::write(client, reply, sizeof reply);
    return client;
}

// Whether the peer of fd closes the connection within ms milliseconds.
bool closedWithin(int fd, int ms)
{
    pollfd readable{fd, POLLIN, 0};
    char byte;
    return ::poll(&readable, 1, ms) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

// The connection by which the probe found the X server answering is held until Qt has
// its own (a server that resets when its last client goes would not take Qt's), and no
// longer.
TEST(PlatformArguments, TheProbesConnectionIsHeldUntilReleased)
{
    const SilentListener xServer;
    std::future<int> accepted = std::async(std::launch::async, [&] { return letOneXClientIn(xServer.fd()); });
    {
        const Environment environment({{"DISPLAY", xServer.xDisplay()}});
        EXPECT_EQ(Vcl::PlatformArguments(), kQtsOwnChoice);
    }
    const int client = accepted.get();
    ASSERT_GE(client, 0) << "the probe never connected";
    EXPECT_FALSE(closedWithin(client, 1000)) << "the probe let its connection go before Qt had its own";
    Vcl::ReleaseDisplayProbe();
    EXPECT_TRUE(closedWithin(client, 0)) << "the probe still holds its connection once released";
    ::close(client);
}

TEST(QtCommandLine, IsTheProgramsNameAndThePlatformOnly)
{
    const Environment environment({});
    Vcl::TQtCommandLine commandLine("/usr/bin/backup-automatico");
    ASSERT_EQ(commandLine.argc(), 3);
    EXPECT_STREQ(commandLine.argv()[0], "/usr/bin/backup-automatico");
    EXPECT_STREQ(commandLine.argv()[1], "-platform");
    EXPECT_STREQ(commandLine.argv()[2], "offscreen");
    EXPECT_EQ(commandLine.argv()[3], nullptr);
}

// ---- a windowless run ----

class WindowlessRun : public ::testing::Test {
protected:
    void SetUp() override { Vcl::SetWindowless(true); }
    void TearDown() override
    {
        ShowWaitWindow(QString());
        Vcl::SetWindowless(false);
    }
    TApplication application;
};

TEST_F(WindowlessRun, ShowsNoWindowAndItsDialogsAreAnsweredAtOnceLeavingTheirLines)
{
    testkit::DialogAnswerer answerer; // would answer, and record, any box that opened
    testkit::StderrCapture captured;

    ShowWaitWindow(QStringLiteral("Realizando Backup"), true);
    ASSERT_NE(WaitWindow(), nullptr) << "the window exists as in any run";
    EXPECT_FALSE(WaitWindow()->isVisible());
    ShowInformation(QStringLiteral("Fim da Compressão"));
    application.ShowException(Exception(QStringLiteral("Cannot create file \"C:\\x\\b.7z\". No such file or directory")));
    ShowWaitWindow(QString());
    EXPECT_EQ(WaitWindow(), nullptr);

    EXPECT_TRUE(answerer.seen.empty()) << "a box opened: " << answerer.seen.front().text.toStdString();
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }));
    EXPECT_EQ(testkit::traceLines(captured.text()),
              (QStringList{QStringLiteral("information: Fim da Compressão"),
                           QStringLiteral("error: Cannot create file \"C:\\x\\b.7z\". No such file or directory.")}));
}

} // namespace

// The wait window: its stored layout, ShowWaitWindow's states, the timer's stepping,
// the cancel request and the texts it builds.
#include "utiAguardeGeral.h"
#include "platform/vcl/Application.h"
#include "support/ProgramResources.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFontInfo>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <memory>

namespace {

// This test program carries this version record (tests/CMakeLists.txt).
constexpr char kOwnVersion[] = "1.2.3.4";

// Runs an event loop for a while, as a running program would.
void pumpFor(int milliseconds)
{
    // Quits a local loop after the given milliseconds on a precise timer, so timers and paint
    // events run in the meantime.
    QEventLoop loop;
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// A clock started when the monotonic clock, the one Qt's timers run on, stands between
// from and to milliseconds into a second.
QElapsedTimer clockStartedAtPhase(int from, int to)
{
    // Tries up to five times. Each miss sleeps until a quarter into the window: for 160 to 230 and
    // a phase of 500, (160 + 17 − 500 + 1000) % 1000 = 677 ms, landing at about 177.
    QElapsedTimer clock;
    for (int attempt = 0; attempt < 5; ++attempt) {
        clock.start();
        const int phase = int(clock.msecsSinceReference() % 1000);
        if (phase >= from && phase < to)
            return clock;
        QThread::msleep(uint((from + (to - from) / 4 - phase + 1000) % 1000));
    }
    // After five misses the failure is recorded, but the last clock is still given, so the
    // caller's timing checks run anyway.
    ADD_FAILURE() << "the clock never stood at " << from << " to " << to << " ms into a second";
    return clock;
}

class WaitWindow : public ::testing::Test {
protected:
    void SetUp() override { application->Initialize(); }
    // Closes any wait window through the empty-text call before the application object goes, so no
    // test hands a window on to the next.
    void TearDown() override
    {
        ShowWaitWindow(QString());
        application.reset();
    }

    // Opens or updates the window through ShowWaitWindow and gives the global window it reports;
    // by default stepping is on and the cancel button hidden.
    TfrmAguarde* open(const QString& text = QStringLiteral("Realizando Backup"), bool animate = true,
                      bool cancelVisible = false)
    {
        ShowWaitWindow(text, animate, cancelVisible);
        TfrmAguarde* window = ::WaitWindow();
        EXPECT_NE(window, nullptr);
        return window;
    }

    // A fresh application object for each test; ApplicationObjectOwnsTheWindow resets it early.
    std::unique_ptr<TApplication> application = std::make_unique<TApplication>();
};

// Geometry relative to the parent, which for the controls is the background panel.
QRect bounds(const QWidget* w) { return w->geometry(); }

} // namespace

TEST_F(WaitWindow, IsBuiltFromItsStoredLayout)
{
    TfrmAguarde* w = open();

    EXPECT_EQ(w->windowTitle(), "Aguarde");
    EXPECT_EQ(w->size(), QSize(554, 260));
    EXPECT_TRUE(w->isVisible());

    const Qt::WindowFlags flags = w->windowFlags();
    // A tool window with its title bar but no caption buttons, and free to be resized.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    for (Qt::WindowType button : {Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint,
                                  Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint})
        EXPECT_FALSE(flags.testFlag(button)) << "caption button " << button;
    EXPECT_NE(w->minimumSize(), w->maximumSize()) << "the window is resizable";

    // Every control on the background panel, at its place.
    for (QWidget* control : std::initializer_list<QWidget*>{w->lblAguarde, w->lblVersao, w->progres, w->btnCancelar})
        EXPECT_EQ(control->parentWidget(), w->cxTabControl1) << control->objectName().toStdString();
    EXPECT_EQ(bounds(w->cxTabControl1), QRect(0, 0, 554, 260));
    EXPECT_EQ(w->cxTabControl1->Align(), alClient);
    EXPECT_FALSE(w->cxTabControl1->LookAndFeel()->NativeStyle());
    EXPECT_EQ(bounds(w->lblAguarde), QRect(16, 16, 521, 137));
    EXPECT_EQ(w->progres->pos(), QPoint(16, 178));
    EXPECT_EQ(w->progres->width(), 521);
    EXPECT_EQ(w->lblVersao->pos(), QPoint(424, 210));
    EXPECT_EQ(bounds(w->btnCancelar), QRect(224, 209, 90, 44));

    // lblAguarde: centred both ways, wrapped, transparent.
    EXPECT_EQ(w->lblAguarde->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(w->lblAguarde->wordWrap());
    EXPECT_TRUE(w->lblAguarde->Transparent());
    EXPECT_FALSE(w->lblAguarde->AutoSize());

    // progres: its own text, 0 to 100 from 0.
    EXPECT_EQ(w->progres->Properties()->ShowTextStyle(), cxtsText);
    EXPECT_TRUE(w->progres->isTextVisible());
    EXPECT_EQ(w->progres->Properties()->Min(), 0);
    EXPECT_EQ(w->progres->Properties()->Max(), 100);
    EXPECT_EQ(w->progres->Position(), 0);

    // lblVersao: sized to its text, transparent.
    EXPECT_TRUE(w->lblVersao->AutoSize());
    EXPECT_TRUE(w->lblVersao->Transparent());
    EXPECT_EQ(w->lblVersao->size(), w->lblVersao->sizeHint());

    // btnCancelar: the cancel kind, double-buffered.
    EXPECT_EQ(w->btnCancelar->KindPersonalizado(), eCancelar);
    EXPECT_EQ(w->btnCancelar->Caption(), "Ca&ncelar");
    EXPECT_FALSE(w->btnCancelar->Glyph().isNull());
    EXPECT_TRUE(w->btnCancelar->DoubleBuffered());

    // The default open has stepping on, so the 3000 ms precise timer is both enabled and running.
    EXPECT_EQ(w->tmr1->Interval(), 3000);
    EXPECT_EQ(w->tmr1->TimerType(), Qt::PreciseTimer);
    EXPECT_TRUE(w->tmr1->Enabled());
    EXPECT_TRUE(w->tmr1->Running());
}

TEST_F(WaitWindow, EveryTextIsTahomaInTheWindowTextColour)
{
    // A window-text colour of the user's that no style has, so that a colour fixed in
    // the layout, black among them, shows.
    struct PaletteKept {
        // Restores the application palette on leaving the test, even after a failed check.
        QPalette saved = QApplication::palette();
        ~PaletteKept() { QApplication::setPalette(saved); }
    } kept;
    const QColor windowText(0x12, 0x34, 0x56);
    QPalette palette = kept.saved;
    palette.setColor(QPalette::WindowText, windowText);
    QApplication::setPalette(palette);

    TfrmAguarde* w = open();
    const struct {
        QWidget* widget;
        int height; // the window's font, or the control's own
    } texts[] = {{w, 11}, {w->lblAguarde, 33}, {w->lblVersao, 11}, {w->progres, 13}, {w->btnCancelar, 11}};
    // Each widget must take its family and pixel size from the layout and all three text colour
    // roles from the palette; a colour fixed in the layout would differ from 0x123456.
    for (const auto& text : texts) {
        SCOPED_TRACE(text.widget->objectName().toStdString());
        EXPECT_EQ(text.widget->font().family(), "Tahoma");
        EXPECT_EQ(text.widget->font().pixelSize(), text.height);
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            EXPECT_EQ(text.widget->palette().color(role), windowText) << "colour role " << role;
    }
    // The resolved family is checked only where the font file is installed; elsewhere only the
    // requested family is.
    if (QFile::exists("/usr/share/wine/fonts/tahoma.ttf")) {
        EXPECT_EQ(QFontInfo(w->lblAguarde->font()).family(), "Tahoma");
    }
}

TEST_F(WaitWindow, StoredLayoutWritesBackAsItStands)
{
    QFile resource(":/forms/utiAguardeGeral.form");
    ASSERT_TRUE(resource.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(resource.readAll());

    // Built directly with no owner, so only the stored layout is applied; writing it back must
    // give the resource text character for character.
    TfrmAguarde form(nullptr); // read without its create handler, which changes texts
    StoredLayout::loadLayout(&form, stored, resource.fileName());
    EXPECT_EQ(StoredLayout::writeLayout(&form).toStdString(), stored.toStdString());
}

TEST_F(WaitWindow, OnlyTheBackgroundFollowsAResize)
{
    TfrmAguarde* w = open();
    // Only the client-aligned panel grows to 700 × 400; the controls keep the coordinates of the
    // 554 × 260 layout.
    w->resize(700, 400);
    EXPECT_EQ(bounds(w->cxTabControl1), QRect(0, 0, 700, 400));
    EXPECT_EQ(bounds(w->lblAguarde), QRect(16, 16, 521, 137));
    EXPECT_EQ(w->progres->geometry().topLeft(), QPoint(16, 178));
    EXPECT_EQ(bounds(w->btnCancelar), QRect(224, 209, 90, 44));
}

TEST_F(WaitWindow, FirstShownCentredOnTheAreaAllMonitorsSpan)
{
    QRect desktop;
    // The union of all screens must differ from the primary screen, or centring on one screen
    // alone would pass too.
    for (const QScreen* screen : QGuiApplication::screens())
        desktop |= screen->geometry();
    ASSERT_NE(desktop, QGuiApplication::primaryScreen()->geometry())
        << "needs several monitors, as tests/support/screens.json gives the tests";

    TfrmAguarde* w = open();
    const QRect frame = w->frameGeometry();
    // Left and right margins to the union are equal within one pixel, as are top and bottom,
    // allowing for an odd leftover.
    EXPECT_LE(std::abs((frame.left() - desktop.left()) - (desktop.right() - frame.right())), 1);
    EXPECT_LE(std::abs((frame.top() - desktop.top()) - (desktop.bottom() - frame.bottom())), 1);
    EXPECT_TRUE(desktop.contains(frame.topLeft()));
}

TEST_F(WaitWindow, OpensWithItsVersionLineAndBarText)
{
    TfrmAguarde* w = open();
    EXPECT_EQ(w->lblVersao->Caption(), QStringLiteral("Versão.:") + kOwnVersion);
    EXPECT_EQ(w->progres->text(), WaitBarText(QCoreApplication::applicationFilePath()));
    // This test program's file name has no four-character extension, so WaitBarText keeps it
    // whole.
    EXPECT_EQ(w->progres->text(), "wait_window_test AGUARDE...");
    EXPECT_EQ(w->lblAguarde->Caption(), "Realizando Backup");
    EXPECT_FALSE(w->CancelaProcesso);
    EXPECT_FALSE(w->btnCancelar->isVisible());
}

TEST_F(WaitWindow, LaterCallsUpdateTheSameWindowInPlace)
{
    TfrmAguarde* first = open("Realizando Backup");
    // Marks that a second create handler would overwrite.
    first->lblVersao->SetCaption("version built once");
    first->progres->Properties()->SetText("bar text built once");
    first->progres->SetPosition(30);

    TfrmAguarde* second = open("Compactando");
    // Same window, still one top-level widget, new text and the marks untouched: the create
    // handler ran only once.
    EXPECT_EQ(second, first);
    EXPECT_EQ(QApplication::topLevelWidgets().count(first), 1);
    EXPECT_EQ(second->lblAguarde->Caption(), "Compactando");
    EXPECT_EQ(second->lblVersao->Caption(), "version built once");
    EXPECT_EQ(second->progres->text(), "bar text built once");
    EXPECT_EQ(second->progres->Position(), 30);
}

TEST_F(WaitWindow, TextIsOnScreenWhenTheCallReturns)
{
    TfrmAguarde* w = open("first");
    // A window that is not exposed gets no paint events, so the check below would mean nothing
    // without it.
    ASSERT_TRUE(w->windowHandle() && w->windowHandle()->isExposed());

    // Record what the message label painted, without ever returning to an event loop.
    struct PaintRecorder : QObject {
        QStringList painted;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted << static_cast<TcxLabel*>(watched)->Caption();
            return false;
        }
    } recorder;
    w->lblAguarde->installEventFilter(&recorder);
    ShowWaitWindow("second text");
    // The filter sees only paints made during the call itself, so the new text must be painted
    // before ShowWaitWindow returns.
    EXPECT_TRUE(recorder.painted.contains("second text")) << recorder.painted.join(", ").toStdString();
}

TEST_F(WaitWindow, BlankTextIsNotEmpty)
{
    TfrmAguarde* w = open("   ");
    EXPECT_TRUE(w->isVisible());
    // Spaces alone count as text: the window opens and shows them.
    EXPECT_EQ(w->lblAguarde->Caption(), "   ");
}

TEST_F(WaitWindow, EmptyTextWithoutAWindowDoesNothing)
{
    ASSERT_EQ(::WaitWindow(), nullptr);
    // A null string and an empty one both leave things as they are when no window exists.
    EXPECT_NO_THROW(ShowWaitWindow(QString()));
    EXPECT_NO_THROW(ShowWaitWindow(""));
    EXPECT_EQ(::WaitWindow(), nullptr);
}

TEST_F(WaitWindow, EmptyTextStopsTheTimerThenDestroysAtOnce)
{
    TfrmAguarde* w = open();
    // Guarded pointers turn null when their objects are deleted, which shows the destruction
    // happened inside the call.
    QPointer<TfrmAguarde> window(w);
    QPointer<TTimer> timer(w->tmr1);

    // The timer's state when the window is hidden by its close.
    struct HideWatcher : QObject {
        TTimer* timer;
        int hiddenWhileRunning = 0, hidden = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Hide) {
                ++hidden;
                // Counts hides seen while the timer still runs; the window must be hidden only
                // after the timer has stopped.
                hiddenWhileRunning += timer->Running();
            }
            return false;
        }
    } watcher;
    watcher.timer = w->tmr1;
    w->installEventFilter(&watcher);

    ShowWaitWindow("");
    EXPECT_EQ(watcher.hidden, 1);
    EXPECT_EQ(watcher.hiddenWhileRunning, 0);
    EXPECT_TRUE(window.isNull()) << "destroyed at once, not later";
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(::WaitWindow(), nullptr);
}

TEST_F(WaitWindow, FailedCreationKeepsNoWindowAndTheNextCallTriesAgain)
{
    {
        // While the layout resource is withdrawn, creation throws; afterwards there must be no
        // global reference and no half-built TfrmAguarde among the top-level widgets.
        testkit::ProgramResourcesWithdrawn withdrawn; // the window's layout cannot be read
        EXPECT_THROW(ShowWaitWindow("Realizando Backup"), Exception);
        EXPECT_EQ(::WaitWindow(), nullptr);
        for (QWidget* window : QApplication::topLevelWidgets())
            EXPECT_EQ(qobject_cast<TfrmAguarde*>(window), nullptr) << "a half-built window was left";
    }
    // With the resources back, the next call builds the window as usual.
    TfrmAguarde* w = open("Realizando Backup");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lblAguarde->Caption(), "Realizando Backup");
}

// The first tick, measured in an event loop: three seconds after the stepping was
// switched on, never before, and not put off by a call that finds it stepping. The
// start is chosen so that a coarse timer would show: started 150 to 250 ms into a
// second, a 3000 ms coarse timer is moved to the whole second (it may shift a tick by
// 5 % toward a round time) and ticks 150 ms early.
TEST_F(WaitWindow, FirstTickComesThreeSecondsAfterSteppingIsSwitchedOn)
{
    // Opened without stepping, so the call below is the one that switches it on.
    TfrmAguarde* w = open("parado", false);
    ASSERT_FALSE(w->tmr1->Running());

    const QElapsedTimer clock = clockStartedAtPhase(160, 230);
    ShowWaitWindow("a", true); // switched on: a fresh period
    pumpFor(1000);
    ASSERT_EQ(w->progres->Position(), 0);
    // If this call restarted the period, the first tick would come about 4000 ms after the clock
    // started.
    ShowWaitWindow("b", true); // already stepping: the period goes on

    QEventLoop loop;
    QObject::connect(w->progres, &QProgressBar::valueChanged, &loop, &QEventLoop::quit);
    // Quits on the bar's first step, or after 6 s if none comes.
    QTimer::singleShot(6000, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 firstTick = clock.elapsed();
    EXPECT_EQ(w->progres->Position(), 10);
    EXPECT_GE(firstTick, 2995) << "ticked before its time: not a precise timer";
    EXPECT_LT(firstTick, 3250) << "later than load explains, or the period started again";
}

TEST_F(WaitWindow, OpenedStillStartsWithoutStepping)
{
    TfrmAguarde* w = open("parado", false);
    EXPECT_FALSE(w->tmr1->Running());
    EXPECT_EQ(w->progres->Position(), 0);
}

TEST_F(WaitWindow, TenTicksReachOneHundredAndTheEleventhGivesZero)
{
    TfrmAguarde* w = open();
    // Calls the handler directly: each tick adds 10, and a tick that finds exactly 100 sets 0.
    for (int tick = 1; tick <= 10; ++tick) {
        w->tmr1Timer(w->tmr1);
        EXPECT_EQ(w->progres->Position(), 10 * tick);
    }
    w->tmr1Timer(w->tmr1);
    EXPECT_EQ(w->progres->Position(), 0);

    // Only exactly 100 goes back to 0.
    w->progres->SetPosition(95);
    // From 95 or 99.5 a tick ends at 100 rather than 0; the position is a double, so only the
    // value 100 itself goes back to 0.
    w->tmr1Timer(w->tmr1);
    EXPECT_EQ(w->progres->Position(), 100);
    w->progres->SetPosition(99.5);
    w->tmr1Timer(w->tmr1);
    EXPECT_EQ(w->progres->Position(), 100);
}

TEST_F(WaitWindow, TimerTicksStepTheBar)
{
    TfrmAguarde* w = open();
    // A 15 ms period brings three ticks quickly; the loop gives up after 5 s.
    w->tmr1->SetInterval(15); // the stepping is under test here, not the period
    QElapsedTimer clock;
    clock.start();
    while (w->progres->Position() < 30 && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_GE(w->progres->Position(), 30);
}

TEST_F(WaitWindow, TickProcessesPendingMessagesBeforeStepping)
{
    TfrmAguarde* w = open();
    double positionSeen = -1;
    // Posted with 0 ms, so it runs only when the tick processes pending events; seeing 0 shows
    // this comes before the step to 10.
    QTimer::singleShot(0, w, [&] { positionSeen = w->progres->Position(); });
    w->tmr1Timer(w->tmr1);
    EXPECT_EQ(positionSeen, 0);
    EXPECT_EQ(w->progres->Position(), 10);
}

TEST_F(WaitWindow, EveryCallSetsTheSteppingAndTheCancelButton)
{
    // Each call finds both the other way round, so that a shorter form whose default
    // is not passed on shows.
    TfrmAguarde* w = open("a", false, true);
    EXPECT_FALSE(w->tmr1->Running());
    EXPECT_TRUE(w->btnCancelar->isVisible());
    ShowWaitWindow("a"); // text alone: stepping, no button
    EXPECT_TRUE(w->tmr1->Running());
    EXPECT_FALSE(w->btnCancelar->isVisible());
    ShowWaitWindow("a", false, true);
    EXPECT_FALSE(w->tmr1->Running());
    EXPECT_FALSE(w->tmr1->Enabled());
    EXPECT_TRUE(w->btnCancelar->isVisible());
    ShowWaitWindow("a", true); // text and animate: no button
    EXPECT_TRUE(w->tmr1->Running());
    EXPECT_FALSE(w->btnCancelar->isVisible());
    // From both on, a call giving only animate false must also hide the button, which shows the
    // cancel default is passed on.
    ShowWaitWindow("a", true, true);
    ShowWaitWindow("a", false);
    EXPECT_FALSE(w->tmr1->Running());
    EXPECT_FALSE(w->btnCancelar->isVisible());
}

TEST_F(WaitWindow, CancelRequestLastsForTheWindowsLife)
{
    TfrmAguarde* w = open("a", true, true);
    EXPECT_FALSE(w->CancelaProcesso);
    // A click only records the request: the window stays and the timer goes on stepping.
    w->btnCancelar->click();
    EXPECT_TRUE(w->CancelaProcesso);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->tmr1->Running());
    w->tmr1Timer(w->tmr1);
    EXPECT_EQ(w->progres->Position(), 10) << "the bar keeps stepping";

    // Later calls change the button and the stepping but leave the request set.
    ShowWaitWindow("b", true, false);
    ShowWaitWindow("c", false, true);
    EXPECT_TRUE(::WaitWindow()->CancelaProcesso);

    ShowWaitWindow("");
    // Closing destroys the window, so the next open builds a fresh one without a request.
    EXPECT_FALSE(open("again")->CancelaProcesso) << "a new window starts without a request";
}

TEST_F(WaitWindow, ClickInsideATickIsSeen)
{
    TfrmAguarde* w = open("a", true, true);
    // The queued click is delivered during the tick's event processing and still sets the request.
    QTimer::singleShot(0, w->btnCancelar, [w] { w->btnCancelar->click(); });
    w->tmr1Timer(w->tmr1);
    EXPECT_TRUE(w->CancelaProcesso);
}

TEST_F(WaitWindow, ClosedFromInsideItsOwnTickGoesOnceTheTickEnds)
{
    TfrmAguarde* w = open();
    QPointer<TfrmAguarde> window(w);
    // The queued close runs inside the tick's processing of pending events.
    QTimer::singleShot(0, [] { ShowWaitWindow(""); });
    w->tmr1Timer(w->tmr1); // the pump closes the window under the running tick
    // The global reference clears and the window hides at once, but deletion waits for deferred
    // deletes, which run only after the tick returns.
    EXPECT_EQ(::WaitWindow(), nullptr);
    ASSERT_FALSE(window.isNull()) << "not destroyed under its own tick";
    EXPECT_FALSE(window->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
}

TEST_F(WaitWindow, ApplicationObjectOwnsTheWindow)
{
    QPointer<TfrmAguarde> window(open("owned"));
    // Destroying the application object deletes the window and clears the global reference with
    // it.
    application.reset(); // the program's end
    EXPECT_TRUE(window.isNull());
    EXPECT_EQ(::WaitWindow(), nullptr) << "the reference does not outlive the window";
}

TEST(WaitBarText, DropsAFinalFourCharacterExtension)
{
    const struct {
        const char* path;
        const char* text;
    } cases[] = {
        {"/usr/bin/backup-automatico", "backup-automatico AGUARDE..."},
        {"/opt/lumo/myprog.exe", "myprog AGUARDE..."},
        {"/opt/lumo/MYPROG.EXE", "MYPROG AGUARDE..."},
        {"/opt/lumo/backup.bin", "backup AGUARDE..."},
        {"/opt/lumo/abc", "abc AGUARDE..."},
        {"/opt/lumo/.exe", " AGUARDE..."},
        {"/opt/lumo/app.v1.2", "app.v1.2 AGUARDE..."},
        {"/opt/lumo/app.gz", "app.gz AGUARDE..."},
        {"/opt/lumo/app.toml", "app.toml AGUARDE..."},
        {"/opt/dir.exe/prog", "prog AGUARDE..."},
        {"prog.exe", "prog AGUARDE..."},
        {"", " AGUARDE..."},
    };
    // The cases drop an extension only when the file name's last four characters start with a dot:
    // .exe, .EXE and .bin go, while .gz, .toml and the v1.2 ending stay. A folder's ending never
    // counts, and an empty remainder still gets the space.
    for (const auto& c : cases)
        EXPECT_EQ(WaitBarText(c.path).toStdString(), c.text) << c.path;
}

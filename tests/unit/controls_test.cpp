// The control library's stand-ins: timer, label, progress bar, background panel and
// look-and-feel controller, built from stored layouts as forms build them.
#include "platform/controls/Label.h"
#include "platform/controls/LookAndFeel.h"
#include "platform/controls/ProgressBar.h"
#include "platform/controls/TabControl.h"
#include "platform/controls/Timer.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StoredLayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

// A form that holds the controls under test and counts its timer's ticks.
class TfrmControls : public TForm {
    Q_OBJECT
public:
    // Owner is handed to TForm; the tests create it with no owner.
    explicit TfrmControls(QObject* Owner = nullptr) : TForm(Owner) {}
    // Incremented by tmrTimer, the slot the timer layout names in its OnTimer line.
    int ticks = 0;
    // The Sender of the latest tick, checked to be the timer itself.
    QObject* lastSender = nullptr;

public slots:
    void tmrTimer(QObject* Sender)
    {
        ++ticks;
        lastSender = Sender;
    }
};

namespace {

// Builds the form from layout text with the stored-layout loader; the third argument is passed
// through as given.
std::unique_ptr<TfrmControls> formFrom(const char* layout)
{
    auto form = std::make_unique<TfrmControls>();
    StoredLayout::loadLayout(form.get(), QString::fromUtf8(layout), QStringLiteral("controls.form"));
    return form;
}

// Runs the event loop in slices of up to 10 ms until done() holds or the time runs out; it does
// not fail on timeout, so callers assert the condition afterwards.
void pumpUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A 3000 ms interval means no tick arrives during a test unless the test shortens it.
const char* const kTimerLayout = R"(object frmControls: TfrmControls
  object tmr: TTimer
    Interval = 3000
    OnTimer = tmrTimer
  end
end
)";

} // namespace

TEST(Timer, LayoutStartsItWithItsHandler)
{
    auto form = formFrom(kTimerLayout);
    auto* timer = form->component<TTimer>("tmr");
    EXPECT_TRUE(timer->Enabled());
    EXPECT_EQ(timer->Interval(), 3000);
    EXPECT_TRUE(timer->Running());
    // The timer started during loading, so well under 200 ms of its first period has passed.
    EXPECT_GT(timer->RemainingTime(), 2800);

    timer->SetInterval(10); // the delivery is under test, not the period
    pumpUntil([&] { return form->ticks >= 3; });
    EXPECT_GE(form->ticks, 3);
    // The handler receives the timer as Sender.
    EXPECT_EQ(form->lastSender, timer);
}

TEST(Timer, RunsOnlyEnabledWithAnIntervalAndAHandler)
{
    TTimer timer;
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000);
    // Enabled with a 1000 ms interval, yet not running: a timer runs only with Enabled on,
    // Interval above zero and an OnTimer handler.
    EXPECT_FALSE(timer.Running()) << "no handler yet";

    auto form = formFrom(kTimerLayout);
    auto* bound = form->component<TTimer>("tmr");
    bound->SetInterval(0);
    EXPECT_FALSE(bound->Running());
    bound->SetInterval(3000);
    EXPECT_TRUE(bound->Running());
    // An empty TNotifyEvent clears the handler, which stops the timer.
    bound->SetOnTimer(TNotifyEvent());
    EXPECT_FALSE(bound->Running());
}

// That setting a running timer to run keeps its period is measured with the wait
// window's own timer (wait_window_test).
TEST(Timer, SwitchingOnOrANewIntervalStartsAFreshPeriod)
{
    auto form = formFrom(kTimerLayout);
    auto* timer = form->component<TTimer>("tmr");
    // Precise timers keep RemainingTime close to the set interval, which the millisecond bounds
    // below depend on.
    EXPECT_EQ(timer->TimerType(), Qt::PreciseTimer);
    // Waits until at least 50 ms of the period has passed, so a restart is visible as a larger
    // remaining time.
    pumpUntil([&] { return timer->RemainingTime() <= 2950; });
    const int aged = timer->RemainingTime();
    ASSERT_LE(aged, 2950);

    timer->SetEnabled(false);
    EXPECT_FALSE(timer->Running());
    // A stopped timer reports -1, as QTimer::remainingTime does for an inactive timer.
    EXPECT_EQ(timer->RemainingTime(), -1);
    timer->SetEnabled(true);
    EXPECT_GT(timer->RemainingTime(), aged) << "switched on: a fresh period";

    pumpUntil([&] { return timer->RemainingTime() <= 2950; });
    timer->SetInterval(2000);
    // After SetInterval(2000) the remaining time lies in (1950, 2000], not in what was left of the
    // old 3000 ms period.
    EXPECT_LE(timer->RemainingTime(), 2000);
    EXPECT_GT(timer->RemainingTime(), 1950) << "a new interval: a fresh period";
}

TEST(Timer, NoTickWhileStopped)
{
    auto form = formFrom(kTimerLayout);
    auto* timer = form->component<TTimer>("tmr");
    // A 5 ms period is stopped before the event loop runs; the 20 ms sleep spans four periods, and
    // the processEvents call would deliver any tick that had been queued.
    timer->SetInterval(5);
    timer->SetEnabled(false);
    QThread::msleep(20);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->ticks, 0);
}

TEST(Label, StoredSettingsReachTheQtLabel)
{
    // AutoSize False keeps the stored 521 x 137 size; Transparent True must leave the Qt label
    // without a filled background.
    auto form = formFrom(R"(object frmControls: TfrmControls
  object lbl: TcxLabel
    Left = 16
    Top = 16
    AutoSize = False
    Caption = 'Realizando'
    ParentFont = False
    Font.Height = -33
    Font.Name = 'Tahoma'
    Properties.Alignment.Horz = taCenter
    Properties.Alignment.Vert = taVCenter
    Properties.WordWrap = True
    Transparent = True
    Height = 137
    Width = 521
  end
end
)");
    auto* label = form->component<TcxLabel>("lbl");
    EXPECT_EQ(label->geometry(), QRect(16, 16, 521, 137));
    EXPECT_EQ(label->text(), "Realizando");
    // A negative Font.Height is a pixel size: -33 becomes pixelSize 33.
    EXPECT_EQ(label->font().pixelSize(), 33);
    EXPECT_EQ(label->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_FALSE(label->autoFillBackground());
}

TEST(Label, AlignmentTable)
{
    const struct {
        TAlignment horz;
        TcxEditVertAlignment vert;
        Qt::Alignment qt;
    } cases[] = {
        {taLeftJustify, taTopJustify, Qt::AlignLeft | Qt::AlignTop},
        {taRightJustify, taBottomJustify, Qt::AlignRight | Qt::AlignBottom},
        {taCenter, taVCenter, Qt::AlignHCenter | Qt::AlignVCenter},
        {taLeftJustify, taVCenter, Qt::AlignLeft | Qt::AlignVCenter},
    };
    TcxLabel label;
    // A new label is aligned left and top.
    EXPECT_EQ(label.alignment(), Qt::AlignLeft | Qt::AlignTop);
    for (const auto& c : cases) {
        label.Properties()->Alignment()->SetHorz(c.horz);
        label.Properties()->Alignment()->SetVert(c.vert);
        EXPECT_EQ(label.alignment(), c.qt) << c.horz << " " << c.vert;
    }
}

TEST(Label, AutoSizeFollowsTheTextWithTheLeftEdgeFixed)
{
    QWidget parent;
    auto* label = new TcxLabel(&parent);
    // The 5 x 5 size is replaced by the text's sizeHint because AutoSize is on; only the top-left
    // corner is kept.
    label->SetBounds(424, 210, 5, 5);
    label->SetCaption("Versão.:");
    const QRect shortText = label->geometry();
    EXPECT_EQ(shortText.topLeft(), QPoint(424, 210));
    EXPECT_EQ(shortText.size(), label->sizeHint());

    label->SetCaption("Versão.:65535.65535.65535.65535");
    EXPECT_EQ(label->geometry().topLeft(), QPoint(424, 210));
    EXPECT_GT(label->width(), shortText.width());

    // Changing the font also triggers the resize to the new sizeHint.
    label->Font()->SetHeight(-20); // a bigger font grows it too
    EXPECT_EQ(label->geometry().topLeft(), QPoint(424, 210));
    EXPECT_EQ(label->size(), label->sizeHint());

    // With AutoSize off the last size stays whatever the caption becomes.
    label->SetAutoSize(false);
    const QSize fixed = label->size();
    label->SetCaption("x");
    EXPECT_EQ(label->size(), fixed);
}

TEST(Label, AutoSizeWithWordWrapKeepsTheWidth)
{
    QWidget parent;
    auto* label = new TcxLabel(&parent);
    label->Properties()->SetWordWrap(true);
    // With WordWrap on, auto-sizing keeps the 100-pixel width and grows the height; the long
    // caption must take more than two lines.
    label->SetBounds(0, 0, 100, 10);
    label->SetCaption("one");
    const int oneLine = label->height();
    label->SetCaption("one two three four five six seven eight nine ten eleven twelve");
    EXPECT_EQ(label->width(), 100);
    EXPECT_GT(label->height(), 2 * oneLine);
}

TEST(Label, CaptionIsPlainText)
{
    TcxLabel label;
    label.SetCaption("<b>Aguarde</b> & 50%");
    // Plain text format: the markup and & are shown as typed, not read as rich text or a mnemonic.
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
    EXPECT_EQ(label.Caption(), "<b>Aguarde</b> & 50%");
}

TEST(ProgressBar, PositionIsAFloatWithinTheRange)
{
    TcxProgressBar bar;
    EXPECT_EQ(bar.Properties()->Min(), 0);
    EXPECT_EQ(bar.Properties()->Max(), 100);
    EXPECT_EQ(bar.Position(), 0);
    const struct {
        double set, read;
    } cases[] = {{12.5, 12.5}, {100, 100}, {150, 100}, {-5, 0}, {99.99, 99.99}};
    for (const auto& c : cases) {
        bar.SetPosition(c.set);
        EXPECT_EQ(bar.Position(), c.read) << c.set;
    }
    bar.SetPosition(50);
    // Whatever integer scale the Qt bar uses for the fractional position, position 50 must fill
    // exactly half of its range.
    EXPECT_EQ(bar.value() - bar.minimum(), (bar.maximum() - bar.minimum()) / 2) << "Qt's bar half full";
}

TEST(ProgressBar, ShowsItsOwnTextAsItStands)
{
    TcxProgressBar bar;
    bar.SetPosition(25);
    // The default text is the position as a percentage.
    EXPECT_EQ(bar.text(), "25%");

    bar.Properties()->SetShowTextStyle(cxtsText);
    // With cxtsText the Text is shown verbatim: the %p, %v and %m placeholders of QProgressBar's
    // format are not expanded.
    bar.Properties()->SetText("prog%p%v%m AGUARDE...");
    EXPECT_EQ(bar.text(), "prog%p%v%m AGUARDE...");
    EXPECT_TRUE(bar.isTextVisible());

    bar.Properties()->SetShowTextStyle(cxtsPosition);
    bar.SetPosition(12.5);
    // With cxtsPosition the text is the position itself, fraction included.
    EXPECT_EQ(bar.text(), "12.5");

    bar.Properties()->SetShowText(false);
    EXPECT_FALSE(bar.isTextVisible());
}

TEST(ProgressBar, TextIsDrawnOnTheBar)
{
    QWidget parent;
    auto* bar = new TcxProgressBar(&parent);
    bar->SetBounds(0, 0, 300, 21);
    bar->Properties()->SetShowTextStyle(cxtsText);
    // The grab before any text is set is the reference; setting a text must change the painted
    // pixels.
    const QImage empty = bar->grab().toImage();
    bar->Properties()->SetText("backup-automatico AGUARDE...");
    EXPECT_NE(bar->grab().toImage(), empty);
}

TEST(TabControl, AlignedToTheClientAreaItFollowsTheWindow)
{
    auto form = formFrom(R"(object frmControls: TfrmControls
  ClientHeight = 260
  ClientWidth = 554
  object tab: TcxTabControl
    Left = 0
    Top = 0
    Width = 554
    Height = 260
    Align = alClient
    LookAndFeel.Kind = lfOffice11
    LookAndFeel.NativeStyle = False
    TabOrder = 0
    object lbl: TcxLabel
      Left = 16
      Top = 16
      Caption = 'fixo'
    end
  end
end
)");
    auto* tab = form->component<TcxTabControl>("tab");
    EXPECT_EQ(tab->LookAndFeel()->Kind(), lfOffice11);
    EXPECT_FALSE(tab->LookAndFeel()->NativeStyle());
    // alClient fills the form's 554 x 260 client area from the start and must follow the window
    // when it is resized.
    EXPECT_EQ(tab->geometry(), QRect(0, 0, 554, 260));
    form->show();
    form->resize(600, 300);
    EXPECT_EQ(tab->geometry(), QRect(0, 0, 600, 300));
    // The label inside the tab control is not aligned and keeps its stored position.
    EXPECT_EQ(form->component<TcxLabel>("lbl")->pos(), QPoint(16, 16));
}

TEST(TabControl, EachLookPaintsItsOwnPanel)
{
    TcxTabControl tab;
    tab.resize(100, 80);
    // The native look is the starting point; each other look must paint differently.
    const QImage native = tab.grab().toImage();

    tab.LookAndFeel()->SetNativeStyle(false);
    tab.LookAndFeel()->SetKind(lfOffice11);
    const QImage office = tab.grab().toImage();
    EXPECT_NE(office, native);
    // Office 11: a body shading from light at the top to pale blue at the bottom.
    const QColor top = office.pixelColor(50, 2), bottom = office.pixelColor(50, 77);
    EXPECT_GT(top.lightness(), bottom.lightness());
    EXPECT_GT(bottom.blue(), bottom.red());

    tab.LookAndFeel()->SetKind(lfFlat);
    EXPECT_NE(tab.grab().toImage(), office);
}

TEST(LookAndFeelController, HoldsItsKindThroughALayout)
{
    auto form = formFrom(R"(object frmControls: TfrmControls
  object ctl: TcxLookAndFeelController
    Kind = lfOffice11
  end
end
)");
    auto* controller = form->component<TcxLookAndFeelController>("ctl");
    EXPECT_EQ(controller->Kind(), lfOffice11);
    // Only Kind is in the layout; NativeStyle keeps its default of true.
    EXPECT_TRUE(controller->NativeStyle());
    // The controller is a child of the form, so its Kind line is written with four spaces of
    // indentation.
    EXPECT_TRUE(StoredLayout::writeLayout(form.get()).contains("    Kind = lfOffice11\n"));
}

TEST(Controls, SaveAndLoadGiveTheSameLayout)
{
    // The writer must reproduce this text byte for byte: property order, the non-ASCII caption in
    // #-code form, Enabled = False written because it differs from the default, and no size for
    // the auto-sized lblAuto.
    const char* const layout = R"(object frmControls: TfrmControls
  Left = 0
  Top = 0
  Caption = 'Controles'
  ClientHeight = 200
  ClientWidth = 400
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object tab: TcxTabControl
    Left = 0
    Top = 0
    Width = 400
    Height = 200
    Align = alClient
    LookAndFeel.Kind = lfUltraFlat
    LookAndFeel.NativeStyle = False
    TabOrder = 0
    object lblFixo: TcxLabel
      Left = 8
      Top = 8
      AutoSize = False
      Caption = 'Texto fixo'
      Properties.Alignment.Horz = taRightJustify
      Properties.Alignment.Vert = taBottomJustify
      Height = 40
      Width = 120
    end
    object lblAuto: TcxLabel
      Left = 8
      Top = 60
      Caption = 'Vers'#227'o.:'
      Transparent = True
    end
    object bar: TcxProgressBar
      Left = 8
      Top = 100
      Position = 12.5
      Properties.Max = 200
      Properties.ShowTextStyle = cxtsText
      Properties.Text = 'prog AGUARDE...'
      TabOrder = 1
      Height = 21
      Width = 300
    end
  end
  object ctl: TcxLookAndFeelController
    Kind = lfOffice11
    NativeStyle = False
  end
  object tmr: TTimer
    Enabled = False
    Interval = 250
    OnTimer = tmrTimer
  end
end
)";
    auto form = formFrom(layout);
    EXPECT_EQ(StoredLayout::writeLayout(form.get()).toStdString(), layout);
}

#include "controls_test.moc"

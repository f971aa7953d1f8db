// The timer component over QTimer.
#include "platform/controls/Timer.h"

TTimer::TTimer(QObject* owner) : QObject(owner)
{
    // To the millisecond: a coarse timer may tick up to 5 % early or late.
    fTimer.setTimerType(Qt::PreciseTimer);
    connect(&fTimer, &QTimer::timeout, this, &TTimer::Tick);
}

void TTimer::SetEnabled(bool value)
{
    if (value == fEnabled)
        return;
    fEnabled = value;
    UpdateTimer();
}

void TTimer::SetInterval(int milliseconds)
{
    if (milliseconds == fInterval)
        return;
    fInterval = milliseconds;
    UpdateTimer();
}

void TTimer::SetOnTimer(const TNotifyEvent& handler)
{
    fOnTimer = handler;
    UpdateTimer();
}

void TTimer::UpdateTimer()
{
    fTimer.stop();
    if (fEnabled && fInterval > 0 && fOnTimer)
        fTimer.start(fInterval);
}

void TTimer::Tick()
{
    if (!fOnTimer) // its form is gone
        return;
    // The handler may stop, restart or even destroy this timer: nothing after it.
    Vcl::RunHandled([this] { fOnTimer(this); });
}

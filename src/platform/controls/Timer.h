#pragma once
// The timer component: OnTimer every Interval milliseconds while Enabled, to the
// millisecond, delivered only while the thread processes its events.
#include "platform/vcl/Classes.h"
#include "platform/vcl/StoredLayout.h"
#include <QObject>
#include <QTimer>

class TTimer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(TNotifyEvent OnTimer READ OnTimer WRITE SetOnTimer)
    Q_CLASSINFO("Default.Interval", "1000")
public:
    // Enabled, 1000 ms, no handler: it runs once a handler is bound.
    explicit TTimer(QObject* owner = nullptr);

    // Switching a stopped timer on starts a fresh period; setting a running timer to
    // run again changes nothing, its period goes on.
    bool Enabled() const { return fEnabled; }
    void SetEnabled(bool value);
    // A new interval starts a fresh period. 0 stops the ticks.
    int Interval() const { return fInterval; }
    void SetInterval(int milliseconds);
    TNotifyEvent OnTimer() const { return fOnTimer; }
    void SetOnTimer(const TNotifyEvent& handler);

    // Whether ticks arrive (Enabled, Interval above 0 and a handler), and in how many
    // milliseconds the next one is due (-1 while none is).
    bool Running() const { return fTimer.isActive(); }
    int RemainingTime() const { return fTimer.remainingTime(); }
    // Qt::PreciseTimer: a tick comes Interval milliseconds after the period's start,
    // never before it.
    Qt::TimerType TimerType() const { return fTimer.timerType(); }

private:
    void UpdateTimer();
    void Tick();

    QTimer fTimer;
    bool fEnabled = true;
    int fInterval = 1000;
    TNotifyEvent fOnTimer;
};
VCL_REGISTER_CLASS(TTimer)

#pragma once

#include "Shared/Cancellation.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class Clock;
class QQmlEngine;
class QJSEngine;

/// Whether the window's endless decorative motion (the aurora's drift, the
/// breathing glows) runs: while the application is active and someone used
/// it within the last `idleMs`. A window left alone comes to rest and draws
/// nothing; the next input, or coming back to the application, wakes it.
///
/// `seconds()` is the time base of the drifting backdrops. It stands still
/// while motion rests, so motion resumes where it stopped instead of
/// jumping; every backdrop reads the same one, so all show the same moment.
class AmbientMotion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    static constexpr int defaultIdleMs = 8000;

    /// Times idleness and the time base on `clock` (tests pass a manual one).
    /// No default argument: QML must take the shared instance through create().
    AmbientMotion(QObject* parent, Clock& clock);
    ~AmbientMotion() override;

    /// The program's instance, on the real clock.
    static AmbientMotion& shared();
    static AmbientMotion* create(QQmlEngine*, QJSEngine*);

    [[nodiscard]] bool running() const { return m_running; }
    /// Seconds since 2001-01-01 00:00:00 UTC (as of construction), less the
    /// time motion rested.
    Q_INVOKABLE [[nodiscard]] double seconds() const;

    [[nodiscard]] int idleMs() const { return m_idleMs; }
    /// For tests; the program keeps the default.
    void setIdleMs(int ms);

    /// Someone used the window (or came back to the application).
    void wake();
    /// Follows the application's state (tests set it themselves): motion
    /// rests at once while another application is active.
    void setApplicationActive(bool active);

Q_SIGNALS:
    void runningChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Waits until `idleMs` passed without input, then rests.
    QCoro::Task<> restWhenIdle();
    void setRunning(bool on);

    Clock& m_clock;
    CancelSource m_idleWatch;
    int m_idleMs = defaultIdleMs;
    bool m_active = false;
    bool m_running = false;
    double m_startSeconds = 0; // reference seconds at construction
    qint64 m_startMs = 0; // the clock at construction
    qint64 m_lastInputMs = 0;
    qint64 m_restedSinceMs = 0; // the clock when motion came to rest
    qint64 m_restedMs = 0; // how long motion rested before that
};

#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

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

    // No default argument: QML must take the shared instance through create().
    explicit AmbientMotion(QObject *parent);

    static AmbientMotion &shared();
    static AmbientMotion *create(QQmlEngine *, QJSEngine *);

    [[nodiscard]] bool running() const { return m_running; }
    /// Seconds since 2001-01-01 00:00:00 UTC, less the time motion rested.
    Q_INVOKABLE [[nodiscard]] double seconds() const;

    [[nodiscard]] int idleMs() const { return m_idleMs; }
    /// For tests; the program keeps the default.
    void setIdleMs(int ms);

    /// Someone used the window (or came back to the application).
    void wake();

Q_SIGNALS:
    void runningChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void idleCheck();
    void setRunning(bool on);

    QTimer m_idle;
    QElapsedTimer m_sinceInput;
    int m_idleMs = defaultIdleMs;
    bool m_running = false;
    double m_restedSince = 0; // reference seconds when motion came to rest
    double m_rested = 0;      // seconds motion rested before that
};

/*
 * Switches decorative motion on and off and keeps a time base that stands still while it is off.
 * Input events and application activation lead to `wake()`, which notes the time and, if motion
 * was at rest, starts a coroutine that waits for idleness. Each start and stop goes through
 * `setRunning()`, which keeps the account of rested time that `seconds()` subtracts.
 */
#include "Core/Design/AmbientMotion.h"

#include "Core/Design/DesignSystem.h"
#include "Shared/Clock.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>

#include <chrono>

// Motion begins at rest, as if rested since construction, so `seconds()` stays at its start value
// until the first wake. The later initialisers read `m_startMs`, which relies on its being
// declared before them.
AmbientMotion::AmbientMotion(QObject* parent, Clock& clock)
    : QObject(parent)
    , m_clock(clock)
    , m_startSeconds(NRDesign::referenceSeconds())
    , m_startMs(clock.monotonicMs())
    , m_lastInputMs(m_startMs)
    , m_restedSinceMs(m_startMs)
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { setApplicationActive(state == Qt::ApplicationActive); });
        // The signal reports only later changes, so the present state is taken here.
        setApplicationActive(QGuiApplication::applicationState() == Qt::ApplicationActive);
    }
}

AmbientMotion::~AmbientMotion()
{
    // While the members still exist: the watch returns at once.
    m_idleWatch.cancel();
}

AmbientMotion& AmbientMotion::shared()
{
    // Its own real clock, not the shared one that tests replace.
    static SystemClock clock;
    // The first call needs the application object: without it the constructor installs no event
    // filter and follows no state.
    static AmbientMotion* instance = new AmbientMotion(qApp, clock);
    return *instance;
}

AmbientMotion* AmbientMotion::create(QQmlEngine*, QJSEngine*)
{
    AmbientMotion* motion = &shared();
    // Keeps the QML engine from deleting an instance that C++ code also uses.
    QQmlEngine::setObjectOwnership(motion, QQmlEngine::CppOwnership);
    return motion;
}

double AmbientMotion::seconds() const
{
    // At rest the time is frozen at the moment of stopping. Started and woken at 0 ms, rested from
    // 9000 to 14000, the base reads 9 s throughout the rest and 10 s at 15000 (15000 - 5000).
    const qint64 at = m_running ? m_clock.monotonicMs() : m_restedSinceMs;
    return m_startSeconds + double(at - m_startMs - m_restedMs) / 1000.0;
}

void AmbientMotion::setIdleMs(int ms)
{
    m_idleMs = qMax(0, ms);
    if (m_running)
        restWhenIdle(); // the watch under the old period is cancelled
}

void AmbientMotion::setApplicationActive(bool active)
{
    // Set before `wake()`, which returns early while this is false.
    m_active = active;
    if (active)
        wake();
    else
        setRunning(false);
}

void AmbientMotion::wake()
{
    m_lastInputMs = m_clock.monotonicMs();
    if (!m_active)
        return;
    if (!m_running) {
        setRunning(true);
        restWhenIdle();
    }
}

bool AmbientMotion::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TabletMove:
        // Only once per event, not once per object it passes through.
        if (watched->isWindowType())
            wake();
        break;
    default:
        break;
    }
    // The filter only observes; returning true would swallow the input.
    return false;
}

QCoro::Task<> AmbientMotion::restWhenIdle()
{
    m_idleWatch = CancelSource(); // one watch at a time
    const CancelToken token = m_idleWatch.token();
    // Inputs only note their time; the watch wakes once per idle period.
    for (;;) {
        // With 8000 ms of idle time and an input at 3000, a watch begun at 0 wakes at 8000, finds
        // 3000 left and sleeps until 11000.
        const qint64 left = m_idleMs - (m_clock.monotonicMs() - m_lastInputMs);
        if (left <= 0) {
            setRunning(false);
            co_return;
        }
        co_await m_clock.sleep(std::chrono::milliseconds(left), token);
        // A cancelled watch must leave without touching the state, as a newer watch may be in
        // charge by now.
        if (token.isCancelled())
            co_return;
    }
}

void AmbientMotion::setRunning(bool on)
{
    if (on == m_running)
        return;
    const qint64 now = m_clock.monotonicMs();
    // The finished rest is added once, on waking; while at rest `m_restedMs` holds only the
    // earlier ones.
    if (on)
        m_restedMs += now - m_restedSinceMs;
    else
        m_restedSinceMs = now;
    // Set before the signal, so listeners that read `running()` see the new state.
    m_running = on;
    if (!on)
        m_idleWatch.cancel();
    Q_EMIT runningChanged();
}

#include "moc_AmbientMotion.cpp"

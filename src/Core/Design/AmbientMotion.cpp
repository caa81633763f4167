#include "AmbientMotion.h"

#include "DesignSystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QQmlEngine>

AmbientMotion::AmbientMotion(QObject *parent)
    : QObject(parent)
    , m_restedSince(NRDesign::referenceSeconds())
{
    m_idle.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, this, &AmbientMotion::idleCheck);
    m_sinceInput.start();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        app->installEventFilter(this);
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
            if (state == Qt::ApplicationActive)
                wake();
            else
                setRunning(false);
        });
        if (QGuiApplication::applicationState() == Qt::ApplicationActive)
            wake();
    }
}

AmbientMotion &AmbientMotion::shared()
{
    static AmbientMotion *instance = new AmbientMotion(qApp);
    return *instance;
}

AmbientMotion *AmbientMotion::create(QQmlEngine *, QJSEngine *)
{
    AmbientMotion *motion = &shared();
    QQmlEngine::setObjectOwnership(motion, QQmlEngine::CppOwnership);
    return motion;
}

double AmbientMotion::seconds() const
{
    return (m_running ? NRDesign::referenceSeconds() : m_restedSince) - m_rested;
}

void AmbientMotion::setIdleMs(int ms)
{
    m_idleMs = qMax(0, ms);
    if (m_running)
        m_idle.start(qMax<qint64>(0, m_idleMs - m_sinceInput.elapsed()));
}

void AmbientMotion::wake()
{
    m_sinceInput.restart();
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    if (!m_running) {
        setRunning(true);
        m_idle.start(m_idleMs);
    }
}

bool AmbientMotion::eventFilter(QObject *watched, QEvent *event)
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
    return false;
}

void AmbientMotion::idleCheck()
{
    // Inputs only note their time; the timer runs out once per idle period.
    const qint64 left = m_idleMs - m_sinceInput.elapsed();
    if (left > 0)
        m_idle.start(left);
    else
        setRunning(false);
}

void AmbientMotion::setRunning(bool on)
{
    if (on == m_running)
        return;
    const double now = NRDesign::referenceSeconds();
    if (on)
        m_rested += now - m_restedSince;
    else
        m_restedSince = now;
    m_running = on;
    if (!on)
        m_idle.stop();
    Q_EMIT runningChanged();
}

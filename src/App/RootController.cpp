/*
 * Turns application state and notifications into what the window shows. Changes of the bootstrap
 * state or the user go through updateScreen, which signals only a real change of screen. Ended
 * jobs go through onJobTerminal, which takes its wording from failureToastText and hands it to the
 * shared ToastCenter. The first-frame flag stands apart and turns true only once.
 */
#include "App/RootController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/Models/EngineFailure.h"
#include "Core/State/AppState.h"
#include "Core/State/GuestSessionArchive.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/NotificationCenter.h"

#include <QQuickWindow>

#include <memory>

RootController::RootController(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
    connect(appState, &AppState::bootstrappedChanged, this, &RootController::updateScreen);
    connect(appState, &AppState::userChanged, this, &RootController::updateScreen);
    connect(appState, &AppState::sectionChanged, this, &RootController::spotlightChanged);
    // The signals report later changes only, so the state as it is now has to be read once here.
    updateScreen();

    NotificationCenter& center = NotificationCenter::shared();
    // The flag given here decides which payload type onJobTerminal accepts, so it must match the
    // notification.
    center.observe(
        NRNotification::generationTerminal, this, [this](const QVariant& payload) { onJobTerminal(false, payload); });
    center.observe(
        NRNotification::videoTaskTerminal, this, [this](const QVariant& payload) { onJobTerminal(true, payload); });
}

bool RootController::spotlight() const
{
    const AppSection section = m_appState->section();
    return section == AppSection::Create || section == AppSection::Home;
}

QString RootController::guestNoticeTitle() const
{
    return GuestSessionArchive::noticeTitle();
}

QString RootController::guestNoticeButton() const
{
    return GuestSessionArchive::noticeButton();
}

void RootController::dismissGuestNotice()
{
    m_appState->dismissGuestSessionNotice();
}

void RootController::watchFirstFrame(QObject* object)
{
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window || m_firstFrameShown)
        return;
    // The signal comes from the render thread; it is handled on this one.
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, connection] {
            // The handle is shared because the lambda is built before connect returns it.
            disconnect(*connection);
            // Further frames may have been queued before the disconnect, and a second watched
            // window has its own connection; the flag keeps the signal to one.
            if (m_firstFrameShown)
                return;
            m_firstFrameShown = true;
            Q_EMIT firstFrameShownChanged();
        },
        Qt::QueuedConnection);
}

void RootController::updateScreen()
{
    Screen next = Screen::SignIn;
    // Bootstrapping is tested first: a user already set still gives Splash until it is done.
    if (!m_appState->bootstrapped())
        next = Screen::Splash;
    else if (m_appState->user())
        next = Screen::Main;
    if (next == m_screen)
        return;
    m_screen = next;
    Q_EMIT screenChanged();
}

std::optional<QString> RootController::failureToastText(
    bool video, const QString& status, const std::optional<QString>& error)
{
    if (status != QLatin1String("failed"))
        return std::nullopt;
    QString text
        = video ? QStringLiteral("视频生成失败，冻结积分已退回账户") : QStringLiteral("生成失败，冻结积分已退回账户");
    if (nrIsLikelyEngineFailure(error))
        text += QStringLiteral(" · 引擎疑似异常，可到「设置 › 服务状态」查看");
    return text;
}

void RootController::onJobTerminal(bool video, const QVariant& payload)
{
    // Anything but a job of the announced kind is ignored.
    std::optional<QString> text;
    if (video) {
        // On a foreign payload value() could return a default-constructed task, so the type is
        // compared first.
        if (payload.metaType() != QMetaType::fromType<VideoTask>())
            return;
        const auto task = payload.value<VideoTask>();
        text = failureToastText(true, task.status, task.error);
    } else {
        if (payload.metaType() != QMetaType::fromType<Generation>())
            return;
        const auto job = payload.value<Generation>();
        text = failureToastText(false, job.status, job.error);
    }
    if (text)
        ToastCenter::shared().show(*text, false, failureToastSeconds);
}

#include "moc_RootController.cpp"

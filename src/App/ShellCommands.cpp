#include "App/ShellCommands.h"

#include "App/RootController.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Clock.h"
#include "Shared/NotificationCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/APIClient.h"

#include <QDesktopServices>
#include <QPointer>
#include <QVariantMap>

#include <memory>

namespace {

const QString refreshFailedText = QStringLiteral("刷新失败，请重试");

/// Starts a store's fire-and-forget reload and waits for its outcome signal;
/// answers the failure text, or nothing when it succeeded. The connection is
/// made before the start so that an outcome reported at once is not missed.
template<typename Store, typename Signal, typename Start>
QCoro::Task<std::optional<QString>> reloadOutcome(Store *store, Signal signal, Start start)
{
    auto latch = std::make_shared<detail::Latch>();
    auto failure = std::make_shared<std::optional<QString>>();
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection = QObject::connect(store, signal, store, [latch, failure, connection](bool ok, const QString &message) {
        QObject::disconnect(*connection);
        if (!ok)
            *failure = message.isEmpty() ? refreshFailedText : message;
        latch->fire();
    });
    start();
    detail::LatchAwaiter awaiter{latch.get()};
    co_await awaiter;
    co_return *failure;
}

QString appearanceTitle(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System: return QStringLiteral("跟随系统");
    case AppAppearance::Light: return QStringLiteral("浅色");
    case AppAppearance::Dark: return QStringLiteral("深色");
    }
    return {};
}

QString appearanceIconName(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System: return QStringLiteral("circle.lefthalf.filled");
    case AppAppearance::Light: return QStringLiteral("sun.max.fill");
    case AppAppearance::Dark: return QStringLiteral("moon.fill");
    }
    return {};
}

} // namespace

ShellCommands::ShellCommands(AppState *appState, GenerationStore *generations, VideoStore *videos,
                             GalleryStore *gallery, CopilotStore *copilot, RootController *root, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
    , m_generations(generations)
    , m_videos(videos)
    , m_gallery(gallery)
    , m_copilot(copilot)
    , m_root(root)
{
    connect(appState, &AppState::userChanged, this, &ShellCommands::enabledChanged);
    connect(appState, &AppState::sectionChanged, this, &ShellCommands::sectionTitleChanged);
    connect(appState, &AppState::appearanceChanged, this, &ShellCommands::appearanceIconChanged);
    connect(generations, &GenerationStore::activeCountChanged, this, &ShellCommands::createBadgeChanged);
    connect(videos, &VideoStore::activeCountChanged, this, &ShellCommands::createBadgeChanged);

    // The split view is the one receiver of the refresh request, and it exists
    // only while the signed-in content is shown.
    NotificationCenter::shared().observe(NRNotification::refreshSection, this, [this] {
        if (m_root->screen() == RootController::Screen::Main)
            startRefresh();
    });
}

bool ShellCommands::enabled() const
{
    return m_appState->signedIn();
}

QVariantList ShellCommands::sections() const
{
    QVariantList list;
    int position = 0;
    for (const AppSection section : AppSections::allCases()) {
        ++position;
        list << QVariantMap{{QStringLiteral("section"), QVariant::fromValue(section)},
                            {QStringLiteral("title"), AppSections::title(section)},
                            {QStringLiteral("icon"), AppSections::icon(section)},
                            {QStringLiteral("shortcut"), QStringLiteral("Ctrl+%1").arg(position)}};
    }
    return list;
}

QVariantList ShellCommands::appearances() const
{
    QVariantList list;
    for (const AppAppearance a : {AppAppearance::System, AppAppearance::Light, AppAppearance::Dark})
        list << QVariantMap{{QStringLiteral("appearance"), int(a)},
                            {QStringLiteral("title"), appearanceTitle(a)},
                            {QStringLiteral("icon"), appearanceIconName(a)}};
    return list;
}

int ShellCommands::createBadge() const
{
    return m_generations->activeCount() + m_videos->activeCount();
}

QString ShellCommands::sectionTitle() const
{
    return AppSections::title(m_appState->section());
}

QString ShellCommands::appearanceIcon() const
{
    return appearanceIconName(m_appState->appearance());
}

QString ShellCommands::helpTitle() const
{
    return QStringLiteral("Sorvex帮助");
}

void ShellCommands::newGeneration()
{
    if (!enabled())
        return;
    // The image page may not exist yet (it is built by the switch to the
    // create section), so the request is also kept until the page takes it.
    m_appState->setSection(AppSection::Create);
    m_appState->setCreateTab(CreateTab::Image);
    setPromptFocusPending(true);
    NotificationCenter::shared().post(NRNotification::newGeneration);
    Q_EMIT promptFocusRequested();
}

bool ShellCommands::takePromptFocusRequest()
{
    if (!m_promptFocusPending)
        return false;
    setPromptFocusPending(false);
    m_appState->setSection(AppSection::Create);
    m_appState->setCreateTab(CreateTab::Image);
    return true;
}

void ShellCommands::clearPromptFocusRequest()
{
    setPromptFocusPending(false);
}

void ShellCommands::setPromptFocusPending(bool pending)
{
    if (m_promptFocusPending == pending)
        return;
    m_promptFocusPending = pending;
    Q_EMIT promptFocusPendingChanged();
}

void ShellCommands::pasteReferenceImage()
{
    if (enabled())
        NotificationCenter::shared().post(NRNotification::pasteReferenceImage);
}

void ShellCommands::refreshSection()
{
    if (enabled())
        NotificationCenter::shared().post(NRNotification::refreshSection);
}

void ShellCommands::selectSection(AppSections::AppSection section)
{
    if (enabled())
        m_appState->setSection(section);
}

void ShellCommands::openProfile()
{
    m_appState->setSection(AppSection::Profile);
}

void ShellCommands::setAppearance(int appearance)
{
    if (appearance < int(AppAppearance::System) || appearance > int(AppAppearance::Dark))
        return;
    m_appState->setAppearance(AppAppearance(appearance));
}

void ShellCommands::openHelp()
{
    const QUrl url = APIClient::shared().baseUrl();
    Q_EMIT helpOpened(url);
    if (url.isValid())
        QDesktopServices::openUrl(url);
}

void ShellCommands::startRefresh()
{
    refreshCurrentSection();
}

QCoro::Task<> ShellCommands::refreshCurrentSection()
{
    QPointer<ShellCommands> self(this);
    // What is refreshed, and the text that confirms it, is fixed before the
    // first suspension: switching sections meanwhile changes neither.
    const AppSection section = m_appState->section();
    const bool demo = m_appState->demoMode();

    std::optional<QString> failure;
    QString confirmation;
    switch (section) {
    case AppSection::Home:
    case AppSection::Create: {
        GenerationStore *generations = m_generations;
        VideoStore *videos = m_videos;
        // Named starters: GCC 12 mishandles temporaries inside a co_await expression.
        const auto startGenerations = [generations] { generations->refresh(); };
        const auto startVideos = [videos] { videos->refresh(); };
        failure = co_await reloadOutcome(generations, &GenerationStore::refreshFinished, startGenerations);
        if (!self)
            co_return;
        std::optional<QString> videoFailure = co_await reloadOutcome(videos, &VideoStore::refreshFinished, startVideos);
        if (!failure)
            failure = std::move(videoFailure);
        confirmation = QStringLiteral("已刷新创作数据");
        break;
    }
    case AppSection::Copilot: {
        CopilotStore *copilot = m_copilot;
        const auto start = [copilot] { copilot->refreshSessions(); };
        failure = co_await reloadOutcome(copilot, &CopilotStore::sessionsRefreshed, start);
        confirmation = QStringLiteral("会话列表已刷新");
        break;
    }
    case AppSection::Gallery: {
        GalleryStore *gallery = m_gallery;
        const auto start = [gallery] { gallery->reload(); };
        failure = co_await reloadOutcome(gallery, &GalleryStore::reloadFinished, start);
        confirmation = QStringLiteral("广场已刷新");
        break;
    }
    case AppSection::Profile: {
        if (demo) {
            confirmation = QStringLiteral("演示模式无需刷新");
            break;
        }
        AppState *state = m_appState;
        try {
            co_await state->refreshMe();
        } catch (const APIError &error) {
            failure = error.message;
        } catch (...) {
            failure = refreshFailedText;
        }
        if (!self)
            co_return;
        co_await state->account()->loadReferral();
        confirmation = QStringLiteral("账户信息已刷新");
        break;
    }
    }
    if (failure)
        ToastCenter::shared().show(*failure, true);
    else
        ToastCenter::shared().show(confirmation);
}

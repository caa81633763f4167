#include "App/ShellCommands.h"

#include "App/RootController.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/LinkOpener.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoStore.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"
#include "Shared/NotificationCenter.h"

#include <QPointer>
#include <QVariantMap>

#include <QCoro/QCoroSignal>

#include <memory>

namespace {

const QString refreshFailedText = QStringLiteral("刷新失败，请重试");

/// Runs one load of a store to its end and reads how it went from the
/// store's report, which comes before the load's task ends. A load that ends
/// without a report was overtaken by a newer one or dropped at session end:
/// cancelled. The report is watched only while the load runs, so nothing is
/// left waiting on a report that never comes.
template<typename Store, typename Report, typename Start>
QCoro::Task<RefreshOutcome> runLoad(Store* store, Report report, Start start)
{
    auto outcome = std::make_shared<std::optional<RefreshOutcome>>();
    const QMetaObject::Connection connection
        = QObject::connect(store, report, store, [outcome](bool ok, const QString& message) {
              if (!*outcome)
                  *outcome = ok ? RefreshOutcome::done()
                                : RefreshOutcome::failed(message.isEmpty() ? refreshFailedText : message);
          });
    try {
        QCoro::Task<> load = start();
        co_await std::move(load);
    } catch (...) {
        if (!*outcome)
            *outcome = RefreshOutcome::failed(refreshFailedText);
    }
    QObject::disconnect(connection);
    co_return outcome->value_or(RefreshOutcome::cancelled());
}

/// Returns once the for-you load that runs now has ended, however it ended.
QCoro::Task<> untilForYouSettles(QPointer<GalleryStore> gallery)
{
    while (gallery && gallery->forYouLoading())
        co_await qCoro(gallery.data(), &GalleryStore::forYouLoadingChanged);
}

QString appearanceTitle(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System:
        return QStringLiteral("跟随系统");
    case AppAppearance::Light:
        return QStringLiteral("浅色");
    case AppAppearance::Dark:
        return QStringLiteral("深色");
    }
    return {};
}

QString appearanceIconName(AppAppearance appearance)
{
    switch (appearance) {
    case AppAppearance::System:
        return QStringLiteral("circle.lefthalf.filled");
    case AppAppearance::Light:
        return QStringLiteral("sun.max.fill");
    case AppAppearance::Dark:
        return QStringLiteral("moon.fill");
    }
    return {};
}

} // namespace

ShellCommands::ShellCommands(AppState* appState, GenerationStore* generations, VideoStore* videos,
    GalleryStore* gallery, CopilotStore* copilot, RootController* root, QObject* parent)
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
            refreshAndReport();
    });
    NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { m_sessions.bump(); });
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
        list << QVariantMap { { QStringLiteral("section"), QVariant::fromValue(section) },
            { QStringLiteral("title"), AppSections::title(section) },
            { QStringLiteral("icon"), AppSections::icon(section) },
            { QStringLiteral("shortcut"), QStringLiteral("Ctrl+%1").arg(position) } };
    }
    return list;
}

QVariantList ShellCommands::appearances() const
{
    QVariantList list;
    for (const AppAppearance a : { AppAppearance::System, AppAppearance::Light, AppAppearance::Dark })
        list << QVariantMap { { QStringLiteral("appearance"), int(a) }, { QStringLiteral("title"), appearanceTitle(a) },
            { QStringLiteral("icon"), appearanceIconName(a) } };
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
    LinkOpener::shared().openServicePage();
}

QCoro::Task<> ShellCommands::refreshAndReport()
{
    QCoro::Task<RefreshOutcome> run = refreshCurrentSection();
    const RefreshOutcome outcome = co_await std::move(run);
    switch (outcome.kind) {
    case RefreshOutcome::Kind::Done:
        ToastCenter::shared().show(outcome.text);
        break;
    case RefreshOutcome::Kind::Failed:
        ToastCenter::shared().show(outcome.text, true);
        break;
    case RefreshOutcome::Kind::Cancelled:
        break;
    }
}

QCoro::Task<RefreshOutcome> ShellCommands::refreshCurrentSection()
{
    QPointer<ShellCommands> self(this);
    // What is refreshed, and the text that confirms it, is fixed before the
    // first suspension: switching sections meanwhile changes neither.
    const AppSection section = m_appState->section();
    const bool demo = m_appState->demoMode();
    const LatestReply::Ticket session = m_sessions.watch();
    const QList<QPointer<QObject>> pages = SectionRefresh::registeredReloaders();
    // The account that asked is gone: whatever comes back is not worth a word.
    // The user is cleared before the session end is announced, and a store may
    // finish its cancelled load while the announcement is still going round.
    const auto sessionEnded = [self, session] { return !session.current() || !self->m_appState->signedIn(); };

    std::optional<QString> failure;
    // A step overtaken by a newer load of the same store is no failure: the
    // newer load brings the list.
    const auto note = [&failure](const RefreshOutcome& step) {
        if (step.kind == RefreshOutcome::Kind::Failed && !failure)
            failure = step.text;
    };
    QString confirmation;
    switch (section) {
    case AppSection::Home:
    case AppSection::Create: {
        GenerationStore* generations = m_generations;
        VideoStore* videos = m_videos;
        // Named starters: GCC 12 mishandles temporaries inside a co_await expression.
        const auto startGenerations = [generations, demo] { return generations->refresh(demo); };
        const auto startVideos = [videos, demo] { return videos->refresh(demo); };
        const RefreshOutcome images
            = co_await runLoad(generations, &GenerationStore::refreshFinished, startGenerations);
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        note(images);
        const RefreshOutcome clips = co_await runLoad(videos, &VideoStore::refreshFinished, startVideos);
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        note(clips);
        confirmation = QStringLiteral("已刷新创作数据");
        break;
    }
    case AppSection::Copilot: {
        CopilotStore* copilot = m_copilot;
        const auto start = [copilot] { return copilot->refreshSessions(); };
        const RefreshOutcome step = co_await runLoad(copilot, &CopilotStore::sessionsRefreshed, start);
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        note(step);
        confirmation = QStringLiteral("会话列表已刷新");
        break;
    }
    case AppSection::Gallery: {
        GalleryStore* gallery = m_gallery;
        // The feed on screen: a failed for-you feed is loaded again, not
        // left behind the latest feed's reload.
        if (gallery->tab() == GalleryStore::Tab::ForYou) {
            // A load already running answers for this refresh; one its page
            // gave up on answers nothing, and the feed is loaded anew.
            RefreshOutcome step = RefreshOutcome::cancelled();
            if (gallery->forYouLoading()) {
                const auto running = [gallery] { return untilForYouSettles(gallery); };
                step = co_await runLoad(gallery, &GalleryStore::forYouFinished, running);
                if (sessionEnded())
                    co_return RefreshOutcome::cancelled();
            }
            if (step.kind == RefreshOutcome::Kind::Cancelled) {
                const auto start = [gallery, demo] { return gallery->loadForYou(demo, true); };
                step = co_await runLoad(gallery, &GalleryStore::forYouFinished, start);
                if (sessionEnded())
                    co_return RefreshOutcome::cancelled();
            }
            note(step);
        } else {
            const auto start = [gallery, demo] { return gallery->reload(demo); };
            const RefreshOutcome step = co_await runLoad(gallery, &GalleryStore::reloadFinished, start);
            if (sessionEnded())
                co_return RefreshOutcome::cancelled();
            note(step);
        }
        confirmation = QStringLiteral("广场已刷新");
        break;
    }
    case AppSection::Profile: {
        if (demo) {
            confirmation = QStringLiteral("演示模式无需刷新");
            break;
        }
        AppState* state = m_appState;
        const auto refreshed = co_await outcomeOf(state->refreshMe());
        if (!refreshed.ok() && !(refreshed.error && refreshed.error->cancelled))
            failure = refreshed.failureText(refreshFailedText);
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        const std::optional<QString> referral = co_await state->account()->loadReferral();
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        if (referral && !failure)
            failure = referral;
        confirmation = QStringLiteral("账户信息已刷新");
        break;
    }
    }

    // Then the pages on screen that reload on this command, in turn.
    for (const QPointer<QObject>& page : pages) {
        auto* reloader = page ? qobject_cast<SectionReloader*>(page.data()) : nullptr;
        if (!reloader)
            continue;
        RefreshOutcome step;
        try {
            QCoro::Task<RefreshOutcome> reload = reloader->reloadSection();
            step = co_await std::move(reload);
        } catch (...) {
            step = RefreshOutcome::failed(refreshFailedText);
        }
        if (sessionEnded())
            co_return RefreshOutcome::cancelled();
        note(step);
    }

    if (failure)
        co_return RefreshOutcome::failed(*failure);
    co_return RefreshOutcome::done(confirmation);
}

#include "moc_ShellCommands.cpp"

#include "App/SorvexApplication.h"

#include "App/AccountArea.h"
#include "App/RootController.h"
#include "App/ShellCommands.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/ExportFolder.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GalleryStore.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Core/Voice/NRVoiceTranscriber.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Drama/DramaStore.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/NotificationCenter.h"

#include <QJSEngine>

#include <csignal>

namespace {
SorvexApplication* g_current = nullptr;

template<typename T, typename... Args> T* lazily(std::unique_ptr<T>& slot, Args&&... args)
{
    if (!slot) {
        slot = std::make_unique<T>(std::forward<Args>(args)...);
        // Owned here for the life of the process, whatever QML does with it.
        QJSEngine::setObjectOwnership(slot.get(), QJSEngine::CppOwnership);
    }
    return slot.get();
}
} // namespace

SorvexApplication::SorvexApplication(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    // No store is made here: each is made when it is first read.
    g_current = this;
    if (m_options.appearance)
        Brand::shared().setAppearance(AppAppearances::rawValue(*m_options.appearance));
}

SorvexApplication::~SorvexApplication()
{
    if (g_current == this)
        g_current = nullptr;
    // The controllers observe the stores: they go first.
    m_account.reset();
    m_commands.reset();
    m_root.reset();
}

SorvexApplication* SorvexApplication::current()
{
    return g_current;
}

SorvexApplication* SorvexApplication::create(QQmlEngine*, QJSEngine*)
{
    SorvexApplication* app = g_current;
    if (app)
        QJSEngine::setObjectOwnership(app, QJSEngine::CppOwnership);
    return app;
}

void SorvexApplication::start()
{
#ifdef SIGXFSZ
    // A write past a file-size limit (ulimit -f) then fails with "file too
    // large" and the save tells why; the signal would end the program instead.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    // Before any save of this run: what a save of an ended run held goes.
    ExportFolder::sweepLeftovers();
    appState();
    genStore();
    galleryStore();
    createDraft();
    videoStore();
    videoDraft();
    copilotStore();
    industryStore();
    dramaStore();
    foldStore();
    enterpriseStore();
    ensureShell();
    if (m_options.demoMode)
        m_appState->enterDemoMode();
    if (m_options.section)
        m_appState->setSection(*m_options.section);
    else if (m_options.page)
        m_appState->setSection(AppSection::Profile);
    if (m_options.createTab) {
        m_appState->setCreateTab(*m_options.createTab);
        m_appState->setSection(AppSection::Create);
    }
}

AppState* SorvexApplication::appState()
{
    if (m_appState)
        return m_appState.get();
    AppState* state = lazily(m_appState);

    // The palette follows the preference, unless a start-up switch chose one;
    // a later choice of the user applies either way.
    if (!m_options.appearance)
        Brand::shared().setAppearance(AppAppearances::rawValue(state->appearance()));
    connect(state, &AppState::appearanceChanged, this,
        [state] { Brand::shared().setAppearance(AppAppearances::rawValue(state->appearance())); });

    const auto syncBalance = [state] {
        const auto& credits = state->credits();
        ChargeNoticeCenter::shared().setBalance(credits ? std::optional<qint64>(credits->balance) : std::nullopt);
    };
    connect(state, &AppState::creditsChanged, this, syncBalance);
    syncBalance();

    connect(state, &AppState::toastRequested, this,
        [](const QString& text, bool isError) { ToastCenter::shared().show(text, isError); });

    NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { stopSessionWork(); });
    // A demo session and a real one share no jobs, in either direction.
    connect(state, &AppState::demoModeChanged, this, &SorvexApplication::stopSessionWork);
    return state;
}

GenerationStore* SorvexApplication::genStore()
{
    return lazily(m_genStore, appState());
}

GalleryStore* SorvexApplication::galleryStore()
{
    return lazily(m_galleryStore, appState());
}

CreateDraft* SorvexApplication::createDraft()
{
    return lazily(m_createDraft);
}

VideoStore* SorvexApplication::videoStore()
{
    return lazily(m_videoStore, appState());
}

VideoDraft* SorvexApplication::videoDraft()
{
    return lazily(m_videoDraft);
}

CopilotStore* SorvexApplication::copilotStore()
{
    const bool fresh = !m_copilotStore;
    CopilotStore* store = lazily(m_copilotStore, appState());
    // Voice messages are transcribed on this machine only.
    if (fresh)
        store->setVoiceTranscriber(std::make_shared<NRSpeechTranscriber>());
    return store;
}

IndustryStore* SorvexApplication::industryStore()
{
    return lazily(m_industryStore, appState());
}

DramaStore* SorvexApplication::dramaStore()
{
    const bool fresh = !m_dramaStore;
    DramaStore* store = lazily(m_dramaStore);
    // The simulation answers in demo mode, the service otherwise.
    if (fresh)
        store->followDemoMode(appState());
    return store;
}

FoldStore* SorvexApplication::foldStore()
{
    return lazily(m_foldStore);
}

EnterpriseStore* SorvexApplication::enterpriseStore()
{
    return lazily(m_enterpriseStore);
}

void SorvexApplication::ensureShell()
{
    if (m_root)
        return;
    lazily(m_root, appState());
    lazily(m_commands, appState(), genStore(), videoStore(), galleryStore(), copilotStore(), m_root.get());
    lazily(m_account, appState());
}

RootController* SorvexApplication::root()
{
    ensureShell();
    return m_root.get();
}

ShellCommands* SorvexApplication::commands()
{
    ensureShell();
    return m_commands.get();
}

AccountArea* SorvexApplication::account()
{
    ensureShell();
    return m_account.get();
}

void SorvexApplication::windowContentShown()
{
    appState()->startBootstrap();
}

void SorvexApplication::stopSessionWork()
{
    // In this order; the job lists go too, so that the next account never
    // sees the last one's jobs (nor their count in the sidebar).
    if (m_genStore)
        m_genStore->resetForSessionEnd();
    if (m_videoStore)
        m_videoStore->resetForSessionEnd();
    if (m_galleryStore)
        m_galleryStore->resetForSessionEnd();
    if (m_dramaStore)
        m_dramaStore->stopAll();
    if (m_foldStore)
        m_foldStore->stopAll();
    if (m_enterpriseStore)
        m_enterpriseStore->stopAll();
    if (m_commands)
        m_commands->clearPromptFocusRequest();
}

#include "moc_SorvexApplication.cpp"

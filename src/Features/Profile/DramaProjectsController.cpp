/*
 * Puts a project list owned by DramaStore before a view: it keeps no copy, but reads content and
 * error text from the store and forwards the store's signals as `contentChanged`. Store and
 * account are set separately, and neither setter loads anything; `start()` does, once both are
 * there and a user is signed in. Demo mode is read from the account at each call and handed to the
 * store.
 */
#include "Features/Profile/DramaProjectsController.h"

#include "Core/State/AppState.h"
#include "Features/Drama/DramaStore.h"

DramaProjectsController::DramaProjectsController(QObject* parent)
    : QObject(parent)
{
}

DramaProjectsController::~DramaProjectsController() = default;

void DramaProjectsController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void DramaProjectsController::setStore(DramaStore* store)
{
    if (m_store == store)
        return;
    // Drops every connection from the old store, so a replaced store can no longer raise
    // `contentChanged` here.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (store) {
        connect(store, &DramaStore::projectsChanged, this, &DramaProjectsController::contentChanged);
        connect(store, &DramaStore::listLoadingChanged, this, &DramaProjectsController::contentChanged);
        connect(store, &DramaStore::listErrorChanged, this, &DramaProjectsController::contentChanged);
    }
    Q_EMIT storeChanged();
    // Content differs as soon as the store does, before it signals anything: without a store it
    // reads as Empty.
    Q_EMIT contentChanged();
}

bool DramaProjectsController::demo() const
{
    return m_appState && m_appState->demoMode();
}

DramaStore::ListContent DramaProjectsController::content() const
{
    return m_store ? m_store->listContent() : DramaStore::ListContent::Empty;
}

QString DramaProjectsController::errorText() const
{
    return m_store ? m_store->listErrorText() : QString();
}

void DramaProjectsController::setOpenTarget(const QString& id)
{
    if (m_openTarget == id)
        return;
    m_openTarget = id;
    Q_EMIT openTargetChanged();
}

void DramaProjectsController::start()
{
    if (!m_store || !m_appState || !m_appState->user())
        return;
    m_store->loadProjects(demo(), m_life.token());
}

void DramaProjectsController::goCreate()
{
    if (!m_appState)
        return;
    // The tab is set before the section, so Drama is already chosen when the section turns to
    // Create.
    if (m_appState->createTab() != CreateTab::Drama)
        m_appState->setCreateTab(CreateTab::Drama);
    if (m_appState->section() != AppSection::Create)
        m_appState->setSection(AppSection::Create);
}

void DramaProjectsController::deleteProject(const QString& id)
{
    // Unlike the load in `start()`, a deletion is given no token of `m_life`.
    if (m_store)
        m_store->startDeleteProject(id, demo());
}

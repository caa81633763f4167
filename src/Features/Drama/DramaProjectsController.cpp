/*
 * Connects the account page to the shared store's project list and to the app state.
 * DramaListState watches the list, and its one change signal is passed on for both content and
 * errorText. Store and app state are not owned and may be null, in which case the actions do
 * nothing.
 */
#include "Features/Drama/DramaProjectsController.h"

#include "Core/State/AppState.h"
#include "Features/Drama/DramaStore.h"

DramaProjectsController::DramaProjectsController(QObject* parent)
    : QObject(parent)
{
    connect(&m_listState, &DramaListState::changed, this, &DramaProjectsController::contentChanged);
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
    m_store = store;
    // Done before the signal, so listeners read the new store's content; a null store detaches the
    // old list.
    m_listState.setList(store ? store->list() : nullptr);
    Q_EMIT storeChanged();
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
    m_listState.load();
}

void DramaProjectsController::goCreate()
{
    if (!m_appState)
        return;
    // The tab is chosen first, so the create section already stands on drama when it opens.
    if (m_appState->createTab() != CreateTab::Drama)
        m_appState->setCreateTab(CreateTab::Drama);
    if (m_appState->section() != AppSection::Create)
        m_appState->setSection(AppSection::Create);
}

void DramaProjectsController::deleteProject(const QString& id)
{
    if (m_store)
        m_store->list()->deleteProject(id);
}

#include "moc_DramaProjectsController.cpp"

/*
 * Drives the conversation list: two filters split the store's one session model into archived and
 * unarchived rows, and the controller turns taps into store calls. A tap that would open a
 * conversation is first checked against a reply in progress, and a sheet is asked to close whether
 * or not anything opened. Deleting takes two steps, with the row's id held between the question
 * and the answer. The store and the application state are held weakly and can be swapped; a swap
 * drops the old connections and has the local hint read again.
 */
#include "Features/Copilot/CopilotSessionsController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"

CopilotSessionFilter::CopilotSessionFilter(QObject* parent)
    : QSortFilterProxyModel(parent)
{
    setDynamicSortFilter(true);
    // count() is the proxy's rowCount(), so a change in the rows has to be passed on as
    // countChanged, or bindings keep the old number.
    for (auto signal : { &QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved })
        connect(this, signal, this, &CopilotSessionFilter::countChanged);
    // Setting another source model resets the proxy without any row signals.
    connect(this, &QAbstractItemModel::modelReset, this, &CopilotSessionFilter::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &CopilotSessionFilter::countChanged);
}

void CopilotSessionFilter::setArchived(bool archived)
{
    if (archived == m_archived)
        return;
    // Set before the filter runs again, because filterAcceptsRow compares each row with this
    // member.
    m_archived = archived;
    invalidateFilter();
    Q_EMIT archivedChanged();
    Q_EMIT countChanged();
}

bool CopilotSessionFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // sourceRow counts in the source model, so the index must come from there and not from the
    // proxy.
    const QModelIndex index = sourceModel()->index(sourceRow, 0, sourceParent);
    return index.data(CopilotSessionModel::ArchivedRole).toBool() == m_archived;
}

// ---------------------------------------------------------------------------

const QString CopilotSessionsController::deleteMessage = QStringLiteral("会话和它的全部消息都会被删除，不可恢复。");
const QString CopilotSessionsController::busyText = QStringLiteral("阿澜还在回复，先点「停止生成」再切换会话");

CopilotSessionsController::CopilotSessionsController(QObject* parent)
    : QObject(parent)
{
    // m_active keeps the default, false, so between them the two filters show each session exactly
    // once.
    m_archived.setArchived(true);
}

void CopilotSessionsController::setStore(CopilotStore* store)
{
    if (store == m_store)
        return;
    // Without this the replaced store would go on emitting modeChanged here. On the first call the
    // connection is still empty and disconnecting it does nothing.
    disconnect(m_storeConnection);
    m_store = store;
    if (store)
        m_storeConnection
            = connect(store, &CopilotStore::useServerChanged, this, &CopilotSessionsController::modeChanged);
    // Both groups filter the same model, so a session whose archived flag changes moves from one
    // list to the other.
    m_active.setSourceModel(store ? store->sessionsModel() : nullptr);
    m_archived.setSourceModel(store ? store->sessionsModel() : nullptr);
    Q_EMIT storeChanged();
    Q_EMIT modeChanged();
}

void CopilotSessionsController::setAppState(AppState* appState)
{
    if (appState == m_appState)
        return;
    disconnect(m_userConnection);
    disconnect(m_demoConnection);
    m_appState = appState;
    if (appState) {
        // showsLocalHint reads both the user and the demo mode, so a change of either one must
        // announce modeChanged.
        m_userConnection = connect(appState, &AppState::userChanged, this, &CopilotSessionsController::modeChanged);
        m_demoConnection = connect(appState, &AppState::demoModeChanged, this, &CopilotSessionsController::modeChanged);
    }
    Q_EMIT appStateChanged();
    Q_EMIT modeChanged();
}

void CopilotSessionsController::setEmbedded(bool embedded)
{
    if (embedded == m_embedded)
        return;
    m_embedded = embedded;
    Q_EMIT embeddedChanged();
}

bool CopilotSessionsController::showsLocalHint() const
{
    // Without an application state (the development harness) the store's mode tells.
    if (!m_appState)
        return !(m_store && m_store->useServer());
    // Only a user outside demo mode hides the hint: a user in demo mode gives !(true && false),
    // which shows it.
    return !(m_appState->user() && !m_appState->demoMode());
}

QString CopilotSessionsController::deleteQuestion() const
{
    return QStringLiteral("删除会话「") + m_confirmDeleteTitle + QStringLiteral("」？");
}

void CopilotSessionsController::startNewConversation()
{
    if (m_store)
        m_store->newConversation();
    if (!m_embedded)
        Q_EMIT closeRequested();
}

// With no id the last test cannot match, so a reply coming in always refuses. With an id, the open
// conversation's own row still passes.
bool CopilotSessionsController::refusedWhileReplying(const std::optional<QString>& id)
{
    // The store opens nothing while a reply comes in; the user is told why
    // instead of a click that seems lost. The open conversation's own row
    // has nothing to switch to.
    if (!m_store || !m_store->sending() || (id && id == m_store->currentSessionId()))
        return false;
    ToastCenter::shared().show(busyText, true);
    return true;
}

void CopilotSessionsController::openConversation(const QString& id)
{
    // Refused or not, the sheet closes: at once after a refusal, otherwise when openThenClose has
    // finished.
    if (!refusedWhileReplying(id)) {
        openThenClose(id);
        return;
    }
    if (!m_embedded)
        Q_EMIT closeRequested();
}

// The id is taken by value, since the coroutine may resume after the caller's string is gone.
QCoro::Task<> CopilotSessionsController::openThenClose(QString id)
{
    // The controller can be destroyed while the session loads; this pointer is then null and
    // nothing is emitted.
    QPointer<CopilotSessionsController> self(this);
    if (QPointer<CopilotStore> store = m_store) {
        try {
            co_await store->openSession(id);
        } catch (...) {
        }
    }
    // The sheet closes even when opening failed (a toast says why) or did nothing.
    if (self && !self->m_embedded)
        Q_EMIT self->closeRequested();
}

void CopilotSessionsController::openHistory(const QString& id)
{
    if (m_store && !refusedWhileReplying(std::nullopt))
        m_store->openLocalArchive(id);
    if (!m_embedded)
        Q_EMIT closeRequested();
}

void CopilotSessionsController::toggleArchived(const QString& id, bool archived)
{
    // The argument is the row's present state and the store wants the new one, hence the negation:
    // an archived row (true) is sent false and is restored.
    if (m_store)
        m_store->startArchiveSession(id, !archived);
}

void CopilotSessionsController::askDelete(const QString& id, const QString& title)
{
    m_confirmDeleteId = id;
    m_confirmDeleteTitle = title;
    Q_EMIT confirmDeleteChanged();
}

void CopilotSessionsController::confirmDelete()
{
    // Taking the id out before anything else makes a second confirmation find nothing, so one
    // question starts at most one deletion. The title stays until the next askDelete.
    const std::optional<QString> id = std::exchange(m_confirmDeleteId, std::nullopt);
    if (!id)
        return;
    Q_EMIT confirmDeleteChanged();
    if (m_store)
        m_store->startDeleteSession(*id);
}

void CopilotSessionsController::cancelDelete()
{
    if (!m_confirmDeleteId)
        return;
    m_confirmDeleteId.reset();
    Q_EMIT confirmDeleteChanged();
}

#include "moc_CopilotSessionsController.cpp"

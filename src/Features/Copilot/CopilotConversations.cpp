/*
 * Keeps the conversation list and the messages of the open conversation, either from the service
 * or from records on this machine. bootstrap picks the mode from the account, clears what was
 * shown when mode or account changes, loads the list and opens the first unarchived conversation.
 * In service mode m_unsent holds what the service has not taken, and conversations that exist only
 * there are listed ahead of the service's rows. Work that waits on the service holds a ticket and
 * checks it afterwards, so an outdated reply is dropped. The round hooks let a conversation change
 * end the round that belongs to the previous one.
 */
#include "Features/Copilot/CopilotConversations.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/NotificationCenter.h"

#include <algorithm>

namespace {

void toastError(const QString& text)
{
    ToastCenter::shared().show(text, true);
}

} // namespace

CopilotConversations::CopilotConversations(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
    m_records.load();
    NotificationCenter::shared().observe(NRNotification::sessionTerminated, this, [this] { onSessionTerminated(); });
}

CopilotConversations::~CopilotConversations() = default;

// Either hook may be empty: without the first no round counts as running, and without the second
// supersedeRound does nothing.
void CopilotConversations::setRoundHooks(std::function<bool()> running, std::function<void()> supersede)
{
    m_roundRunning = std::move(running);
    m_supersedeRound = std::move(supersede);
}

// State ------------------------------------------------------------------------

void CopilotConversations::setMessages(const QList<CopilotMessage>& messages)
{
    m_messages.setList(messages);
}

void CopilotConversations::setCurrentSessionId(const std::optional<QString>& id)
{
    if (id == m_currentSessionId)
        return;
    m_currentSessionId = id;
    Q_EMIT currentSessionIdChanged();
}

void CopilotConversations::setSessionsLoaded(bool loaded)
{
    if (loaded == m_sessionsLoaded)
        return;
    m_sessionsLoaded = loaded;
    Q_EMIT sessionsLoadedChanged();
}

void CopilotConversations::setViewingLocalArchive(bool viewing)
{
    if (viewing == m_viewingLocalArchive)
        return;
    m_viewingLocalArchive = viewing;
    Q_EMIT viewingLocalArchiveChanged();
}

void CopilotConversations::setUseServer(bool useServer)
{
    if (useServer == m_useServer)
        return;
    m_useServer = useServer;
    // Refreshed before the signal, so a listener to useServerChanged already finds the archives of
    // the new mode.
    refreshLocalArchives();
    Q_EMIT useServerChanged();
}

// The service's rows are remembered apart from the shown list, so showLocalOnlyChange can rebuild
// it without another fetch. Pass the service's rows alone: the local-only ones are put in front
// here and would otherwise appear twice.
void CopilotConversations::showServiceRows(const QList<CopilotSessionSummary>& rows)
{
    m_serviceRows = rows;
    m_sessions.setList(m_unsent.localOnlyRows() + rows);
    m_records.rowsReplaced();
}

void CopilotConversations::showLocalOnlyChange()
{
    if (m_useServer)
        showServiceRows(m_serviceRows);
}

bool CopilotConversations::openIsLocalOnly() const
{
    return m_useServer && m_currentSessionId && CopilotUnsentRecords::isLocalOnly(*m_currentSessionId);
}

void CopilotConversations::refreshLocalArchives()
{
    // Local mode leaves this list empty, since its records are opened from the conversation list
    // itself.
    m_localArchives.setList(
        m_useServer ? CopilotLocalRecords::project(m_records.values()) : QList<CopilotSessionSummary>());
}

void CopilotConversations::supersedeRound()
{
    if (m_supersedeRound)
        m_supersedeRound();
}

void CopilotConversations::startLocalRecord()
{
    if (m_useServer)
        return;
    // The new id must be set first, because persistLocal saves the messages under the current id.
    setCurrentSessionId(m_records.startRecord(m_messages.list()));
    persistLocal();
}

void CopilotConversations::persistLocal()
{
    if (!m_useServer) {
        m_records.save(m_currentSessionId, m_messages.list());
        return;
    }
    // From here on just a local-only conversation matters: its row is built from m_unsent, while a
    // service row does not depend on it.
    if (!m_currentSessionId || !m_unsent.keep(*m_currentSessionId, m_messages.list()))
        return;
    if (!CopilotUnsentRecords::isLocalOnly(*m_currentSessionId))
        return;
    // A conversation kept only here lasts as long as something in it waits.
    if (!m_unsent.contains(*m_currentSessionId))
        setCurrentSessionId(std::nullopt);
    showLocalOnlyChange();
}

// Needs service mode with no conversation open. The new id is opened only once m_unsent is seen to
// hold it; otherwise the messages stay on screen without an id.
void CopilotConversations::keepUnsentAsNewConversation()
{
    if (!m_useServer || m_currentSessionId)
        return;
    const QString id = m_unsent.startLocalOnly(m_messages.list());
    if (!m_unsent.contains(id))
        return;
    setCurrentSessionId(id);
    showLocalOnlyChange();
}

void CopilotConversations::adoptServiceId(const QString& serviceId)
{
    // This must come before the id changes, as both the test and the id to adopt from are read
    // from m_currentSessionId.
    if (openIsLocalOnly())
        m_unsent.adopt(*m_currentSessionId, serviceId);
    setCurrentSessionId(serviceId);
    showLocalOnlyChange();
}

void CopilotConversations::showFixture(
    bool server, const QList<CopilotSessionSummary>& sessions, const QList<CopilotLocalSession>& local)
{
    m_records.showFixture(local);
    m_unsent.showFixture();
    resetShown();
    // Set to the opposite first, so setUseServer sees a change and refreshes the archives and
    // signals even when the mode is already right. With server true and m_useServer true, the flag
    // goes to false here and back to true in the call.
    m_useServer = !server;
    setUseServer(server);
    m_owner.reset();
    if (server)
        showServiceRows(sessions);
    else
        m_records.reprojectAll();
    setSessionsLoaded(true);
    // Looks at the first row alone: if that one is archived nothing is opened, whereas
    // restoreLatestSessionIfNeeded searches on.
    if (!m_sessions.list().isEmpty() && !m_sessions.list().constFirst().archived)
        setCurrentSessionId(m_sessions.list().constFirst().id);
}

// Modes ------------------------------------------------------------------------

void CopilotConversations::resetShown()
{
    // A round of what was shown before never writes into what comes next.
    supersedeRound();
    // The three counters cover edits, list loads and opens in that order, so replies awaited for
    // any of them fail their ticket check. The list's rows are not touched here; a caller that
    // changes account clears them itself.
    m_shown.bump();
    m_lists.bump();
    m_opens.bump();
    setCurrentSessionId(std::nullopt);
    setMessages({});
    setSessionsLoaded(false);
    setViewingLocalArchive(false);
}

void CopilotConversations::onSessionTerminated()
{
    // A clean slate: nothing of the old account stays on screen, and no reply
    // still on its way for it is applied. The records on the machine stay.
    resetShown();
    if (m_useServer) {
        // m_unsent moves to the empty owner first, so the rebuilt list cannot show the old
        // account's local-only rows.
        m_unsent.open(QString());
        showServiceRows({});
        // An unset owner differs even from the empty one, so the next bootstrap starts over
        // although the same account may sign in again.
        m_owner.reset();
    }
}

QCoro::Task<> CopilotConversations::bootstrap()
{
    // Service mode needs a signed-in user outside demo mode. In local mode the owner is the empty
    // string.
    const bool wantServer = m_appState && m_appState->user() && !m_appState->demoMode();
    const QString owner = wantServer ? m_appState->user()->id : QString();
    if (wantServer != m_useServer || m_owner != owner) {
        // True when the mode stays but the owner differs, or when service mode is left with an
        // owner set. Going from user a to user b gives true; signing in from local mode gives
        // false.
        const bool accountChange = wantServer == m_useServer || (m_useServer && m_owner.has_value());
        if (accountChange && m_useServer) {
            // Another account's rows and round never reach this one.
            supersedeRound();
            showServiceRows({});
        }
        resetShown();
        m_unsent.open(owner);
        setUseServer(wantServer);
        m_owner = owner;
        // Repeated because the call above still put the old owner's local-only rows in front;
        // m_unsent now belongs to the new owner.
        if (accountChange && m_useServer)
            showServiceRows({});
    }
    if (m_sessionsLoaded)
        co_return;
    // Set before the wait, so a second bootstrap arriving meanwhile returns above and does not
    // load again.
    setSessionsLoaded(true);

    if (m_useServer) {
        // No value means the load was overtaken, so this call leaves both the loaded flag and the
        // open conversation alone.
        const std::optional<ListOutcome> loaded = co_await loadServiceRows();
        if (!loaded)
            co_return;
        // A failed first load is tried again by the next bootstrap.
        if (!loaded->ok())
            setSessionsLoaded(false);
    } else {
        m_records.reprojectAll();
    }
    // Runs after a failed load too, as rows kept only here can still be opened.
    co_await restoreLatestSessionIfNeeded();
}

QCoro::Task<> CopilotConversations::restoreLatestSessionIfNeeded()
{
    // An open id, messages that have no id yet, or an archive being read all count as in use and
    // are not replaced.
    if (m_currentSessionId || !m_messages.list().isEmpty() || m_viewingLocalArchive)
        co_return;
    const QList<CopilotSessionSummary>& rows = m_sessions.list();
    const auto first
        = std::find_if(rows.cbegin(), rows.cend(), [](const CopilotSessionSummary& row) { return !row.archived; });
    if (first == rows.cend())
        co_return;
    const CopilotSessionSummary row = *first;
    if (m_useServer) {
        // With no messages on the service there is nothing to fetch, so what m_unsent keeps is
        // shown by itself.
        if (row.messageCount < 1) {
            setCurrentSessionId(row.id);
            setMessages(m_unsent.of(row.id));
            co_return;
        }
        co_await openSession(row.id);
        co_return;
    }
    const qsizetype index = m_records.indexOf(row.id);
    if (index < 0)
        co_return;
    setCurrentSessionId(row.id);
    setMessages(m_records.at(index).messages);
}

QCoro::Task<> CopilotConversations::refreshServerSessions()
{
    // On a failure the list stays as it was.
    if (m_useServer)
        co_await loadServiceRows();
}

// Gives no value when the request was overtaken, and otherwise the outcome, failed or not, so
// callers can tell the two apart. The shown rows change only on success.
QCoro::Task<std::optional<CopilotConversations::ListOutcome>> CopilotConversations::loadServiceRows()
{
    const LatestReply::Ticket mine = m_lists.take();
    ListOutcome loaded = co_await outcomeOf(CopilotService::fetchSessions());
    if (!mine.current())
        co_return std::nullopt;
    if (loaded.ok())
        showServiceRows(*loaded.reply);
    co_return loaded;
}

QCoro::Task<> CopilotConversations::refreshSessions()
{
    if (!m_useServer) {
        m_records.reprojectAll();
        Q_EMIT sessionsRefreshed(true, {});
        co_return;
    }
    // An overtaken refresh sends no signal, as its outcome no longer describes the list.
    const std::optional<ListOutcome> loaded = co_await loadServiceRows();
    if (loaded)
        Q_EMIT sessionsRefreshed(loaded->ok(), loaded->failureText(QString()));
}

// Conversations ----------------------------------------------------------------

QCoro::Task<> CopilotConversations::openSession(QString id)
{
    if (m_roundRunning && m_roundRunning())
        co_return;
    setViewingLocalArchive(false);
    // Taken ahead of the mode branches, so an open that needs no service also overrides one still
    // loading. If A is being fetched and local-only B opens at once, A's reply then finds its
    // ticket outdated and is dropped.
    const LatestReply::Ticket mine = m_opens.take();
    if (m_useServer && CopilotUnsentRecords::isLocalOnly(id)) {
        // Kept only here: nothing to ask the service.
        if (!m_unsent.contains(id))
            co_return;
        supersedeRound();
        setCurrentSessionId(id);
        setMessages(m_unsent.of(id));
        co_return;
    }
    if (!m_useServer) {
        const qsizetype index = m_records.indexOf(id);
        if (index < 0)
            co_return;
        // A stopped round whose stream is still ending belongs to what was open.
        supersedeRound();
        setCurrentSessionId(id);
        setMessages(m_records.at(index).messages);
        co_return;
    }
    const auto loaded = co_await outcomeOf(CopilotService::fetchSessionMessages(id));
    if (!mine.current())
        co_return;
    if (!loaded.ok()) {
        toastError(loaded.failureText(QStringLiteral("会话加载失败，请重试")));
        co_return;
    }
    // Left until the reply has arrived and is good, so a failed load keeps the open id, its
    // messages and its round.
    supersedeRound();
    setCurrentSessionId(id);
    // What the service never took comes after what it holds.
    setMessages(*loaded.reply + m_unsent.of(id));
}

void CopilotConversations::newConversation()
{
    supersedeRound();
    // Without this, a conversation still loading would replace the new empty one when its reply
    // arrives.
    m_opens.bump();
    setCurrentSessionId(std::nullopt);
    setMessages({});
    setViewingLocalArchive(false);
}

void CopilotConversations::openLocalArchive(const QString& id)
{
    if (!m_useServer || (m_roundRunning && m_roundRunning()))
        return;
    const qsizetype index = m_records.indexOf(id);
    if (index < 0)
        return;
    supersedeRound();
    m_opens.bump();
    // With no open id, persistLocal stops at its id check in service mode and does not store the
    // archive's messages as unsent.
    setCurrentSessionId(std::nullopt);
    setMessages(m_records.at(index).messages);
    setViewingLocalArchive(true);
}

QCoro::Task<> CopilotConversations::archiveSession(QString id, bool archived)
{
    // This ticket follows resetShown, not the open conversation, so opening another one during the
    // wait does not cancel the work.
    const LatestReply::Ticket shown = m_shown.watch();
    if (m_useServer && CopilotUnsentRecords::isLocalOnly(id)) {
        if (m_unsent.setArchived(id, archived))
            showLocalOnlyChange();
    } else if (m_useServer) {
        const auto patched = co_await outcomeOf(CopilotService::patchSession(id, std::nullopt, archived));
        if (!shown.current())
            co_return;
        if (patched.ok())
            co_await refreshServerSessions();
        else
            toastError(patched.failureText(archived ? QStringLiteral("归档失败，请检查网络后重试")
                                                    : QStringLiteral("恢复失败，请检查网络后重试")));
        // The refresh waits as well, so what is shown may have been reset a second time since the
        // check above.
        if (!shown.current())
            co_return;
    } else if (const qsizetype index = m_records.indexOf(id); index >= 0) {
        m_records.setArchived(index, archived);
        persistLocal();
    }
    // Compared after the waits with what is open now, so another conversation opened meanwhile
    // stays open.
    if (archived && m_currentSessionId == id)
        newConversation();
}

QCoro::Task<> CopilotConversations::renameSession(QString id, QString title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        co_return;
    // Trimmed before the cut, so spaces at the ends do not use up titleMaxLen.
    const QString cut = ModelSupport::leftGraphemes(trimmed, titleMaxLen);
    if (m_useServer && CopilotUnsentRecords::isLocalOnly(id)) {
        if (m_unsent.setTitle(id, cut))
            showLocalOnlyChange();
        co_return;
    }
    if (m_useServer) {
        const LatestReply::Ticket shown = m_shown.watch();
        const auto patched = co_await outcomeOf(CopilotService::patchSession(id, cut, std::nullopt));
        if (!shown.current())
            co_return;
        // No further ticket check is needed after this refresh, since nothing follows it that
        // touches the shown state.
        if (patched.ok())
            co_await refreshServerSessions();
        else
            toastError(patched.failureText(QStringLiteral("重命名失败，请检查网络后重试")));
        co_return;
    }
    if (const qsizetype index = m_records.indexOf(id); index >= 0) {
        m_records.setTitle(index, cut);
        persistLocal();
    }
}

QCoro::Task<> CopilotConversations::deleteSession(QString id)
{
    const LatestReply::Ticket shown = m_shown.watch();
    if (m_useServer && CopilotUnsentRecords::isLocalOnly(id)) {
        if (m_unsent.remove(id))
            showLocalOnlyChange();
    } else if (m_useServer) {
        const auto deleted = co_await outcomeOf(CopilotService::deleteSession(id));
        if (!shown.current())
            co_return;
        if (deleted.ok()) {
            // What waited to be sent in it goes with it.
            m_unsent.remove(id);
            // m_serviceRows still holds the deleted row, so the list has to be fetched again for
            // it to disappear.
            co_await refreshServerSessions();
        } else {
            toastError(deleted.failureText(QStringLiteral("删除失败，请检查网络后重试")));
        }
        if (!shown.current())
            co_return;
    } else {
        m_records.remove(id);
        persistLocal();
    }
    if (m_currentSessionId == id)
        newConversation();
}

#include "moc_CopilotConversations.cpp"

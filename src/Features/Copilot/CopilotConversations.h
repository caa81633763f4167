#pragma once

#include "Features/Copilot/CopilotLocalRecords.h"
#include "Features/Copilot/CopilotModels.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/CallOutcome.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppState;

/// The assistant's conversations: the open one's messages, the list, and
/// where they live: on the service while a user is signed in outside demo
/// mode (server mode), on this machine otherwise (local mode, `CopilotLocalRecords`).
///
/// Every service reply is applied only while it is still wanted: a change of
/// mode or account, or the end of the session, drops the replies of what came
/// before; of overlapping list loads, and of overlapping opens, the newest wins.
class CopilotConversations : public QObject
{
    Q_OBJECT

public:
    static constexpr int titleMaxLen = 60;

    explicit CopilotConversations(AppState* appState, QObject* parent = nullptr);
    ~CopilotConversations() override;

    /// What the conversations need of the running round: whether one runs
    /// (nothing else opens meanwhile), and ending it for good when what is
    /// shown is replaced.
    void setRoundHooks(std::function<bool()> running, std::function<void()> supersede);

    [[nodiscard]] CopilotMessageModel* messagesModel() { return &m_messages; }
    [[nodiscard]] CopilotSessionModel* sessionsModel() { return &m_sessions; }
    [[nodiscard]] CopilotSessionModel* localArchivesModel() { return &m_localArchives; }
    [[nodiscard]] const QList<CopilotMessage>& messages() const { return m_messages.list(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& sessions() const { return m_sessions.list(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& localArchives() const { return m_localArchives.list(); }
    [[nodiscard]] const std::optional<QString>& currentSessionId() const { return m_currentSessionId; }
    [[nodiscard]] bool sessionsLoaded() const { return m_sessionsLoaded; }
    [[nodiscard]] bool viewingLocalArchive() const { return m_viewingLocalArchive; }
    [[nodiscard]] bool useServer() const { return m_useServer; }
    /// The conversations kept on this machine, in their stored order.
    [[nodiscard]] QList<CopilotLocalSession> localSessions() const { return m_records.values(); }

    void setMessages(const QList<CopilotMessage>& messages);
    void setCurrentSessionId(const std::optional<QString>& id);
    /// Local mode: a record for the new conversation at the front, opened and saved.
    void startLocalRecord();
    /// Local mode: updates the open record, hands the whole list to the
    /// background writer and re-projects the rows. Server mode: keeps what
    /// the service never took of the open conversation on this machine.
    void persistLocal();
    /// Server mode, no conversation open: the messages the service never took
    /// become a conversation kept only here, which is opened.
    void keepUnsentAsNewConversation();
    /// The open conversation, kept only here so far, is now the service's `serviceId`.
    void adoptServiceId(const QString& serviceId);
    /// The open conversation exists only on this machine so far.
    [[nodiscard]] bool openIsLocalOnly() const;

    /// Decides the mode from the application state, resets on a change of
    /// mode or account, loads the list once per mode and restores the latest
    /// conversation.
    QCoro::Task<> bootstrap();
    /// Rebuilds the list; the outcome is reported as sessionsRefreshed before
    /// the task ends (nothing when it was dropped).
    QCoro::Task<> refreshSessions();
    QCoro::Task<> refreshServerSessions();
    QCoro::Task<> openSession(QString id);
    QCoro::Task<> archiveSession(QString id, bool archived);
    QCoro::Task<> renameSession(QString id, QString title);
    QCoro::Task<> deleteSession(QString id);
    void newConversation();
    void openLocalArchive(const QString& id);

    /// The development harness's rows, shown without a service (see CopilotStore).
    void showFixture(
        bool server, const QList<CopilotSessionSummary>& sessions, const QList<CopilotLocalSession>& local);

Q_SIGNALS:
    void sessionsRefreshed(bool ok, QString errorMessage);
    void currentSessionIdChanged();
    void sessionsLoadedChanged();
    void viewingLocalArchiveChanged();
    void useServerChanged();

private:
    using ListOutcome = CallOutcome<QList<CopilotSessionSummary>>;

    /// Loads the service's list; the newest load fills it. How it ended, or
    /// none when a newer load or a reset dropped it.
    QCoro::Task<std::optional<ListOutcome>> loadServiceRows();
    void setSessionsLoaded(bool loaded);
    void setViewingLocalArchive(bool viewing);
    void setUseServer(bool useServer);
    /// Service rows in the list (the local records' rows are gone), after
    /// the conversations kept only here.
    void showServiceRows(const QList<CopilotSessionSummary>& rows);
    /// The list again, after a change of the conversations kept only here.
    void showLocalOnlyChange();
    void refreshLocalArchives();
    /// Forgets what the chat shows and drops every reply still on its way.
    void resetShown();
    void supersedeRound();
    void onSessionTerminated();
    QCoro::Task<> restoreLatestSessionIfNeeded();

    QPointer<AppState> m_appState;
    CopilotMessageModel m_messages;
    CopilotSessionModel m_sessions;
    CopilotSessionModel m_localArchives;
    CopilotLocalRecords m_records { &m_sessions };
    /// Server mode: what the service never took, kept for the signed-in account.
    CopilotUnsentRecords m_unsent;
    QList<CopilotSessionSummary> m_serviceRows;
    std::optional<QString> m_currentSessionId;
    bool m_sessionsLoaded = false;
    bool m_viewingLocalArchive = false;
    bool m_useServer = false;
    std::function<bool()> m_roundRunning;
    std::function<void()> m_supersedeRound;

    /// Whose state is held: the signed-in user's id in server mode, empty in
    /// local mode, none after the session ended.
    std::optional<QString> m_owner = QString();
    /// Renewed by every reset: the replies of what was shown before are dropped.
    LatestReply m_shown;
    /// Loads of the list (and every reset): the newest one fills it.
    LatestReply m_lists;
    /// Every choice of what to show (and every reset): an open of an older one is dropped.
    LatestReply m_opens;
};

#pragma once

#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotModels.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/Cancellation.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppState;
class CopilotChatStream;
class GenerationStore;
class NRVoiceTranscriber;

/// The assistant's one store: the messages the chat shows, the conversation
/// list, the flags of a running round, and where conversations live: on the
/// service while a user is signed in outside demo mode (server mode), on this
/// machine otherwise (local mode).
///
/// Every service reply is applied only while the store still wants it: a
/// change of mode or account, or the end of the session, drops the replies
/// of what came before; of overlapping opens the one asked last wins.
class CopilotStore : public QObject
{
    Q_OBJECT
    Q_MOC_INCLUDE("Core/State/GenerationStore.h")
    QML_ELEMENT
    QML_UNCREATABLE("The assistant store is created by the application")

    Q_PROPERTY(CopilotMessageModel* messages READ messagesModel CONSTANT)
    Q_PROPERTY(CopilotSessionModel* sessions READ sessionsModel CONSTANT)
    /// Local records shown read-only in server mode; empty in local mode.
    Q_PROPERTY(CopilotSessionModel* localArchives READ localArchivesModel CONSTANT)
    /// The open conversation's id; empty for none.
    Q_PROPERTY(QString currentSessionId READ currentSessionIdText NOTIFY currentSessionIdChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY sendingChanged)
    Q_PROPERTY(bool streaming READ streaming NOTIFY streamingChanged)
    Q_PROPERTY(bool sessionsLoaded READ sessionsLoaded NOTIFY sessionsLoadedChanged)
    Q_PROPERTY(bool viewingLocalArchive READ viewingLocalArchive NOTIFY viewingLocalArchiveChanged)
    Q_PROPERTY(bool uploadingAttachments READ uploadingAttachments NOTIFY uploadingAttachmentsChanged)
    Q_PROPERTY(bool useServer READ useServer NOTIFY useServerChanged)
    Q_PROPERTY(bool canRetryLast READ canRetryLast NOTIFY canRetryLastChanged)
    /// The pictures and documents that go with the next message.
    Q_PROPERTY(PendingAttachmentModel* pendingAttachments READ pendingAttachmentsModel CONSTANT)

public:
    /// The preference earlier versions kept the records under (now in
    /// `LocalConversationFile`); removed once the file has been written.
    static const QString localSessionsKey;
    /// Where earlier versions kept stored bytes that did not read.
    static const QString oldUnreadableKey;
    static const QString legacyMessagesKey;
    static constexpr int keepCount = 20;
    static constexpr int autoTitleLen = 20;
    static constexpr int titleMaxLen = 60;
    static constexpr int previewLen = 50;
    static const QString defaultTitle;
    /// The text of a reply that brought nothing.
    static const QString napText;
    /// A conversation could not be created for a reason other than the service's answer.
    static const QString networkFailureText;
    /// Added under a reply whose text outgrew what a streamed reply may bring.
    static const QString replyTooLongText;
    /// Streamed text reaches the messages at most once per this many
    /// milliseconds (one frame), so the chat lays a reply out once per frame
    /// however finely the service cuts it.
    static constexpr int streamedTextFrameMs = 16;
    static constexpr int maxImageAttachments = 3;
    static constexpr qint64 maxDocumentBytes = 10485760;

    explicit CopilotStore(AppState* appState, QObject* parent = nullptr);
    ~CopilotStore() override;

    // State ------------------------------------------------------------------
    [[nodiscard]] CopilotMessageModel* messagesModel() { return &m_messages; }
    [[nodiscard]] CopilotSessionModel* sessionsModel() { return &m_sessions; }
    [[nodiscard]] CopilotSessionModel* localArchivesModel() { return &m_localArchives; }
    [[nodiscard]] const QList<CopilotMessage>& messages() const { return m_messages.list(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& sessions() const { return m_sessions.list(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& localArchives() const { return m_localArchives.list(); }
    [[nodiscard]] const std::optional<QString>& currentSessionId() const { return m_currentSessionId; }
    [[nodiscard]] QString currentSessionIdText() const { return m_currentSessionId.value_or(QString()); }
    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool streaming() const { return m_streaming; }
    [[nodiscard]] bool sessionsLoaded() const { return m_sessionsLoaded; }
    [[nodiscard]] bool viewingLocalArchive() const { return m_viewingLocalArchive; }
    [[nodiscard]] bool uploadingAttachments() const { return m_uploadingAttachments; }
    [[nodiscard]] bool useServer() const { return m_useServer; }
    /// The conversations kept on this machine, in their stored order.
    [[nodiscard]] QList<CopilotLocalSession> localSessions() const;
    [[nodiscard]] bool canRetryLast() const;
    [[nodiscard]] PendingAttachmentModel* pendingAttachmentsModel() { return &m_pending; }
    [[nodiscard]] const QList<PendingAttachment>& pendingAttachments() const { return m_pending.list(); }
    /// Recognises voice clips; none set means no recogniser on this machine.
    void setVoiceTranscriber(std::shared_ptr<NRVoiceTranscriber> transcriber);

    /// The text of a voice message without a transcript: "[语音消息 · N″]".
    [[nodiscard]] static QString voicePlaceholder(double seconds);

    // Used by the rounds ------------------------------------------------------
    void setMessages(const QList<CopilotMessage>& messages);
    void setCurrentSessionId(const std::optional<QString>& id);
    void setSending(bool sending);
    void setStreaming(bool streaming);
    /// The running round's cancellation; `newConversation` and
    /// `openLocalArchive` cancel it.
    void setStreamTask(std::shared_ptr<CancelSource> task) { m_streamTask = std::move(task); }
    /// Local mode: a record for the new conversation at the front, opened and saved.
    void startLocalRecord();
    /// Local mode: updates the open record, hands the whole list to the
    /// background writer and re-projects the rows. Nothing in server mode.
    void persistLocal();

    // Operations ---------------------------------------------------------------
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
    Q_INVOKABLE void newConversation();
    Q_INVOKABLE void openLocalArchive(const QString& id);

    // Rounds -------------------------------------------------------------------
    // Each returns once the reply's stream is being read, not when it ends.
    // `genStore` only travels to the follow-ups of the reply.

    /// A text message: refused when blank, while a round runs, while
    /// attachments upload or while an archive is shown. The pending
    /// attachments are uploaded first and go with it.
    QCoro::Task<> send(QString text, AppState* appState, GenerationStore* genStore);
    /// A voice message: the transcript, or the placeholder when there is none.
    QCoro::Task<> sendVoice(QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore);
    /// Replaces the last reply by a new answer to the latest user text.
    QCoro::Task<> retryLast(AppState* appState, GenerationStore* genStore);
    /// Ends the running round; the reply keeps what it has.
    Q_INVOKABLE void stopStreaming();
    /// Writes the recognised words of a voice message into it; a toast when there are none.
    QCoro::Task<> transcribeVoiceMessage(QUuid messageId, QString fileName);
    /// Starts an image job for a prompt from the conversation, and writes its
    /// outcome into `sourceMessageId` (or into a new message when that is gone).
    QCoro::Task<> runImageGeneration(QString prompt, QString ratio, QString model, std::optional<QUuid> sourceMessageId,
        AppState* appState, GenerationStore* genStore);

    // Attachments ----------------------------------------------------------------
    /// Pictures, up to 3 pending; the rest is dropped with a toast.
    void addImageAttachments(const QList<QByteArray>& images);
    /// One document of at most 10 MiB.
    void addDocumentAttachment(const QString& fileName, const QByteArray& data, const QString& mimeType);
    Q_INVOKABLE void removePendingAttachment(const QString& id);
    void removePendingAttachment(const QUuid& id);

    // For QML: the same operations, started; nothing escapes them.
    Q_INVOKABLE void startSend(const QString& text, GenerationStore* genStore);
    /// `sendVoice` started from a signal: its failures have been shown already.
    void startSendVoice(
        const QString& transcript, const NRVoiceAttachment& voice, AppState* appState, GenerationStore* genStore);
    Q_INVOKABLE void startRetryLast(GenerationStore* genStore);
    Q_INVOKABLE void startTranscribeVoiceMessage(const QString& messageId, const QString& fileName);

    // For QML: start the operation; failures are toasts.
    Q_INVOKABLE void startBootstrap();
    /// Emits openSessionFinished when done (whatever came of it).
    Q_INVOKABLE void startOpenSession(const QString& id);
    Q_INVOKABLE void startArchiveSession(const QString& id, bool archived);
    Q_INVOKABLE void startRenameSession(const QString& id, const QString& title);
    Q_INVOKABLE void startDeleteSession(const QString& id);

    /// The development harness's rows, shown without a service: server mode
    /// with `sessions`, or local mode; `local` are the records on the machine.
    /// From then on nothing the store holds is written.
    void showFixture(
        bool server, const QList<CopilotSessionSummary>& sessions, const QList<CopilotLocalSession>& local);

    /// Local records as rows: not archived before archived, then the newest
    /// `updatedAt` first; ties keep the records' order.
    [[nodiscard]] static QList<CopilotSessionSummary> project(const QList<CopilotLocalSession>& sessions);
    [[nodiscard]] static CopilotSessionSummary summarize(const CopilotLocalSession& session);
    /// The current time as "2025-03-05T06:07:08.123Z" (UTC, milliseconds).
    [[nodiscard]] static QString isoStamp();

Q_SIGNALS:
    void sessionsRefreshed(bool ok, QString errorMessage);
    void openSessionFinished(const QString& id);
    void currentSessionIdChanged();
    void sendingChanged();
    void streamingChanged();
    void sessionsLoadedChanged();
    void viewingLocalArchiveChanged();
    void uploadingAttachmentsChanged();
    void useServerChanged();
    void canRetryLastChanged();

private:
    using Records = QList<std::shared_ptr<const CopilotLocalSession>>;

    // Every change of the records goes through these, so that the writer's
    // copy follows them.
    void replaceRecord(qsizetype index, CopilotLocalSession record);
    void prependRecord(CopilotLocalSession record);
    void removeRecords(const QString& id);

    void loadLocalSessions();
    void setSessionsLoaded(bool loaded);
    void setViewingLocalArchive(bool viewing);
    void setUseServer(bool useServer);
    void cancelStreamTask();
    /// Ends the running round for good: its replies, flags and follow-ups
    /// no longer touch the store.
    void supersedeRound();
    void setUploadingAttachments(bool uploading);
    void updateCanRetryLast();

    QCoro::Task<> runRound(QString newUserContent, QPointer<AppState> appState, QStringList attachmentIds,
        QPointer<GenerationStore> genStore);
    static QCoro::Task<> consumeStream(QPointer<CopilotStore> self, std::unique_ptr<CopilotChatStream> stream,
        std::shared_ptr<CancelSource> task, quint64 round, QUuid replyId, QPointer<AppState> appState,
        QPointer<GenerationStore> genStore);
    void applyStreamEvent(const CopilotStreamEvent& event, const QUuid& replyId);
    void appendToStreamingMessage(const QString& text, const QUuid& id);
    /// Hands the streamed text held back for the current frame to its message.
    void flushStreamedText();
    void finishRound(AppState* appState, GenerationStore* genStore);
    void finalizeStreamingMessage();
    void failRound(const QString& text);
    void startFollowUps(AppState* appState, GenerationStore* genStore);
    void attachGenerationId(const QString& jobId, const QUuid& messageId);
    void markGenerationSubmitFailed(const QString& text, const QUuid& messageId);
    [[nodiscard]] qsizetype imageAttachmentCount() const;
    QCoro::Task<QStringList> uploadPendingAttachments(AppState* appState);
    void insertAttachmentSummaryCard(const QString& name, const QString& summary);
    [[nodiscard]] bool memoryOn(const AppState* appState) const;
    /// Forgets what the chat shows and drops every reply still on its way.
    void resetShown();
    void onSessionTerminated();
    QCoro::Task<> restoreLatestSessionIfNeeded();
    void reprojectAll();
    /// Moves the open record's row to its place; false when it cannot tell.
    bool reprojectOne(qsizetype recordIndex);
    [[nodiscard]] qsizetype recordIndex(const QString& id) const;
    [[nodiscard]] QList<CopilotLocalSession> recordValues() const;
    void refreshLocalArchives();
    /// Hands the records to the writer; what they were migrated from goes
    /// once they are on disk.
    void writeRecords();
    static void toastError(const QString& text);

    QPointer<AppState> m_appState;
    CopilotMessageModel m_messages;
    CopilotSessionModel m_sessions;
    CopilotSessionModel m_localArchives;
    std::optional<QString> m_currentSessionId;
    bool m_sending = false;
    bool m_streaming = false;
    bool m_sessionsLoaded = false;
    bool m_viewingLocalArchive = false;
    bool m_uploadingAttachments = false;
    bool m_useServer = false;
    Records m_localSessions;
    std::shared_ptr<CancelSource> m_streamTask;
    /// Streamed text not yet in its message, and the frame that will take it.
    QString m_streamedText;
    QUuid m_streamedTextId;
    QTimer m_streamedTextTimer;
    /// Bumped by every round and by whatever replaces the conversation; a
    /// round of an older number no longer touches the store.
    quint64 m_round = 0;
    bool m_canRetryLast = false;
    PendingAttachmentModel m_pending;
    std::shared_ptr<NRVoiceTranscriber> m_transcriber;

    /// Whose state is held: the signed-in user's id in server mode, empty in
    /// local mode, none after the session ended.
    std::optional<QString> m_owner = QString();
    /// Bumped by every reset; replies of an older generation are dropped.
    quint64 m_generation = 0;
    /// Bumped by every choice of what to show; an open of an older one is dropped.
    quint64 m_openSerial = 0;
    /// The rows match the records except, at most, for the open record.
    bool m_projectionExact = false;
    /// Where the open record was found last (records only move by inserts and removals).
    qsizetype m_openHint = -1;
    /// The stored bytes did not read and could not be copied aside: nothing
    /// is written over them in this run.
    bool m_keepStoredBytes = false;
    /// Preferences to remove once a write has succeeded (a migration whose
    /// write failed is tried again with the next save).
    QStringList m_retireAfterWrite;
    /// The writer's channel, and the changes it has not been handed yet.
    quint64 m_writerChannel = 0;
    bool m_writerSynced = false;
    QList<CopilotLocalWriter::Change> m_pendingChanges;
    /// Showing the harness's rows: nothing is written.
    bool m_fixture = false;
};

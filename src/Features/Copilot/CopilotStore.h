#pragma once

#include "Features/Copilot/CopilotAttachments.h"
#include "Features/Copilot/CopilotConversations.h"
#include "Features/Copilot/CopilotModels.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Shared/APIModels/Copilot.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppState;
class GenerationStore;
class NRVoiceTranscriber;

/// The assistant's one store, as QML and the application see it. It owns
/// three parts and wires them together: the conversations (the open one's
/// messages, the list, local and server mode), the rounds (the streamed
/// reply and what follows it) and the attachments (with voice transcription).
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
    explicit CopilotStore(AppState* appState, QObject* parent = nullptr);
    ~CopilotStore() override;

    [[nodiscard]] CopilotConversations& conversations() { return m_conversations; }
    [[nodiscard]] CopilotRounds& rounds() { return m_rounds; }
    [[nodiscard]] CopilotAttachments& attachments() { return m_attachments; }

    // State ------------------------------------------------------------------
    [[nodiscard]] CopilotMessageModel* messagesModel() { return m_conversations.messagesModel(); }
    [[nodiscard]] CopilotSessionModel* sessionsModel() { return m_conversations.sessionsModel(); }
    [[nodiscard]] CopilotSessionModel* localArchivesModel() { return m_conversations.localArchivesModel(); }
    [[nodiscard]] const QList<CopilotMessage>& messages() const { return m_conversations.messages(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& sessions() const { return m_conversations.sessions(); }
    [[nodiscard]] const QList<CopilotSessionSummary>& localArchives() const { return m_conversations.localArchives(); }
    [[nodiscard]] const std::optional<QString>& currentSessionId() const { return m_conversations.currentSessionId(); }
    [[nodiscard]] QString currentSessionIdText() const { return currentSessionId().value_or(QString()); }
    [[nodiscard]] bool sending() const { return m_rounds.sending(); }
    [[nodiscard]] bool streaming() const { return m_rounds.streaming(); }
    [[nodiscard]] bool sessionsLoaded() const { return m_conversations.sessionsLoaded(); }
    [[nodiscard]] bool viewingLocalArchive() const { return m_conversations.viewingLocalArchive(); }
    [[nodiscard]] bool uploadingAttachments() const { return m_attachments.uploading(); }
    [[nodiscard]] bool useServer() const { return m_conversations.useServer(); }
    /// The conversations kept on this machine, in their stored order.
    [[nodiscard]] QList<CopilotLocalSession> localSessions() const { return m_conversations.localSessions(); }
    [[nodiscard]] bool canRetryLast() const { return m_rounds.canRetryLast(); }
    [[nodiscard]] PendingAttachmentModel* pendingAttachmentsModel() { return m_attachments.pendingModel(); }
    [[nodiscard]] const QList<PendingAttachment>& pendingAttachments() const { return m_attachments.pending(); }
    /// Recognises voice clips; none set means no recogniser on this machine.
    void setVoiceTranscriber(std::shared_ptr<NRVoiceTranscriber> transcriber);

    // What the fixtures set directly -------------------------------------------
    void setMessages(const QList<CopilotMessage>& messages) { m_conversations.setMessages(messages); }
    void setCurrentSessionId(const std::optional<QString>& id) { m_conversations.setCurrentSessionId(id); }
    void setSending(bool sending) { m_rounds.setSending(sending); }
    void setStreaming(bool streaming) { m_rounds.setStreaming(streaming); }
    void startLocalRecord() { m_conversations.startLocalRecord(); }
    void persistLocal() { m_conversations.persistLocal(); }

    // Conversations --------------------------------------------------------------
    QCoro::Task<> bootstrap() { return m_conversations.bootstrap(); }
    QCoro::Task<> refreshSessions() { return m_conversations.refreshSessions(); }
    QCoro::Task<> refreshServerSessions() { return m_conversations.refreshServerSessions(); }
    QCoro::Task<> openSession(QString id) { return m_conversations.openSession(std::move(id)); }
    QCoro::Task<> archiveSession(QString id, bool archived)
    {
        return m_conversations.archiveSession(std::move(id), archived);
    }
    QCoro::Task<> renameSession(QString id, QString title)
    {
        return m_conversations.renameSession(std::move(id), std::move(title));
    }
    QCoro::Task<> deleteSession(QString id) { return m_conversations.deleteSession(std::move(id)); }
    Q_INVOKABLE void newConversation() { m_conversations.newConversation(); }
    Q_INVOKABLE void openLocalArchive(const QString& id) { m_conversations.openLocalArchive(id); }

    // Rounds (see CopilotRounds) ---------------------------------------------------
    QCoro::Task<> send(QString text, AppState* appState, GenerationStore* genStore);
    QCoro::Task<> sendVoice(QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore);
    QCoro::Task<> retryLast(AppState* appState, GenerationStore* genStore);
    /// A message the service never took, sent again (see CopilotRounds::resend).
    QCoro::Task<> resend(QUuid messageId, AppState* appState, GenerationStore* genStore)
    {
        return m_rounds.resend(messageId, appState, genStore);
    }
    Q_INVOKABLE void stopStreaming() { m_rounds.stop(); }
    QCoro::Task<> transcribeVoiceMessage(QUuid messageId, QString fileName);
    QCoro::Task<> runImageGeneration(QString prompt, QString ratio, QString model, std::optional<QUuid> sourceMessageId,
        AppState* appState, GenerationStore* genStore);

    // Attachments (see CopilotAttachments) ------------------------------------------
    void addImageAttachments(const QList<QByteArray>& images) { m_attachments.addImages(images); }
    void addDocumentAttachment(const QString& fileName, const QByteArray& data, const QString& mimeType)
    {
        m_attachments.addDocument(fileName, data, mimeType);
    }
    Q_INVOKABLE void removePendingAttachment(const QString& id);
    void removePendingAttachment(const QUuid& id) { m_attachments.remove(id); }

    // For QML and signals: the same operations, started; nothing escapes them.
    Q_INVOKABLE void startSend(const QString& text, GenerationStore* genStore);
    /// `sendVoice` started from a signal: its failures have been shown already.
    void startSendVoice(
        const QString& transcript, const NRVoiceAttachment& voice, AppState* appState, GenerationStore* genStore);
    Q_INVOKABLE void startRetryLast(GenerationStore* genStore);
    /// "重试" and "删除" of a message the service never took.
    Q_INVOKABLE void startResend(const QString& messageId, GenerationStore* genStore);
    Q_INVOKABLE void deleteUnsent(const QString& messageId);
    Q_INVOKABLE void startTranscribeVoiceMessage(const QString& messageId, const QString& fileName);
    // Failures are toasts.
    Q_INVOKABLE void startBootstrap();
    /// Emits openSessionFinished when done (whatever came of it).
    Q_INVOKABLE void startOpenSession(const QString& id);
    Q_INVOKABLE void startArchiveSession(const QString& id, bool archived);
    Q_INVOKABLE void startRenameSession(const QString& id, const QString& title);
    Q_INVOKABLE void startDeleteSession(const QString& id);

    /// The development harness's rows, shown without a service: server mode
    /// with `sessions`, or local mode; `local` are the records on the machine.
    /// From then on nothing the store holds is written.
    void showFixture(bool server, const QList<CopilotSessionSummary>& sessions, const QList<CopilotLocalSession>& local)
    {
        m_conversations.showFixture(server, sessions, local);
    }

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
    QPointer<AppState> m_appState;
    CopilotConversations m_conversations;
    CopilotAttachments m_attachments { &m_conversations };
    CopilotRounds m_rounds;
};

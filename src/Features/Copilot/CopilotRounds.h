#pragma once

#include "Features/Copilot/CopilotModels.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class AppState;
class CopilotAttachments;
class CopilotChatStream;
class CopilotConversations;
class GenerationStore;

/// The assistant's rounds: a message sent, the reply streamed into the open
/// conversation, stop and retry, and what follows a reply (the balance, the
/// list, an image job the reply proposed).
///
/// A round is ended for good (`supersede`) when what the chat shows is
/// replaced: from then on its replies, flags and follow-ups touch nothing.
class CopilotRounds : public QObject
{
    Q_OBJECT

public:
    /// The text of a reply that brought nothing.
    static const QString napText;
    /// Told when a message is refused as too long to send.
    static const QString messageTooLongText;
    /// Streamed text reaches the messages at most once per this many
    /// milliseconds (one frame), so the chat lays a reply out once per frame
    /// however finely the service cuts it.
    static constexpr int streamedTextFrameMs = 16;

    CopilotRounds(AppState* appState, CopilotConversations* conversations, CopilotAttachments* attachments,
        QObject* parent = nullptr);
    ~CopilotRounds() override;

    [[nodiscard]] bool sending() const { return m_sending; }
    [[nodiscard]] bool streaming() const { return m_streaming; }
    [[nodiscard]] bool canRetryLast() const;
    void setSending(bool sending);
    void setStreaming(bool streaming);
    /// The running round's cancellation; a new conversation cancels it.
    void setStreamTask(std::shared_ptr<CancelSource> task) { m_streamTask = std::move(task); }

    /// True, with a word to the user, when the message `text` (trimmed) is
    /// longer than a conversation keeps whole: sent, it would be cut when the
    /// conversation is opened again.
    static bool refusedAsTooLong(const QString& text);

    /// The text of a voice message without a transcript: "[语音消息 · N″]".
    [[nodiscard]] static QString voicePlaceholder(double seconds);

    // Each returns once the reply's stream is being read, not when it ends.
    // `genStore` only travels to the follow-ups of the reply.

    /// A text message: refused when blank or too long, while a round runs,
    /// while attachments upload or while an archive is shown. The pending
    /// attachments are uploaded first and go with it.
    QCoro::Task<> send(QString text, AppState* appState, GenerationStore* genStore);
    /// A voice message: the transcript, or the placeholder when there is none.
    QCoro::Task<> sendVoice(QString transcript, NRVoiceAttachment voice, AppState* appState, GenerationStore* genStore);
    /// Replaces the last reply by a new answer to the latest user text.
    QCoro::Task<> retryLast(AppState* appState, GenerationStore* genStore);
    /// Sends again the message `messageId` that the service never took: the
    /// replies that told of its failure go, and it moves to the end of the
    /// conversation. Refused as `retryLast` is.
    QCoro::Task<> resend(QUuid messageId, AppState* appState, GenerationStore* genStore);
    /// Deletes the message `messageId` that the service never took, with the
    /// replies that told of its failure.
    void deleteUnsent(const QUuid& messageId);
    /// Ends the running round; the reply keeps what it has.
    void stop();
    /// Ends the running round for good: its replies, flags and follow-ups
    /// no longer touch the conversation.
    void supersede();
    /// Starts an image job for a prompt from the conversation, and writes its
    /// outcome into `sourceMessageId` (or into a new message when that is gone).
    QCoro::Task<> runImageGeneration(QString prompt, QString ratio, QString model, std::optional<QUuid> sourceMessageId,
        AppState* appState, GenerationStore* genStore);

Q_SIGNALS:
    void sendingChanged();
    void streamingChanged();
    void canRetryLastChanged();

private:
    [[nodiscard]] CopilotMessageModel& messages() const;
    void lowerFlags();
    void cancelStreamTask();
    void updateCanRetryLast();
    [[nodiscard]] bool memoryOn(const AppState* appState) const;

    /// `userId` is the user message the round answers.
    QCoro::Task<> runRound(QString newUserContent, QUuid userId, QPointer<AppState> appState, QStringList attachmentIds,
        QPointer<GenerationStore> genStore);
    static QCoro::Task<> consumeStream(QPointer<CopilotRounds> self, std::unique_ptr<CopilotChatStream> stream,
        std::shared_ptr<CancelSource> task, LatestReply::Ticket round, QUuid userId, QUuid replyId,
        QPointer<AppState> appState, QPointer<GenerationStore> genStore);
    /// Marks whether the service never took the message `id`.
    void setUnsent(const QUuid& id, bool unsent);
    /// The rows of the unsent user message `id` and of the replies after it
    /// that told of its failure: first row and count; none when `id` is no
    /// unsent user message.
    [[nodiscard]] std::optional<std::pair<int, int>> unsentGroup(const QUuid& id) const;
    void applyStreamEvent(const CopilotStreamEvent& event, const QUuid& replyId);
    void appendToStreamingMessage(const QString& text, const QUuid& id);
    /// Hands the streamed text held back for the current frame to its message.
    void flushStreamedText();
    void finishRound(AppState* appState, GenerationStore* genStore);
    /// The round's message left and its answer was lost: when the service
    /// kept the conversation and holds the round, its stored reply takes the
    /// place of the lost one.
    QCoro::Task<> recoverLostReply(LatestReply::Ticket round, QUuid replyId);
    void finalizeStreamingMessage();
    /// The round never reached the service: the user message `userId` and
    /// the reply saying why are kept as unsent.
    void failRound(const QString& text, const QUuid& userId, bool memory);
    void startFollowUps(AppState* appState, GenerationStore* genStore);
    void attachGenerationId(const QString& jobId, const QUuid& messageId);
    void markGenerationSubmitFailed(const QString& text, const QUuid& messageId);

    QPointer<AppState> m_appState;
    CopilotConversations* m_conversations;
    CopilotAttachments* m_attachments;
    bool m_sending = false;
    bool m_streaming = false;
    bool m_canRetryLast = false;
    std::shared_ptr<CancelSource> m_streamTask;
    /// Streamed text not yet in its message, and the frame that will take it.
    QString m_streamedText;
    QUuid m_streamedTextId;
    QTimer m_streamedTextTimer;
    /// Taken by every round and renewed by whatever replaces the
    /// conversation: a round whose ticket is no longer current touches nothing.
    LatestReply m_rounds;
};

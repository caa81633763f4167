#pragma once

#include "Shared/APIModels/Byok.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/Cancellation.h"
#include "Shared/EventStreamCall.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

/// One streamed chat turn, read as any `EventStreamCall`. A reply that is
/// not an event stream is read once as the JSON envelope {ok, data, error};
/// the HTTP status is only used in the fallback text, and a 401 is read like
/// any reply and raises no session expiry.
///
/// The transfer may wait `idleTimeoutMs` for further data and take
/// `wholeReplyTimeoutMs` in all, both measured on the shared clock. The
/// reply's text is capped however it arrives, to its first `maxReplyChars`
/// units: a streamed piece of text that goes beyond ends the stream normally,
/// with only its part up to the cap; a whole text (a plain reply, a stream's
/// closing reply or error) keeps its first `maxReplyChars` units. An event
/// line too long for any reply within the cap (`maxLineBytes`) ends the
/// stream normally after the text that came before it. `replyTooLong()`
/// tells each.
class CopilotChatStream : public EventStreamCall<CopilotStreamEvent>
{
    Q_OBJECT

public:
    /// The stream was ended because the reply's text grew past the cap.
    [[nodiscard]] bool replyTooLong() const { return m_tooLong; }

    static constexpr int idleTimeoutMs = 60 * 1000;
    /// The most text (UTF-16 units, 4 MiB held) a reply may bring: far
    /// beyond any real answer, and small enough for the chat to show.
    static constexpr qsizetype maxReplyChars = qsizetype(2) << 20;
    /// The longest event line read: a closing reply at the cap with every
    /// unit written as a six-byte JSON escape, and the reader's usual room
    /// for the rest of the event. Only a reply beyond the cap makes a longer
    /// line; it is never held further.
    static constexpr qsizetype maxLineBytes = 6 * maxReplyChars + EventStreamReader::defaultMaxLineBytes;
    static constexpr int wholeReplyTimeoutMs = 300 * 1000;

    /// The event a data object gives under `eventName`, if any.
    static std::optional<CopilotStreamEvent> eventFor(const QString& eventName, const QJsonObject& data);
    /// The events of a reply that is not an event stream.
    static QList<CopilotStreamEvent> eventsForPlainReply(qint64 status, const QByteArray& body);

    /// Added under a reply whose text outgrew the cap.
    static const QString replyTooLongText;
    /// Added under a reply kept from before that was cut to the cap as it
    /// was loaded: nothing was being received, and its source keeps it whole.
    static const QString replyLoadedInPartText;
    /// Added under any other message (the user's words, a notice) cut to the cap.
    static const QString messageTooLongText;
    /// `note` as a paragraph of its own under `content`.
    [[nodiscard]] static QString withNote(const QString& content, const QString& note);
    /// Cuts `text` to `maxReplyChars` units, never inside a surrogate pair.
    /// True when it was longer.
    static bool capText(QString& text);
    /// `messages` kept from before (the service's history, the conversations
    /// kept on this machine) capped as a live reply ends, whoever wrote them:
    /// cut to `maxReplyChars`, with the note for its author under it
    /// (`tooLongNote`). A message capped before, note and all, is within
    /// bounds and stays as it is.
    static void capStoredMessages(QList<CopilotMessage>& messages);
    /// The note under a message of `role` cut to the cap: a reply's for the
    /// rows shown as replies, `messageTooLongText` for the user's and notices.
    [[nodiscard]] static const QString& tooLongNote(const QString& role);
    /// The length of `content` without the note a cut to the cap put under
    /// it (live or as it was loaded): the whole length for a message that was
    /// not cut. Only a cut leaves the cap's worth of units (one fewer before a
    /// surrogate pair) and then the note, so words that merely end like the
    /// note stay.
    [[nodiscard]] static qsizetype lengthWithoutTooLongNote(QStringView content, const QString& role);

    /// "副驾打了个盹，请再试一次 🐾": an error event without a text.
    static const QString napText;
    /// "副驾打了个盹，请再试一次": a plain reply without a reply or an error.
    static const QString plainNapText;
    /// The message left and the connection broke before any answer: the
    /// service may have taken (and stored) the round.
    static const QString unansweredRoundText;

private:
    friend class CopilotService;

    explicit CopilotChatStream(QObject* parent = nullptr);

    void takeEvent(const EventStreamData& data) override;
    void takePlainReply(qint64 status, const QByteArray& body) override;
    void takeOverlongLine() override;
    [[nodiscard]] QString unansweredText() const override { return unansweredRoundText; }
    /// Cuts a text that replaces the reply's (not a piece) to the cap.
    void capWholeText(CopilotStreamEvent& event);

    qsizetype m_replyChars = 0;
    bool m_tooLong = false;
};

/// The assistant's calls to the service. The chat turn streams on a network
/// manager of its own (sharing the sign-in cookies); every other call goes
/// through the shared `APIClient` and fails with its `APIError`s.
class CopilotService
{
public:
    // The chat turn ----------------------------------------------------------

    /// POST "/api/copilot/chat?stream=1" with the user and assistant messages
    /// (others are left out), the conversation id, the attachment ids (left
    /// out when none) and the industry slug. Never throws: a request that
    /// cannot be built gives a stream that ends at once with that error.
    static std::unique_ptr<CopilotChatStream> chatStream(const QList<CopilotMessage>& messages,
        const std::optional<QString>& sessionId, const QStringList& attachmentIds,
        const std::optional<QString>& industry, CancelToken cancel = {});
    /// The body of a chat turn.
    static QJsonObject chatBody(const QList<CopilotMessage>& messages, const std::optional<QString>& sessionId,
        const QStringList& attachmentIds, const std::optional<QString>& industry);

    // Conversations and attachments -------------------------------------------

    struct AttachmentUpload {
        QString attachmentId;
        std::optional<QString> summary;
        static auto jsonFields()
        {
            using A = AttachmentUpload;
            return std::tuple { Json::required("attachmentId", &A::attachmentId),
                Json::optional("summary", &A::summary) };
        }
    };

    /// GET "/api/copilot/sessions": the rows in the service's order; one bad
    /// row fails the whole list.
    static QCoro::Task<QList<CopilotSessionSummary>> fetchSessions(CancelToken cancel = {});
    /// POST "/api/copilot/sessions" with {}: the new conversation's id.
    static QCoro::Task<QString> createSession(CancelToken cancel = {});
    /// GET "/api/copilot/sessions/{id}": its messages, each with a fresh id.
    /// A conversation whose reply is over the client's size limit fails with
    /// `conversationTooLargeText`.
    static QCoro::Task<QList<CopilotMessage>> fetchSessionMessages(QString id, CancelToken cancel = {});
    static const QString conversationTooLargeText;
    /// PATCH "/api/copilot/sessions/{id}" with only the keys given.
    static QCoro::Task<> patchSession(
        QString id, std::optional<QString> title, std::optional<bool> archived, CancelToken cancel = {});
    /// DELETE "/api/copilot/sessions/{id}".
    static QCoro::Task<> deleteSession(QString id, CancelToken cancel = {});
    /// POST "/api/copilot/attachments" with the file's bytes in Base64.
    static QCoro::Task<AttachmentUpload> uploadAttachment(
        QString fileName, QString mimeType, QByteArray data, CancelToken cancel = {});

    static const QString sessionsPath;
    static const QString attachmentsPath;
    static const QString chatPath;

    // The user's own model endpoint -------------------------------------------
    // Endpoints and models are passed as the caller wants them sent (the
    // settings card trims them; keys never).

    /// GET "/api/copilot/byok".
    static QCoro::Task<ByokStatus> fetchByok();
    /// POST "/api/copilot/byok/models": the model ids in the service's order.
    static QCoro::Task<QStringList> fetchByokModels(QString endpoint, QString apiKey);
    /// POST "/api/copilot/byok/test".
    static QCoro::Task<ByokTestResult> testByok(QString endpoint, QString apiKey, QString model);
    /// PUT "/api/copilot/byok" with the given keys and always `enabled`.
    static QCoro::Task<> putByok(ByokPutBody body);
    /// DELETE "/api/copilot/byok".
    static QCoro::Task<> deleteByok();

    static const QString byokPath;

private:
    static QNetworkAccessManager* streamManager();
};

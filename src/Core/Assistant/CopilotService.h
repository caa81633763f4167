#pragma once

#include "Shared/APIModels/Byok.h"
#include "Shared/APIModels/Copilot.h"
#include "Shared/Cancellation.h"
#include "Shared/EventStreamParser.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

/// One streamed chat turn. Read it with
///
///     while (std::optional<CopilotStreamEvent> event = co_await stream->next())
///         apply(*event);                  // in the order the service sent them
///     // throws APIError when the transfer broke (after the events it brought)
///
/// The request leaves as soon as the stream is made. Events are buffered
/// without limit, so none is lost however slowly they are taken; consumers
/// are resumed from the event loop, never from inside the network code.
///
/// An event-stream reply (its Content-Type contains "text/event-stream",
/// case-sensitively) is read line by line while it arrives; any other reply
/// is collected and read once as the JSON envelope {ok, data, error}. The
/// HTTP status is only used in the fallback text; a 401 is read like any
/// reply and raises no session expiry.
///
/// The transfer may wait `idleTimeoutMs` for further data and take
/// `wholeReplyTimeoutMs` in all, both measured on the shared clock; either
/// limit, a broken connection or a line beyond the reader's cap ends the
/// stream with the network-failure error. The reply's text is capped: a
/// piece of text beyond `maxReplyChars` ends the stream normally, without
/// that piece, and `replyTooLong()` tells so. Cancelling (the token given at
/// creation, `cancel()`, or destroying the stream) aborts the transfer and
/// ends the stream quietly: `next()` answers nothing, `wasCancelled()` is true.
class CopilotChatStream : public QObject
{
    Q_OBJECT

public:
    ~CopilotChatStream() override;

    /// The next event; nullopt at the end. Throws the stream's error, if any.
    QCoro::Task<std::optional<CopilotStreamEvent>> next();

    void cancel();
    [[nodiscard]] bool wasCancelled() const { return m_state->cancelled; }
    [[nodiscard]] bool hasEnded() const { return m_state->ended; }
    /// The stream was ended because the reply's text grew past the cap.
    [[nodiscard]] bool replyTooLong() const { return m_tooLong; }

    static constexpr int idleTimeoutMs = 60 * 1000;
    /// The most text (UTF-16 units, 4 MiB held) a streamed reply may bring:
    /// far beyond any real answer, and small enough for the chat to show.
    static constexpr qsizetype maxReplyChars = qsizetype(2) << 20;
    static constexpr int wholeReplyTimeoutMs = 300 * 1000;

    /// The event a data object gives under `eventName`, if any.
    static std::optional<CopilotStreamEvent> eventFor(const QString& eventName, const QJsonObject& data);
    /// The events of a reply that is not an event stream.
    static QList<CopilotStreamEvent> eventsForPlainReply(qint64 status, const QByteArray& body);

    /// "副驾打了个盹，请再试一次 🐾": an error event without a text.
    static const QString napText;
    /// "副驾打了个盹，请再试一次": a plain reply without a reply or an error.
    static const QString plainNapText;

private:
    friend class CopilotService;

    struct State {
        std::deque<CopilotStreamEvent> queue;
        bool ended = false;
        bool cancelled = false;
        bool wakeScheduled = false;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };
    struct NextAwaiter;

    explicit CopilotChatStream(QObject* parent = nullptr);

    void start(QNetworkAccessManager* manager, const QNetworkRequest& request, const QByteArray& body,
        const CancelToken& cancel);
    void onReadyRead();
    void onFinished();
    void decideMode();
    void takeBody();
    void consumeEvents();
    void restartIdleLimit();

    void emitEvent(CopilotStreamEvent event);
    void end(std::exception_ptr error = {});
    void releaseReply();
    static void wake(const std::shared_ptr<State>& state);

    enum class Mode { Undecided, EventStream, Plain };

    std::shared_ptr<State> m_state = std::make_shared<State>();
    QNetworkReply* m_reply = nullptr;
    Mode m_mode = Mode::Undecided;
    EventStreamParser m_parser;
    QByteArray m_plainBody;
    CancelSource m_deadline;
    CancelSource m_idle;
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
    static QCoro::Task<QList<CopilotMessage>> fetchSessionMessages(QString id, CancelToken cancel = {});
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

/*
 * Turns the copilot's server calls into typed results: a chat turn becomes a stream of events, and
 * the session, attachment and byok calls are coroutines over the shared APIClient. chatStream
 * builds the request with chatBody and posts it; a server event then goes through takeEvent and
 * eventFor, a reply that is not streamed through takePlainReply and eventsForPlainReply, and both
 * end in emitEvent. Length is bounded on the way: the stream counts in m_replyChars and records a
 * cut in m_tooLong, while the messages of a loaded session go through capStoredMessages.
 */
#include "Core/Assistant/CopilotService.h"

#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/Network.h"
#include "Shared/OffMainThread.h"
#include "Shared/ReplyTooLarge.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoro/QCoroFuture>

#include <chrono>

const QString CopilotService::byokPath = QStringLiteral("/api/copilot/byok");
const QString CopilotService::sessionsPath = QStringLiteral("/api/copilot/sessions");
const QString CopilotService::attachmentsPath = QStringLiteral("/api/copilot/attachments");
const QString CopilotService::chatPath = QStringLiteral("/api/copilot/chat");

const QString CopilotChatStream::napText = QStringLiteral("副驾打了个盹，请再试一次 🐾");
const QString CopilotChatStream::plainNapText = QStringLiteral("副驾打了个盹，请再试一次");
const QString CopilotChatStream::unansweredRoundText
    = QStringLiteral("网络中断，消息已发出但未收到回复，可能已送达，请确认后再重试");
// The length notes below become part of a message's content, and lengthWithoutTooLongNote finds
// them again by their exact wording. After a change of wording, notes in messages kept from before
// are no longer recognised.
const QString CopilotChatStream::replyTooLongText = QStringLiteral("回复过长，已停止接收");
const QString CopilotChatStream::replyLoadedInPartText = QStringLiteral("回复过长，仅载入了开头部分");
const QString CopilotService::conversationTooLargeText = QStringLiteral("对话内容过大，无法在此打开");
const QString CopilotChatStream::messageTooLongText = QStringLiteral("消息过长，仅显示开头部分");

namespace {

// A missing key and a value of another type both give nullopt; an empty string is a value and is
// returned as one. eventFor relies on this to tell "no such field" from "field is empty".
std::optional<QString> stringAt(const QJsonObject& node, QLatin1StringView key)
{
    const QJsonValue v = node.value(key);
    return v.isString() ? std::optional(v.toString()) : std::nullopt;
}

// The plain (not streamed) reply of a chat turn.
struct ChatPayload {
    // Optional, since its absence decides the outcome: eventsForPlainReply treats an envelope
    // without a reply as a failure, even when ok is true.
    std::optional<QString> reply;
    std::optional<QList<RawCopilotAction>> actions;
    std::optional<QString> engineVia;
    static auto jsonFields()
    {
        using P = ChatPayload;
        return std::tuple { Json::optional("reply", &P::reply), Json::optional("actions", &P::actions),
            Json::optional("engineVia", &P::engineVia) };
    }
};

struct ChatEnvelope {
    bool ok = false;
    std::optional<ChatPayload> data;
    std::optional<QString> error;
    static auto jsonFields()
    {
        using E = ChatEnvelope;
        return std::tuple { Json::required("ok", &E::ok), Json::optional("data", &E::data),
            Json::optional("error", &E::error) };
    }
};

struct SessionsPayload {
    QList<CopilotSessionSummary> sessions;
    static auto jsonFields() { return std::tuple { Json::required("sessions", &SessionsPayload::sessions) }; }
};

struct CreateSessionPayload {
    QString id;
    QString title;
    static auto jsonFields()
    {
        return std::tuple { Json::required("id", &CreateSessionPayload::id),
            Json::required("title", &CreateSessionPayload::title) };
    }
};

struct RawServerMessage {
    QString id;
    QString role;
    QString content;
    std::optional<QList<RawCopilotAction>> actions;
    std::optional<QString> engineVia;
    static auto jsonFields()
    {
        using M = RawServerMessage;
        return std::tuple { Json::required("id", &M::id), Json::required("role", &M::role),
            Json::required("content", &M::content), Json::optional("actions", &M::actions),
            Json::optional("engineVia", &M::engineVia) };
    }
};

struct SessionDetailPayload {
    QString id;
    QString title;
    bool archived = false;
    QList<RawServerMessage> messages;
    static auto jsonFields()
    {
        using D = SessionDetailPayload;
        return std::tuple { Json::required("id", &D::id), Json::required("title", &D::title),
            Json::required("archived", &D::archived), Json::required("messages", &D::messages) };
    }
};

struct PatchBody {
    std::optional<QString> title;
    std::optional<bool> archived;
    static auto jsonFields()
    {
        return std::tuple { Json::optional("title", &PatchBody::title),
            Json::optional("archived", &PatchBody::archived) };
    }
};

struct AttachmentUploadBody {
    QString fileName;
    QString mimeType;
    QString dataBase64;
    static auto jsonFields()
    {
        using B = AttachmentUploadBody;
        return std::tuple { Json::required("fileName", &B::fileName), Json::required("mimeType", &B::mimeType),
            Json::required("dataBase64", &B::dataBase64) };
    }
};

// Keeps the order and drops each action that typed() cannot turn into a known one, so the result
// may be shorter than the input, or empty.
QList<CopilotAction> typedActions(const QList<RawCopilotAction>& raws)
{
    QList<CopilotAction> actions;
    for (const RawCopilotAction& raw : raws) {
        if (std::optional<CopilotAction> action = raw.typed())
            actions.append(std::move(*action));
    }
    return actions;
}

// Fetch, patch and delete all build their address here, so the id goes through pathSegment the
// same way for each.
QString sessionPath(const QString& id)
{
    return CopilotService::sessionsPath + u'/' + APIClient::pathSegment(id);
}

} // namespace

// ---------------------------------------------------------------------------

CopilotChatStream::CopilotChatStream(QObject* parent)
    : EventStreamCall(
        { std::chrono::milliseconds(wholeReplyTimeoutMs), std::chrono::milliseconds(idleTimeoutMs), maxLineBytes },
        parent)
{
}

// The flag is set before end(), so whatever end() sets off already finds the reply marked as cut.
void CopilotChatStream::takeOverlongLine()
{
    // The reply outgrew the cap in one piece: what came before stays.
    m_tooLong = true;
    end();
}

// Handles one event of the stream. Data that eventFor cannot place is skipped without ending the
// stream. Deltas are counted against the cap across the whole reply, other events are capped by
// their own text alone.
void CopilotChatStream::takeEvent(const EventStreamData& data)
{
    std::optional<CopilotStreamEvent> event = eventFor(data.event, data.data);
    if (!event)
        return;
    // With a cap of 10 and 8 characters already passed on, a piece of 5 makes 13: keep is 2, those
    // 2 are emitted and the stream ends. With 10 already passed on, keep is 0 and the stream ends
    // without another delta.
    if (event->kind == CopilotStreamEvent::Kind::Delta && m_replyChars + event->text.size() > maxReplyChars) {
        // The piece's part up to the cap still goes, as a whole text keeps
        // its cap's worth: every reply cut for length holds as much.
        qsizetype keep = maxReplyChars - m_replyChars;
        // Lengths count UTF-16 units, so the cut could fall inside a surrogate pair; the lone
        // first half is dropped too. The test for keep > 0 must come first, as at(-1) is out of
        // range.
        if (keep > 0 && event->text.at(keep - 1).isHighSurrogate())
            --keep;
        event->text.truncate(keep);
        m_replyChars = maxReplyChars;
        m_tooLong = true;
        if (!event->text.isEmpty())
            emitEvent(std::move(*event));
        end();
        return;
    }
    if (event->kind == CopilotStreamEvent::Kind::Delta)
        m_replyChars += event->text.size();
    capWholeText(*event);
    emitEvent(std::move(*event));
}

// A single body can yield two events, the actions and then the closing reply; they are emitted in
// list order, and no delta comes before them.
void CopilotChatStream::takePlainReply(qint64 status, const QByteArray& body)
{
    for (CopilotStreamEvent& event : eventsForPlainReply(status, body)) {
        capWholeText(event);
        emitEvent(std::move(event));
    }
}

// Deltas pass untouched, because takeEvent has already counted and cut them. The flag is only ever
// raised here, so an earlier cut stays recorded.
void CopilotChatStream::capWholeText(CopilotStreamEvent& event)
{
    // A closing reply or an error replaces the text so far: it alone counts.
    if (event.kind != CopilotStreamEvent::Kind::Delta && capText(event.text))
        m_tooLong = true;
}

// Returns whether it cut anything. With a cap of 10, a text of 12 units keeps 10, or 9 if the
// tenth is the first half of a surrogate pair. lengthWithoutTooLongNote allows for both lengths.
bool CopilotChatStream::capText(QString& text)
{
    if (text.size() <= maxReplyChars)
        return false;
    qsizetype keep = maxReplyChars;
    if (text.at(keep - 1).isHighSurrogate())
        --keep;
    text.truncate(keep);
    // truncate() alone keeps the old buffer; a text cut from many megabytes would go on holding
    // them.
    text.squeeze();
    return true;
}

// The separator is exactly two line feeds, which lengthWithoutTooLongNote and capStoredMessages
// count as 2; the three must change together. Empty content gives the note alone, without a
// separator.
QString CopilotChatStream::withNote(const QString& content, const QString& note)
{
    return content.isEmpty() ? note : content + QStringLiteral("\n\n") + note;
}

// Returns a reference to one of the static texts, not a copy: loadedTooLongNote compares addresses
// to learn which one it got.
const QString& CopilotChatStream::tooLongNote(const QString& role)
{
    if (role == QLatin1String("user") || role == QLatin1String("system"))
        return messageTooLongText;
    return replyTooLongText;
}

namespace {

/// The note under a message of `role` kept from before and cut as it was loaded.
const QString& loadedTooLongNote(const QString& role)
{
    // For a user or system message the note is the same live or loaded. Only the reply note
    // changes, as "stopped receiving" does not fit a message read back from storage.
    const QString& live = CopilotChatStream::tooLongNote(role);
    return &live == &CopilotChatStream::replyTooLongText ? CopilotChatStream::replyLoadedInPartText : live;
}

} // namespace

// Gives the length of the text before a length note, or the full length if there is none. A note
// counts only where a cut would have put it: with a cap of 100 and a note of 10, a content of 112
// gives 100 and one of 111 gives 99. The same words at the end of a shorter message are left as
// part of it.
qsizetype CopilotChatStream::lengthWithoutTooLongNote(QStringView content, const QString& role)
{
    for (const QString* note : { &tooLongNote(role), &loadedTooLongNote(role) }) {
        const qsizetype kept = content.size() - 2 - note->size();
        // The range test comes first: it keeps kept from being negative when sliced() is reached,
        // which a content shorter than the note would otherwise make it.
        if (kept >= maxReplyChars - 1 && kept <= maxReplyChars && content.endsWith(*note)
            && content.sliced(kept, 2) == QLatin1String("\n\n"))
            return kept;
    }
    return content.size();
}

// Running it again changes nothing: a message it has cut is within the limit tested below, so
// notes do not pile up. For the same reason a text over the cap by no more than the separator and
// note stays whole.
void CopilotChatStream::capStoredMessages(QList<CopilotMessage>& messages)
{
    for (CopilotMessage& m : messages) {
        const QString& note = loadedTooLongNote(m.role);
        // Every message is kept in memory, written to disk and copied whole,
        // whoever wrote it: the user's own words and a notice are bounded as
        // a reply is (a view shows only their beginning anyway). The most a
        // message capped before holds is the text and its note.
        if (m.content.size() <= maxReplyChars + 2 + note.size())
            continue;
        capText(m.content);
        m.content = withNote(m.content, note);
    }
}

// The event's name decides first, and a known name never falls through to the guesses at the end:
// a "delta" without a string is ignored, a "done" without a reply closes with an empty text, an
// "error" without a message gets napText. Under another name the fields decide, in the order text,
// reply, error, so { "text": "a", "reply": "b" } is read as the delta "a".
std::optional<CopilotStreamEvent> CopilotChatStream::eventFor(const QString& name, const QJsonObject& node)
{
    static const QLatin1StringView text("text"), delta("delta"), reply("reply"), engineVia("engineVia"), error("error"),
        actions("actions");
    if (name == QLatin1String("delta")) {
        if (auto piece = stringAt(node, text))
            return CopilotStreamEvent::delta(*piece);
        if (auto piece = stringAt(node, delta))
            return CopilotStreamEvent::delta(*piece);
        return std::nullopt;
    }
    if (name == QLatin1String("actions")) {
        if (!node.contains(actions))
            return std::nullopt;
        std::optional<QList<CopilotAction>> list = CopilotActions::read(node.value(actions));
        if (!list)
            return std::nullopt;
        return CopilotStreamEvent::withActions(std::move(*list));
    }
    if (name == QLatin1String("done"))
        return CopilotStreamEvent::done(stringAt(node, reply).value_or(QString()), stringAt(node, engineVia));
    if (name == QLatin1String("error"))
        return CopilotStreamEvent::failure(stringAt(node, error).value_or(napText));
    if (auto piece = stringAt(node, text))
        return CopilotStreamEvent::delta(*piece);
    if (auto full = stringAt(node, reply))
        return CopilotStreamEvent::done(*full, stringAt(node, engineVia));
    if (auto failure = stringAt(node, error))
        return CopilotStreamEvent::failure(*failure);
    return std::nullopt;
}

// Always gives at least one event. Success needs ok, data and a reply together; then the actions
// come first, even as an empty list, so that the closing event is the last.
QList<CopilotStreamEvent> CopilotChatStream::eventsForPlainReply(qint64 status, const QByteArray& body)
{
    ChatEnvelope envelope;
    try {
        envelope = Json::decode<ChatEnvelope>(body);
    } catch (const Json::DecodeError&) {
        return { CopilotStreamEvent::failure(QStringLiteral("服务异常") + APIError::statusNote(status)) };
    }
    if (envelope.ok && envelope.data && envelope.data->reply) {
        return { CopilotStreamEvent::withActions(
                     typedActions(envelope.data->actions.value_or(QList<RawCopilotAction>()))),
            CopilotStreamEvent::done(*envelope.data->reply, envelope.data->engineVia) };
    }
    return { CopilotStreamEvent::failure(envelope.error.value_or(plainNapText)) };
}

// ---------------------------------------------------------------------------

QNetworkAccessManager* CopilotService::streamManager()
{
    // Its own manager, so a long reply never queues the client's requests;
    // it shares the cookie jar that holds the sign-in.
    static QNetworkAccessManager* manager = Network::makeManager(QCoreApplication::instance());
    return manager;
}

// Only user and assistant messages are sent; notices under another role stay on this side. Unset
// values and an empty attachment list leave their keys out of the body altogether, while a set but
// empty session id or industry is still sent.
QJsonObject CopilotService::chatBody(const QList<CopilotMessage>& messages, const std::optional<QString>& sessionId,
    const QStringList& attachmentIds, const std::optional<QString>& industry)
{
    QJsonArray out;
    for (const CopilotMessage& m : messages) {
        if (m.role != QLatin1String("user") && m.role != QLatin1String("assistant"))
            continue;
        out.append(QJsonObject { { QStringLiteral("role"), m.role }, { QStringLiteral("content"), m.content } });
    }
    QJsonObject body;
    body.insert(QLatin1String("messages"), out);
    if (sessionId)
        body.insert(QLatin1String("sessionId"), *sessionId);
    if (!attachmentIds.isEmpty())
        body.insert(QLatin1String("attachmentIds"), QJsonArray::fromStringList(attachmentIds));
    if (industry)
        body.insert(QLatin1String("industry"), *industry);
    return body;
}

// The request is already posted when the stream is returned, and the caller owns the stream from
// then on.
std::unique_ptr<CopilotChatStream> CopilotService::chatStream(const QList<CopilotMessage>& messages,
    const std::optional<QString>& sessionId, const QStringList& attachmentIds, const std::optional<QString>& industry,
    CancelToken cancel)
{
    std::unique_ptr<CopilotChatStream> stream(new CopilotChatStream());
    // The idle limit runs on the shared clock instead (see CopilotChatStream).
    stream->post(streamManager(), chatPath, chatBody(messages, sessionId, attachmentIds, industry), "text/event-stream",
        0, cancel);
    return stream;
}

QCoro::Task<QList<CopilotSessionSummary>> CopilotService::fetchSessions(CancelToken cancel)
{
    const SessionsPayload payload
        = co_await APIClient::shared().get<SessionsPayload>(sessionsPath, {}, std::nullopt, false, std::move(cancel));
    co_return payload.sessions;
}

QCoro::Task<QString> CopilotService::createSession(CancelToken cancel)
{
    const QJsonObject body;
    const CreateSessionPayload payload
        = co_await APIClient::shared().post<CreateSessionPayload>(sessionsPath, body, std::nullopt, std::move(cancel));
    co_return payload.id;
}

// The reply is fetched raw first, so that decoding can run elsewhere. A reply over the size limit
// becomes conversationTooLargeText only for a 2xx status; other failures reach the caller
// unchanged.
QCoro::Task<QList<CopilotMessage>> CopilotService::fetchSessionMessages(QString id, CancelToken cancel)
{
    APIClient& client = APIClient::shared();
    PreparedRequest request = client.prepare("GET", sessionPath(id), APIClient::Join::Components);
    RawReply raw;
    try {
        raw = co_await client.send(std::move(request), false, std::move(cancel));
    } catch (const ReplyTooLargeError& e) {
        // A conversation too large to read: trying again brings it back just
        // as large. A failure reply that large says nothing of the conversation.
        if (e.status < 200 || e.status >= 300)
            throw;
        throw APIError::unrecognised(conversationTooLargeText, e.status);
    }
    // Read off the main thread: the body of a long conversation is tens of
    // megabytes of JSON, which held the window for seconds. Whatever the
    // reading throws (a reply it cannot read, memory running out) comes
    // back here as the call's failure.
    QFuture<QList<CopilotMessage>> reading = offMainThread<QList<CopilotMessage>>([raw = std::move(raw)]() {
        SessionDetailPayload payload = APIClient::decodeReply<SessionDetailPayload>(raw);
        QList<CopilotMessage> messages;
        messages.reserve(payload.messages.size());
        for (RawServerMessage& message : payload.messages) {
            CopilotMessage m;
            // The id is made here and the server's is not kept, so loading the same conversation
            // twice gives its messages different ids.
            m.id = QUuid::createUuid();
            m.role = message.role;
            // Moved, not copied: a stored reply may be far longer than is shown.
            m.content = std::move(message.content);
            m.actions = typedActions(message.actions.value_or(QList<RawCopilotAction>()));
            m.engineVia = message.engineVia;
            messages.append(std::move(m));
        }
        CopilotChatStream::capStoredMessages(messages);
        return messages;
    });
    co_return co_await std::move(reading);
}

// Title and archived are independent, so a caller can set one and leave the other unset. The body
// is a local of the coroutine and therefore outlives the wait for the reply.
QCoro::Task<> CopilotService::patchSession(
    QString id, std::optional<QString> title, std::optional<bool> archived, CancelToken cancel)
{
    const PatchBody body { std::move(title), archived };
    co_await APIClient::shared().patch(sessionPath(id), body, std::move(cancel));
}

QCoro::Task<> CopilotService::deleteSession(QString id, CancelToken cancel)
{
    co_await APIClient::shared().deleteRequest(sessionPath(id), {}, std::move(cancel));
}

QCoro::Task<CopilotService::AttachmentUpload> CopilotService::uploadAttachment(
    QString fileName, QString mimeType, QByteArray data, CancelToken cancel)
{
    // Base64 turns every 3 bytes into 4 characters, and QString holds each in 2 bytes: a file of 3
    // MB takes 8 MB here, besides the data itself. The encoded text is plain ASCII, so fromLatin1
    // loses nothing.
    const AttachmentUploadBody body { std::move(fileName), std::move(mimeType), QString::fromLatin1(data.toBase64()) };
    co_return co_await APIClient::shared().post<AttachmentUpload>(
        attachmentsPath, body, std::nullopt, std::move(cancel));
}

// ---------------------------------------------------------------------------

QCoro::Task<ByokStatus> CopilotService::fetchByok()
{
    co_return co_await APIClient::shared().get<ByokStatus>(byokPath);
}

// Reduces the models to their ids in the order received, without removing duplicates; no models
// give an empty list. The endpoint and key travel in the body of the request, not in its address.
QCoro::Task<QStringList> CopilotService::fetchByokModels(QString endpoint, QString apiKey)
{
    const ByokModelsBody body { std::move(endpoint), std::move(apiKey) };
    const ByokModelsPayload payload
        = co_await APIClient::shared().post<ByokModelsPayload>(byokPath + QStringLiteral("/models"), body);
    QStringList ids;
    ids.reserve(payload.models.size());
    for (const ByokModelItem& item : payload.models)
        ids.append(item.id);
    co_return ids;
}

QCoro::Task<ByokTestResult> CopilotService::testByok(QString endpoint, QString apiKey, QString model)
{
    const ByokTestBody body { std::move(endpoint), std::move(apiKey), std::move(model) };
    co_return co_await APIClient::shared().post<ByokTestResult>(byokPath + QStringLiteral("/test"), body);
}

// Nothing of the reply is handed on: the caller learns only that the call finished, or gets its
// exception when the task is awaited.
QCoro::Task<> CopilotService::putByok(ByokPutBody body)
{
    co_await APIClient::shared().put<EmptyOK>(byokPath, std::move(body));
}

QCoro::Task<> CopilotService::deleteByok()
{
    co_await APIClient::shared().deleteRequest(byokPath);
}

#include "moc_CopilotService.cpp"

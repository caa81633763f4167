/*
 * Sends a prompt, with an optional reference image, to be polished and turns the answers into
 * typed results. One path posts a request and awaits a single result; the other posts the same
 * body and returns a stream object that emits snapshots, deltas, a result or a failure. Replies to
 * the stream go through decoders that return nothing on a decode error, so the caller can try the
 * next shape. PromptOptimizeFlow holds the streamed text, the result and the user's editable copy.
 * Both paths set hadRefImage from the request, not from the reply.
 */
#include "Features/Create/PromptOptimize.h"

#include "Shared/APIClient.h"
#include "Shared/Network.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

// Request body shared by the streamed and the plain call, so a field added here reaches both.
struct PromptOptimizeBody {
    QString prompt;
    std::optional<QString> referenceImage;
    static auto jsonFields()
    {
        return std::tuple { Json::required("prompt", &PromptOptimizeBody::prompt),
            Json::optional("referenceImage", &PromptOptimizeBody::referenceImage) };
    }
};

// A plain reply of the streamed call.
struct Envelope {
    bool ok = false;
    std::optional<PromptOptimizeResult> data;
    static auto jsonFields()
    {
        return std::tuple { Json::required("ok", &Envelope::ok), Json::optional("data", &Envelope::data) };
    }
};

// Reads a reply for its error alone. It does not mention "data", so a data value that would not
// decode as a result cannot hide the error text, and both fields are optional to accept partial
// replies.
struct BareEnvelope {
    std::optional<bool> ok;
    std::optional<QString> error;
    static auto jsonFields()
    {
        return std::tuple { Json::optional("ok", &BareEnvelope::ok), Json::optional("error", &BareEnvelope::error) };
    }
};

std::optional<QString> stringAt(const QJsonObject& node, QLatin1StringView key)
{
    // A missing key, null or a number gives nothing, whereas an empty string counts as found and
    // is returned.
    const QJsonValue v = node.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<QString> firstPieceText(const QJsonObject& node)
{
    // The order is the priority: { "delta": "b", "text": "a" } gives "a". An empty "text" also
    // wins over a filled "delta".
    for (const char* key : { "text", "delta", "chunk", "segment" }) {
        if (auto text = stringAt(node, QLatin1StringView(key)))
            return text;
    }
    return std::nullopt;
}

} // namespace

// ---------------------------------------------------------------------------

QString PromptOptimizeDimension::identity() const
{
    // The three parts together identify a dimension, so two dimensions that share a key but differ
    // in value stay distinct.
    return key + QLatin1Char('-') + label + QLatin1Char('-') + value;
}

QVariant PromptOptimizeResult::visionDescValue() const
{
    // An absent value becomes a null variant, which QML sees as null; an empty QVariant would
    // arrive as undefined.
    return visionDesc ? QVariant(*visionDesc) : QVariant::fromValue(nullptr);
}

QVariant PromptOptimizeResult::remainingTodayValue() const
{
    return remainingToday ? QVariant(*remainingToday) : QVariant::fromValue(nullptr);
}

QVariant PromptOptimizeStreamEvent::resultValue() const
{
    return result ? QVariant::fromValue(*result) : QVariant::fromValue(nullptr);
}

// ---------------------------------------------------------------------------

PromptOptimizeFlow::PromptOptimizeFlow(std::optional<PromptOptimizeResult> result, QObject* parent)
    : QObject(parent)
    , m_id(QUuid::createUuid())
    , m_result(std::move(result))
    , m_editedText(new DraftEditorText(FieldRules::passage(), QStringLiteral("替换或插入时一并使用"), this))
{
    // The polished prompt as it came is where editing starts: undo goes no further back.
    if (m_result)
        m_editedText->resetInput(m_result->optimized);
}

void PromptOptimizeFlow::setStreamedText(const QString& text)
{
    // The text is replaced whole, not appended to, and an equal text sends no signal.
    if (text == m_streamedText)
        return;
    m_streamedText = text;
    Q_EMIT streamedTextChanged();
}

QVariant PromptOptimizeFlow::resultValue() const
{
    return m_result ? QVariant::fromValue(*m_result) : QVariant::fromValue(nullptr);
}

void PromptOptimizeFlow::setResult(std::optional<PromptOptimizeResult> result)
{
    // This must be worked out before the move below, which fills m_result and would make each
    // result look like a later one. Clearing the result makes the next one count as first again,
    // and that one then overwrites the edited text.
    const bool first = !m_result && result;
    m_result = std::move(result);
    // The copy is the user's once shown: a later result leaves it.
    // It is where editing starts: undo goes no further back.
    if (first)
        m_editedText->resetInput(m_result->optimized);
    Q_EMIT resultChanged();
}

// ---------------------------------------------------------------------------

PromptOptimizeStream::PromptOptimizeStream(bool hadRefImage, QObject* parent)
    // The idle limit is the request's transfer timeout (see optimizeStream).
    : EventStreamCall({ std::chrono::milliseconds(resourceTimeoutMs) }, parent)
    , m_hadRefImage(hadRefImage)
{
}

// Maps one server event to at most one emitted event. Known event names decide first; for other
// names the payload's shape decides.
void PromptOptimizeStream::takeEvent(const EventStreamData& data)
{
    const QString& name = data.event;
    const QJsonObject& node = data.data;
    // Results from the stream pass through here so that the reference image flag reflects what was
    // sent.
    auto emitResult = [this](PromptOptimizeResult result) {
        result.hadRefImage = m_hadRefImage;
        emitEvent(PromptOptimizeStreamEvent::done(result));
    };
    // An "optimized" string goes out as a snapshot and takes precedence over a fragment. So {
    // "optimized": "abc", "text": "c" } emits only the snapshot "abc", while { "text": "c" } emits
    // the delta "c".
    if (name == QLatin1String("delta") || name == QLatin1String("draft")) {
        if (auto optimized = stringAt(node, QLatin1StringView("optimized")))
            emitEvent(PromptOptimizeStreamEvent::snapshot(*optimized));
        else if (auto piece = firstPieceText(node))
            emitEvent(PromptOptimizeStreamEvent::delta(*piece));
    } else if (name == QLatin1String("vision")) {
        // The service's note that it is reading the image; nothing to show.
    } else if (name == QLatin1String("final") || name == QLatin1String("done") || name == QLatin1String("result")) {
        if (auto result = PromptOptimizeService::decodeResultNode(node))
            emitResult(std::move(*result));
    } else if (name == QLatin1String("error")) {
        // A named error is reported even without readable text, using the general failure message.
        emitEvent(PromptOptimizeStreamEvent::failure(
            stringAt(node, QLatin1StringView("error")).value_or(PromptOptimizeService::failedText)));
    } else if (auto result = PromptOptimizeService::decodeResultNode(node)) {
        // From here on the event name was not recognised. The result shape is tried first because
        // a result also holds "optimized", and testing for a snapshot earlier would swallow it.
        emitResult(std::move(*result));
    } else if (auto optimized = stringAt(node, QLatin1StringView("optimized"))) {
        emitEvent(PromptOptimizeStreamEvent::snapshot(*optimized));
    } else if (auto piece = firstPieceText(node)) {
        emitEvent(PromptOptimizeStreamEvent::delta(*piece));
    } else if (auto error = stringAt(node, QLatin1StringView("error"))) {
        // Without a recognised name, a failure needs an actual error string. A payload that fits
        // none of these shapes is ignored.
        emitEvent(PromptOptimizeStreamEvent::failure(*error));
    }
}

void PromptOptimizeStream::takePlainReply(qint64 status, const QByteArray& body)
{
    // Handles a reply that came as one body instead of an event stream. The attempts run from most
    // to least specific and exactly one event goes out: { "ok": false, "error": "x" } emits the
    // failure "x", and a body that is not JSON ends at the text built from the HTTP status.
    if (auto result = PromptOptimizeService::decodeEnvelope(body)) {
        result->hadRefImage = m_hadRefImage;
        emitEvent(PromptOptimizeStreamEvent::done(*result));
    } else if (auto error = PromptOptimizeService::decodeEnvelopeError(body)) {
        emitEvent(PromptOptimizeStreamEvent::failure(*error));
    } else {
        emitEvent(PromptOptimizeStreamEvent::failure(PromptOptimizeService::httpFallbackText(status)));
    }
}

// ---------------------------------------------------------------------------

const QString PromptOptimizeService::failedText = QStringLiteral("优化失败，请稍后重试");

QString PromptOptimizeService::httpFallbackText(qint64 status)
{
    return QStringLiteral("服务异常") + APIError::statusNote(status);
}

QNetworkAccessManager* PromptOptimizeService::streamManager()
{
    // Its own manager (so streamed transfers never queue behind the client's
    // requests), sharing the cookie jar that holds the sign-in cookies.
    static QNetworkAccessManager* manager = Network::makeManager(QCoreApplication::instance());
    // The manager is created on the first call and reused afterwards, so the application object
    // has to exist by then. Like other QObjects it belongs to the thread that made it.
    return manager;
}

std::unique_ptr<PromptOptimizeStream> PromptOptimizeService::optimizeStream(
    const QString& prompt, const std::optional<QString>& referenceImage, CancelToken cancel)
{
    // Presence is what counts for the flag: a reference image given as an empty string still sets
    // it.
    std::unique_ptr<PromptOptimizeStream> stream(new PromptOptimizeStream(referenceImage.has_value()));
    // The Accept value allows both forms of answer, which is why the stream has to handle plain
    // replies as well as events.
    stream->post(streamManager(), QString::fromLatin1(path),
        Json::encode(PromptOptimizeBody { prompt, referenceImage }), "application/json, text/event-stream",
        PromptOptimizeStream::transferTimeoutMs, cancel);
    // The caller receives sole ownership of a stream whose request has already been posted.
    return stream;
}

QCoro::Task<PromptOptimizeResult> PromptOptimizeService::optimize(
    QString prompt, std::optional<QString> referenceImage, CancelToken cancel)
{
    // Taken before the move below, so the flag does not depend on a moved-from value. The
    // parameters are passed by value because a coroutine can outlive its caller's arguments.
    const bool hadRefImage = referenceImage.has_value();
    // The body is a named local: g++ 12 can destroy a braced temporary inside
    // co_await twice.
    PromptOptimizeBody body { std::move(prompt), std::move(referenceImage) };
    PromptOptimizeResult result = co_await APIClient::shared().post<PromptOptimizeResult>(
        QString::fromLatin1(path), std::move(body), std::nullopt, std::move(cancel));
    // Overwrites whatever the decoded reply left in this field.
    result.hadRefImage = hadRefImage;
    co_return result;
}

std::optional<PromptOptimizeResult> PromptOptimizeService::decodeResultNode(const QJsonObject& node)
{
    const QJsonValue inner = node.value(QLatin1String("result"));
    // Accepts { "result": { ... } } as well as the bare object. When "result" is missing or is not
    // an object, the node itself is examined.
    const QJsonObject object = inner.isObject() ? inner.toObject() : node;
    // The keys must be there, whatever they hold; the decoding judges the values.
    if (!object.contains(QLatin1String("optimized")) || !object.contains(QLatin1String("dimensions")))
        return std::nullopt;
    try {
        return Json::decode<PromptOptimizeResult>(QJsonValue(object));
    } catch (const Json::DecodeError&) {
        // Keys that are present with unusable values end here, and takeEvent can go on to read the
        // same node as a snapshot or fragment.
        return std::nullopt;
    }
}

std::optional<PromptOptimizeResult> PromptOptimizeService::decodeEnvelope(const QByteArray& body)
{
    try {
        Envelope envelope = Json::decode<Envelope>(body);
        // Success needs both parts: ok set to true without data counts as no result, and the
        // caller then looks for an error text.
        if (envelope.ok && envelope.data)
            return std::move(envelope.data);
    } catch (const Json::DecodeError&) {
    }
    return std::nullopt;
}

std::optional<QString> PromptOptimizeService::decodeEnvelopeError(const QByteArray& body)
{
    try {
        const BareEnvelope envelope = Json::decode<BareEnvelope>(body);
        // The error is used only when ok is present and false and the text is not empty. So {
        // "ok": true, "error": "x" } and { "error": "x" } both give nothing, and the caller falls
        // back to the HTTP status text.
        if (envelope.ok && !*envelope.ok && envelope.error && !envelope.error->isEmpty())
            return envelope.error;
    } catch (const Json::DecodeError&) {
    }
    return std::nullopt;
}

#include "moc_PromptOptimize.cpp"

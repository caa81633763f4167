#pragma once

// Prompt polishing: the service rewrites a prompt (and reads at most one
// reference image) into a polished prompt, an English version, a negative
// prompt and the dimensions it filled in. Two calls reach the same endpoint:
// a streamed one that shows the text while the service is still writing, and
// a plain one through the service client.

#include "Core/Design/DraftEditorText.h"
#include "Shared/APIError.h"
#include "Shared/Cancellation.h"
#include "Shared/EventStreamCall.h"
#include "Shared/Json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class QNetworkAccessManager;

/// One aspect of the prompt the service filled in, with the value it chose.
struct PromptOptimizeDimension {
    Q_GADGET
    QML_VALUE_TYPE(promptOptimizeDimension)
    Q_PROPERTY(QString key MEMBER key)
    Q_PROPERTY(QString label MEMBER label)
    Q_PROPERTY(QString value MEMBER value)
    Q_PROPERTY(bool inherited MEMBER inherited)
    Q_PROPERTY(QString identity READ identity)

public:
    QString key;
    QString label;
    QString value;
    /// The user's prompt already held this aspect.
    bool inherited = false;

    /// Identity in lists: key, label and value joined with "-".
    [[nodiscard]] QString identity() const;

    bool operator==(const PromptOptimizeDimension&) const = default;

    static auto jsonFields()
    {
        return std::tuple { Json::required("key", &PromptOptimizeDimension::key),
            Json::required("label", &PromptOptimizeDimension::label),
            Json::required("value", &PromptOptimizeDimension::value),
            Json::required("inherited", &PromptOptimizeDimension::inherited) };
    }
};

/// The outcome of one polish.
struct PromptOptimizeResult {
    Q_GADGET
    QML_VALUE_TYPE(promptOptimizeResult)
    Q_PROPERTY(QString optimized MEMBER optimized)
    Q_PROPERTY(QString optimizedEn MEMBER optimizedEn)
    Q_PROPERTY(QString negative MEMBER negative)
    Q_PROPERTY(QList<PromptOptimizeDimension> dimensions MEMBER dimensions)
    Q_PROPERTY(QString source MEMBER source)
    Q_PROPERTY(QVariant visionDesc READ visionDescValue)
    Q_PROPERTY(QVariant remainingToday READ remainingTodayValue)
    Q_PROPERTY(bool hadRefImage MEMBER hadRefImage)
    Q_PROPERTY(QString identity READ identity)

public:
    QString optimized;
    QString optimizedEn;
    QString negative;
    QList<PromptOptimizeDimension> dimensions;
    /// "vision", "llm" or anything else the service names.
    QString source;
    std::optional<QString> visionDesc;
    std::optional<qint64> remainingToday;
    /// Set by the call from its own argument, never read from a reply.
    bool hadRefImage = false;

    /// Identity of a presented result: `optimized` directly followed by `source`.
    [[nodiscard]] QString identity() const { return optimized + source; }
    /// For QML: null when absent.
    [[nodiscard]] QVariant visionDescValue() const;
    [[nodiscard]] QVariant remainingTodayValue() const;

    bool operator==(const PromptOptimizeResult&) const = default;

    static auto jsonFields()
    {
        return std::tuple { Json::required("optimized", &PromptOptimizeResult::optimized),
            Json::required("optimizedEn", &PromptOptimizeResult::optimizedEn),
            Json::required("negative", &PromptOptimizeResult::negative),
            Json::required("dimensions", &PromptOptimizeResult::dimensions),
            Json::required("source", &PromptOptimizeResult::source),
            Json::optional("visionDesc", &PromptOptimizeResult::visionDesc),
            Json::optional("remainingToday", &PromptOptimizeResult::remainingToday) };
    }
};

/// One event of a streamed polish.
struct PromptOptimizeStreamEvent {
    Q_GADGET
    QML_VALUE_TYPE(promptOptimizeStreamEvent)
    Q_PROPERTY(Kind kind MEMBER kind)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QVariant result READ resultValue)

public:
    enum class Kind {
        Snapshot, ///< `text` is the whole polished prompt so far: replace what is shown
        Delta, ///< `text` is a piece to append to what is shown
        Done, ///< `result` is the final result
        Failure, ///< `text` is a user-facing failure; the consumer ends its attempt
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Failure;
    QString text;
    std::optional<PromptOptimizeResult> result;

    static PromptOptimizeStreamEvent snapshot(const QString& text) { return { Kind::Snapshot, text, std::nullopt }; }
    static PromptOptimizeStreamEvent delta(const QString& text) { return { Kind::Delta, text, std::nullopt }; }
    static PromptOptimizeStreamEvent done(const PromptOptimizeResult& result) { return { Kind::Done, {}, result }; }
    static PromptOptimizeStreamEvent failure(const QString& message)
    {
        return { Kind::Failure, message, std::nullopt };
    }

    [[nodiscard]] QVariant resultValue() const;

    bool operator==(const PromptOptimizeStreamEvent&) const = default;
};

/// A polish in progress, shared between the page that runs it and the sheet
/// that shows it. Main thread only.
class PromptOptimizeFlow : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString flowId READ flowId CONSTANT)
    Q_PROPERTY(QString streamedText READ streamedText WRITE setStreamedText NOTIFY streamedTextChanged)
    /// The final result (a promptOptimizeResult), null while the text is still streaming.
    Q_PROPERTY(QVariant result READ resultValue NOTIFY resultChanged)
    Q_PROPERTY(bool hasResult READ hasResult NOTIFY resultChanged)
    /// The editable copy of the polished prompt, filled with it when the
    /// result comes: its editor holds the end of a long one.
    Q_PROPERTY(DraftEditorText* editedText READ editedText CONSTANT)

public:
    explicit PromptOptimizeFlow(std::optional<PromptOptimizeResult> result = std::nullopt, QObject* parent = nullptr);

    [[nodiscard]] QUuid id() const { return m_id; }
    [[nodiscard]] QString flowId() const { return m_id.toString(QUuid::WithoutBraces); }

    [[nodiscard]] QString streamedText() const { return m_streamedText; }
    /// Stores the text; observers hear of it only when it differs.
    void setStreamedText(const QString& text);

    [[nodiscard]] const std::optional<PromptOptimizeResult>& result() const { return m_result; }
    [[nodiscard]] QVariant resultValue() const;
    [[nodiscard]] bool hasResult() const { return m_result.has_value(); }
    /// Every assignment is announced.
    void setResult(std::optional<PromptOptimizeResult> result);
    [[nodiscard]] DraftEditorText* editedText() const { return m_editedText; }

Q_SIGNALS:
    void streamedTextChanged();
    void resultChanged();

private:
    QUuid m_id;
    QString m_streamedText;
    std::optional<PromptOptimizeResult> m_result;
    DraftEditorText* m_editedText;
};

/// The events of one streamed polish, read as any `EventStreamCall`:
///
///     std::unique_ptr<PromptOptimizeStream> stream =
///         PromptOptimizeService::optimizeStream(prompt, reference, cancelToken);
///     while (std::optional<PromptOptimizeStreamEvent> event = co_await stream->next())
///         ... apply *event ...
///     // the stream ended normally (the body ended, or it was cancelled), or
///     // next() threw its APIError after the events that came before
///
/// The transfer waits at most 60 s for the next data (the request's transfer
/// timeout) and at most 300 s for the whole reply (measured on the shared
/// clock, stopped when the stream ends); either ends the stream with the
/// time-out error. An event-stream line longer than
/// `EventStreamReader::defaultMaxLineBytes` ends it with the transport error:
/// the body is broken, and the caller falls back as after any failed stream.
/// A plain reply longer than `APIClient::maxReplyBytes` is not collected
/// further and yields the HTTP fallback failure, as any other unreadable
/// plain reply.
class PromptOptimizeStream : public EventStreamCall<PromptOptimizeStreamEvent>
{
    Q_OBJECT

public:
    static constexpr int transferTimeoutMs = 60 * 1000;
    static constexpr int resourceTimeoutMs = 300 * 1000;

private:
    friend class PromptOptimizeService;

    explicit PromptOptimizeStream(bool hadRefImage, QObject* parent = nullptr);

    void takeEvent(const EventStreamData& data) override;
    void takePlainReply(qint64 status, const QByteArray& body) override;

    bool m_hadRefImage = false;
};

/// The two polish calls. Stateless; call on the main thread.
class PromptOptimizeService
{
public:
    /// Starts the streamed polish ("/api/prompt/optimize?stream=1", text/event-stream).
    /// Never throws: a request that cannot be built gives a stream that ends
    /// at once with that error. Its 401 is read like any reply and raises no
    /// session expiry: this call does not go through the service client.
    static std::unique_ptr<PromptOptimizeStream> optimizeStream(
        const QString& prompt, const std::optional<QString>& referenceImage, CancelToken cancel = {});

    /// The plain polish through the service client; fails with its `APIError`.
    static QCoro::Task<PromptOptimizeResult> optimize(
        QString prompt, std::optional<QString> referenceImage, CancelToken cancel = {});

    /// A result from an event's object (or the object under its "result"
    /// key); nothing unless it has "optimized" and "dimensions" and decodes.
    static std::optional<PromptOptimizeResult> decodeResultNode(const QJsonObject& node);
    /// `data` of a plain reply {ok: true, data: result}; nothing otherwise.
    static std::optional<PromptOptimizeResult> decodeEnvelope(const QByteArray& body);
    /// `error` of a plain reply {ok: false, error: "..."} with a non-empty text.
    static std::optional<QString> decodeEnvelopeError(const QByteArray& body);

    /// "服务异常（HTTP <status>）": a plain reply that says nothing usable
    /// ("服务异常" alone for a status below zero, which names none).
    static QString httpFallbackText(qint64 status);
    static const QString failedText;

    static constexpr const char* path = "/api/prompt/optimize";

private:
    static QNetworkAccessManager* streamManager();
};

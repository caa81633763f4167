#include "Shared/EventStreamCall.h"

#include "Shared/APIClient.h"
#include "Shared/APIError.h"

#include <QCoreApplication>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

EventStreamTransfer::EventStreamTransfer(std::shared_ptr<Flags> flags, Limits limits, QObject* parent)
    : QObject(parent)
    , m_flags(std::move(flags))
    , m_limits(limits)
    , m_parser(limits.maxLineBytes)
{
}

EventStreamTransfer::~EventStreamTransfer()
{
    // The typed stream has cancelled already; this only lets the reply go.
    releaseReply();
}

void EventStreamTransfer::cancel()
{
    if (m_flags->ended)
        return;
    m_flags->cancelled = true;
    dropQueued();
    end();
}

void EventStreamTransfer::wake(const std::shared_ptr<Flags>& flags)
{
    if (!flags->waiter || flags->wakeScheduled)
        return;
    flags->wakeScheduled = true;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [flags] {
            flags->wakeScheduled = false;
            if (auto h = std::exchange(flags->waiter, {}))
                h.resume();
        },
        Qt::QueuedConnection);
}

void EventStreamTransfer::end(std::exception_ptr error)
{
    if (m_flags->ended)
        return;
    m_flags->ended = true;
    m_flags->error = std::move(error);
    m_deadline.cancel();
    m_idle.cancel();
    releaseReply();
    wake(m_flags);
}

void EventStreamTransfer::releaseReply()
{
    if (!m_reply)
        return;
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    reply->disconnect(this);
    if (reply->isRunning())
        reply->abort();
    reply->deleteLater();
}

void EventStreamTransfer::post(QNetworkAccessManager* manager, const QString& path, const QJsonValue& body,
    const QByteArray& accept, int transferTimeoutMs, const CancelToken& cancel)
{
    PreparedRequest prepared;
    try {
        prepared = APIClient::shared().prepareJson("POST", path, body);
    } catch (...) {
        end(std::current_exception());
        return;
    }
    QUrl url = prepared.request.url();
    url.setQuery(QStringLiteral("stream=1"));
    if (url.isValid())
        prepared.request.setUrl(url);
    prepared.request.setRawHeader("Accept", accept);
    prepared.request.setTransferTimeout(transferTimeoutMs);
    start(manager, prepared.request, prepared.body.value_or(QByteArray()), cancel);
}

void EventStreamTransfer::start(
    QNetworkAccessManager* manager, const QNetworkRequest& request, const QByteArray& body, const CancelToken& cancel)
{
    cancel.onCancel(this, [this] { this->cancel(); });
    if (m_flags->ended)
        return;
    // A streamed call may create or charge something (a chat round is stored
    // and answered): it is never sent twice by the network layer itself.
    m_reply = APIClient::start(manager, request, "POST", body);
    APIClient::limitReadBuffer(m_reply);
    connect(m_reply, &QNetworkReply::readyRead, this, &EventStreamTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &EventStreamTransfer::onFinished);
    // Either abort is reported by onFinished as a time-out.
    APIClient::abortAfter(m_reply, m_limits.wholeReply, m_deadline.token());
    restartIdleLimit();
}

void EventStreamTransfer::restartIdleLimit()
{
    if (m_limits.idle.count() <= 0)
        return;
    m_idle = CancelSource(); // cancels the previous wait
    if (m_reply)
        APIClient::abortAfter(m_reply, m_limits.idle, m_idle.token());
}

void EventStreamTransfer::decideMode()
{
    if (m_mode != Mode::Undecided || !m_reply)
        return;
    // A substring test, case-sensitive, so a charset parameter may follow.
    const QByteArray contentType = m_reply->rawHeader("Content-Type");
    m_mode = contentType.contains("text/event-stream") ? Mode::EventStream : Mode::Plain;
}

void EventStreamTransfer::onReadyRead()
{
    if (!m_reply || m_flags->ended)
        return;
    restartIdleLimit();
    decideMode();
    takeBody();
}

void EventStreamTransfer::takeBody()
{
    if (m_mode == Mode::EventStream) {
        m_parser.append(m_reply->readAll());
        consumeEvents();
        return;
    }
    m_plainBody += m_reply->readAll();
    if (m_plainBody.size() > APIClient::maxReplyBytes) {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        m_plainBody = QByteArray();
        if (!status.isValid()) {
            // Bytes without an HTTP head are no reply of the service.
            end(std::make_exception_ptr(APIError::networkFailure()));
            return;
        }
        // Far beyond any reply of the service: read as an unreadable one.
        takePlainReply(status.toLongLong(), {});
        end();
    }
}

void EventStreamTransfer::onFinished()
{
    if (!m_reply || m_flags->ended)
        return;
    const QVariant statusAttribute = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = m_reply->error();
    // Error statuses carry a body and are read like any reply; errors below
    // the content range are the transfer breaking (connection, time-out, our
    // own aborts at the limits).
    const bool transportFailure = !statusAttribute.isValid()
        || (error != QNetworkReply::NoError && int(error) < int(QNetworkReply::ContentAccessDenied));
    if (transportFailure) {
        // What arrived before the break still counts.
        decideMode();
        if (m_mode == Mode::EventStream && m_reply->isReadable()) {
            takeBody();
            if (m_flags->ended)
                return;
        }
        // Nobody else aborts the reply: an abort is one of our limits, and
        // the request may have gone through all the same.
        const bool timedOut = error == QNetworkReply::OperationCanceledError || error == QNetworkReply::TimeoutError;
        // A break before the answer's head leaves unknown whether the service
        // took the request; once it answered, it did, and what came is kept.
        if (!statusAttribute.isValid()) {
            APIError failure = APIClient::transferFailure(m_reply, timedOut);
            if (failure.outcomeUnknown())
                failure = APIError::unanswered(unansweredText());
            end(std::make_exception_ptr(failure));
            return;
        }
        end(std::make_exception_ptr(timedOut ? APIError::timedOut() : APIError::networkFailure()));
        return;
    }
    decideMode();
    takeBody();
    if (m_flags->ended)
        return;
    if (m_mode == Mode::EventStream) {
        m_parser.finish();
        consumeEvents();
        end();
        return;
    }
    takePlainReply(statusAttribute.toLongLong(), std::exchange(m_plainBody, {}));
    end();
}

void EventStreamTransfer::consumeEvents()
{
    while (!m_flags->ended) {
        std::optional<EventStreamData> data = m_parser.next();
        if (!data)
            break;
        takeEvent(*data);
    }
    if (m_parser.failed() && !m_flags->ended)
        takeOverlongLine();
}

QString EventStreamTransfer::unansweredText() const
{
    return APIError::unansweredText;
}

void EventStreamTransfer::takeOverlongLine()
{
    end(std::make_exception_ptr(APIError::networkFailure()));
}

#include "moc_EventStreamCall.cpp"

#pragma once

#include "Shared/Cancellation.h"
#include "Shared/EventStreamParser.h"

#include <QByteArray>
#include <QObject>

#include <QCoro/QCoroTask>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>

class QJsonValue;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

/// The transfer of a streamed call, whatever its events: see `EventStreamCall`.
///
/// An event-stream reply (its Content-Type contains "text/event-stream",
/// case-sensitively) is read line by line while it arrives, each data line
/// handed to `takeEvent`; any other reply is collected and handed once, whole,
/// to `takePlainReply` (empty when it grew beyond `APIClient::maxReplyBytes`).
/// Error statuses carry a body and are read like any reply. The stream ends
/// with an `APIError` after the events that arrived before: of kind
/// `TimedOut` when a limit was reached (the whole reply's, the wait between
/// two pieces, the request's own), of kind `Transport` when the transfer
/// broke or (unless the call reads it otherwise, `takeOverlongLine`) a line
/// went beyond `Limits::maxLineBytes`. Both carry the network-failure text.
/// A limit reached or a break after the request went out but before the
/// answer's head ends it with kind `Unanswered` instead (see
/// `APIClient::transferFailure`): the request is sent once, and the service
/// may have taken it.
class EventStreamTransfer : public QObject
{
    Q_OBJECT

public:
    struct Limits {
        /// The whole reply, measured on the shared clock.
        std::chrono::milliseconds wholeReply;
        /// Between two pieces of data, on the shared clock; zero leaves it to
        /// the request's own transfer timeout.
        std::chrono::milliseconds idle { 0 };
        /// The longest line read, held whole while it arrives (see
        /// `EventStreamReader`): a call whose events carry long texts sizes it
        /// from the longest text it takes.
        qsizetype maxLineBytes = EventStreamReader::defaultMaxLineBytes;
    };

    ~EventStreamTransfer() override;

    /// Aborts the transfer and ends the stream quietly: events not yet taken
    /// are dropped, the reader gets the end and `wasCancelled()` is true.
    void cancel();
    [[nodiscard]] bool wasCancelled() const { return m_flags->cancelled; }
    [[nodiscard]] bool hasEnded() const { return m_flags->ended; }

protected:
    /// What the reader's coroutine still needs once the stream is gone.
    struct Flags {
        bool ended = false;
        bool cancelled = false;
        bool wakeScheduled = false;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    EventStreamTransfer(std::shared_ptr<Flags> flags, Limits limits, QObject* parent);

    /// Posts `body` as JSON to the service's `path` with "?stream=1", asking
    /// for `accept`; the stream runs from here. A request that cannot be
    /// built ends the stream at once with that error. Cancelling `cancel`
    /// cancels the stream. `transferTimeoutMs` is the request's own limit
    /// between two pieces of data (zero: none).
    void post(QNetworkAccessManager* manager, const QString& path, const QJsonValue& body, const QByteArray& accept,
        int transferTimeoutMs, const CancelToken& cancel);
    /// Ends the stream, with `error` for the reader after the queued events.
    void end(std::exception_ptr error = {});
    /// Resumes the waiting reader from the event loop, never from inside the
    /// network code, so the reader may drop the stream at once.
    static void wake(const std::shared_ptr<Flags>& flags);

    /// One data line of an event-stream reply: queue its events, or `end`.
    virtual void takeEvent(const EventStreamData& data) = 0;
    /// A reply that is not an event stream, whole: queue its events (the
    /// stream ends after). `status` is the reply's HTTP status: a reply
    /// without one never gets here, it ends the stream as a transport failure.
    virtual void takePlainReply(qint64 status, const QByteArray& body) = 0;
    /// Drops the events not yet taken.
    virtual void dropQueued() = 0;
    /// A line went beyond `Limits::maxLineBytes` (the events before it were
    /// taken): a broken body, which ends the stream as a broken transfer. A
    /// call that knows what such a line carries may end it otherwise.
    virtual void takeOverlongLine();
    /// The text of the error that ends a stream whose request left without
    /// an answer (kind `Unanswered`): a call may say what it had sent.
    [[nodiscard]] virtual QString unansweredText() const;

private:
    enum class Mode { Undecided, EventStream, Plain };

    void start(QNetworkAccessManager* manager, const QNetworkRequest& request, const QByteArray& body,
        const CancelToken& cancel);
    void onReadyRead();
    void onFinished();
    void decideMode();
    void takeBody();
    void consumeEvents();
    void restartIdleLimit();
    void releaseReply();

    std::shared_ptr<Flags> m_flags;
    Limits m_limits;
    QNetworkReply* m_reply = nullptr;
    Mode m_mode = Mode::Undecided;
    EventStreamParser m_parser;
    QByteArray m_plainBody;
    CancelSource m_deadline;
    CancelSource m_idle;
};

/// One streamed call, read in order by one consumer:
///
///     while (std::optional<Event> event = co_await stream->next())
///         apply(*event);                  // in the order the service sent them
///     // throws APIError when the transfer broke (after the events it brought)
///
/// The request leaves as soon as the stream is started. Events are buffered
/// without limit, so none is lost however slowly they are taken; `next()`
/// answers nullopt once the stream has ended and every event has been taken.
/// Cancelling (the token given at the start, `cancel()`, or destroying the
/// stream) aborts the transfer and ends the stream quietly. Destroy a stream
/// only while no `next()` is pending (cancel it instead); one that is pending
/// anyway is resumed with the end.
///
/// A call derives from it and maps what the service sends to its `Event`s:
/// `takeEvent` and `takePlainReply` call `emitEvent`.
template<typename Event> class EventStreamCall : public EventStreamTransfer
{
public:
    ~EventStreamCall() override { cancel(); }

    /// The next event; nullopt at the end. Throws the stream's error, if any.
    QCoro::Task<std::optional<Event>> next()
    {
        // Only the shared state is used after suspending: the stream may be gone.
        const std::shared_ptr<Queue> queue = m_queue;
        while (queue->events.empty() && !queue->ended)
            co_await NextAwaiter { queue.get() };
        if (!queue->events.empty()) {
            Event event = std::move(queue->events.front());
            queue->events.pop_front();
            co_return event;
        }
        if (queue->error)
            std::rethrow_exception(queue->error);
        co_return std::nullopt;
    }

protected:
    explicit EventStreamCall(Limits limits, QObject* parent = nullptr)
        : EventStreamCall(std::make_shared<Queue>(), limits, parent)
    {
    }

    void emitEvent(Event event)
    {
        if (m_queue->ended)
            return;
        m_queue->events.push_back(std::move(event));
        wake(m_queue);
    }

private:
    struct Queue : Flags {
        std::deque<Event> events;
    };
    // Holds a plain pointer on purpose: g++ 12 destroys an awaiter temporary
    // of a co_await twice, which would drop a shared reference twice.
    struct NextAwaiter {
        Queue* queue;
        bool await_ready() const noexcept { return !queue->events.empty() || queue->ended; }
        void await_suspend(std::coroutine_handle<> h) noexcept { queue->waiter = h; }
        void await_resume() const noexcept { }
    };

    EventStreamCall(std::shared_ptr<Queue> queue, Limits limits, QObject* parent)
        : EventStreamTransfer(queue, limits, parent)
        , m_queue(std::move(queue))
    {
    }

    void dropQueued() override { m_queue->events.clear(); }

    std::shared_ptr<Queue> m_queue;
};

#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <exception>
#include <optional>
#include <string>

/// The failure of a service call: what kind of failure it was, a finished
/// user-facing text, the HTTP status of the reply it came in (only for the
/// kinds that had one) and the retry time the service asked for, if any.
class APIError : public std::exception
{
    Q_GADGET
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(qint64 status MEMBER status CONSTANT)
    Q_PROPERTY(Kind kind MEMBER kind CONSTANT)
public:
    enum class Kind {
        /// No reply: the connection failed or broke (or its owner cancelled it).
        Transport,
        /// No reply in time: the request may have gone through all the same.
        TimedOut,
        /// A request that may change something at the service left, and the
        /// connection broke (or the time ran out) before its answer: whether
        /// the service acted on it is unknown. Never sent again by itself.
        Unanswered,
        /// The client itself refused the call or its outcome (no address to
        /// send to, another call of the kind running, nothing to send).
        Refused,
        /// The service answered with a failure; `status` is the reply's.
        Service,
        /// A reply came that cannot be read; `status` is the reply's.
        Unrecognised,
    };
    Q_ENUM(Kind)

    APIError() = default;
    /// A failure the service reported in a reply of HTTP `status`.
    APIError(QString message, qint64 status, std::optional<qint64> retryAfterSec = std::nullopt);

    Kind kind = Kind::Transport;
    QString message;
    /// The HTTP status of the reply; -1 for the kinds that had none. Read the
    /// kind to learn what happened, never this.
    qint64 status = -1;
    std::optional<qint64> retryAfterSec;
    /// Set when the call's owner cancelled it. The message is still the
    /// network-failure text; owners use this to drop the error silently.
    bool cancelled = false;

    /// True when the request left but its answer never came: the service may
    /// have acted on it, so its outcome is to be looked up, not assumed.
    [[nodiscard]] bool mayHaveGoneThrough() const
    {
        return kind == Kind::Transport || kind == Kind::TimedOut || kind == Kind::Unanswered;
    }
    /// True when the request is known to have left without an answer: what
    /// it would have created or changed is to be looked up, not assumed.
    [[nodiscard]] bool outcomeUnknown() const { return kind == Kind::Unanswered; }
    /// True when the service itself refused the call with HTTP `httpStatus`
    /// (402 for want of credits, 429 for too many tries, ...). A reply that
    /// could not be read carries its status too, but says nothing.
    [[nodiscard]] bool serviceAnswered(qint64 httpStatus) const
    {
        return kind == Kind::Service && status == httpStatus;
    }

    /// The note that names the HTTP status of a reply in a user text:
    /// "（HTTP 502）"; nothing when there was no status to name.
    [[nodiscard]] static QString statusNote(qint64 httpStatus);

    static APIError networkFailure(bool cancelled = false);
    static APIError timedOut(QString message = networkFailureText);
    static APIError unanswered(QString message = unansweredText);
    static APIError invalidAddress();
    static APIError refused(QString message);
    static APIError unrecognised(QString message, qint64 status);

    static const QString networkFailureText;
    static const QString invalidAddressText;
    /// The request left but no answer came: it may or may not have taken effect.
    static const QString unansweredText;

    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    APIError(Kind kind, QString message, qint64 status);

    std::string m_what;
};

Q_DECLARE_METATYPE(APIError)

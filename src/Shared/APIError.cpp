/*
 * Builds the failure values of a service call so that kind, text and status agree. Kinds without a
 * reply get status -1, while service failures and unreadable replies keep the status they were
 * given.
 */
#include "Shared/APIError.h"

const QString APIError::networkFailureText = QStringLiteral("网络连接失败，请检查网络后重试");
const QString APIError::invalidAddressText = QStringLiteral("非法请求地址");
const QString APIError::unansweredText
    = QStringLiteral("网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作");

// m_what is copied from the member, since message_ has been moved from by then; this relies on
// message being declared before m_what.
APIError::APIError(Kind kind_, QString message_, qint64 status_)
    : kind(kind_)
    , message(std::move(message_))
    , status(status_)
    , m_what(message.toStdString())
{
}

APIError::APIError(QString message_, qint64 status_, std::optional<qint64> retryAfterSec_)
    : APIError(Kind::Service, std::move(message_), status_)
{
    // Set in the body because a delegating constructor cannot initialise members itself.
    retryAfterSec = retryAfterSec_;
}

APIError APIError::networkFailure(bool cancelled)
{
    APIError error(Kind::Transport, networkFailureText, -1);
    error.cancelled = cancelled;
    return error;
}

APIError APIError::timedOut(QString message)
{
    return APIError(Kind::TimedOut, std::move(message), -1);
}

APIError APIError::unanswered(QString message)
{
    return APIError(Kind::Unanswered, std::move(message), -1);
}

APIError APIError::invalidAddress()
{
    return refused(invalidAddressText);
}

APIError APIError::refused(QString message)
{
    return APIError(Kind::Refused, std::move(message), -1);
}

APIError APIError::unrecognised(QString message, qint64 status)
{
    return APIError(Kind::Unrecognised, std::move(message), status);
}

QString APIError::statusNote(qint64 httpStatus)
{
    // Only negative values mean "no status"; 0 would still give "（HTTP 0）".
    if (httpStatus < 0)
        return {};
    return QStringLiteral("（HTTP ") + QString::number(httpStatus) + QStringLiteral("）");
}

#include "moc_APIError.cpp"

#include "Shared/APIError.h"

const QString APIError::networkFailureText = QStringLiteral("网络连接失败，请检查网络后重试");
const QString APIError::invalidAddressText = QStringLiteral("非法请求地址");

APIError::APIError(QString message_, qint64 status_, std::optional<qint64> retryAfterSec_)
    : message(std::move(message_))
    , status(status_)
    , retryAfterSec(retryAfterSec_)
    , m_what(message.toStdString())
{
}

APIError APIError::networkFailure(bool cancelled)
{
    APIError error(networkFailureText, -1);
    error.cancelled = cancelled;
    return error;
}

APIError APIError::invalidAddress()
{
    return APIError(invalidAddressText, -1);
}

#pragma once

#include <QMetaType>
#include <QString>

#include <exception>
#include <optional>
#include <string>

/// The failure of a service call: a finished user-facing text, the HTTP
/// status (-1 when there was no HTTP reply or no address could be built) and
/// the retry time the service asked for, if any.
class APIError : public std::exception
{
    Q_GADGET
    Q_PROPERTY(QString message MEMBER message CONSTANT)
    Q_PROPERTY(qint64 status MEMBER status CONSTANT)
public:
    APIError() = default;
    APIError(QString message, qint64 status, std::optional<qint64> retryAfterSec = std::nullopt);

    QString message;
    qint64 status = -1;
    std::optional<qint64> retryAfterSec;
    /// Set when the call's owner cancelled it. The message is still the
    /// network-failure text; owners use this to drop the error silently.
    bool cancelled = false;

    static APIError networkFailure(bool cancelled = false);
    static APIError invalidAddress();

    static const QString networkFailureText;
    static const QString invalidAddressText;

    [[nodiscard]] const char* what() const noexcept override { return m_what.c_str(); }

private:
    std::string m_what;
};

Q_DECLARE_METATYPE(APIError)

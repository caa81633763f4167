#include "Shared/Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace Json {

bool isInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return false;
    // toInteger answers its default for a fraction or a value beyond 64 bits;
    // two different defaults tell that apart from a real integer.
    return value.toInteger(0) != 0 || value.toInteger(1) != 1;
}

void fail(const QString& what)
{
    throw DecodeError(what);
}

void rethrowAt(const char* key, const DecodeError& inner)
{
    throw DecodeError(QLatin1StringView(key) + QStringLiteral(": ") + QString::fromUtf8(inner.what()));
}

void rethrowAt(qsizetype index, const DecodeError& inner)
{
    throw DecodeError(QStringLiteral("[%1]: ").arg(index) + QString::fromUtf8(inner.what()));
}

QJsonValue parse(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        fail(QStringLiteral("not JSON: ") + error.errorString());
    if (document.isObject())
        return document.object();
    if (document.isArray())
        return document.array();
    fail(QStringLiteral("not a JSON object or array"));
}

} // namespace Json

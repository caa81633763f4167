#include "Shared/Json.h"

#include <QCborMap>
#include <QJsonDocument>
#include <QJsonParseError>

#include <algorithm>
#include <cstring>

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

namespace detail {

FieldKeys::FieldKeys(std::initializer_list<const char*> names)
    : m_names(names)
{
    m_keys.reserve(m_names.size());
    m_sorted.reserve(m_names.size());
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        m_keys.emplace_back(QLatin1StringView(m_names[i]));
        m_sorted.push_back(i);
    }
    // A QJsonObject keeps its keys sorted by their characters; for the ASCII
    // keys of our records that is byte order. Any other order would only cost
    // more comparisons, never give another answer.
    std::sort(m_sorted.begin(), m_sorted.end(),
        [this](std::size_t a, std::size_t b) { return std::strcmp(m_names[a], m_names[b]) < 0; });
    for (std::size_t i = 1; i < m_sorted.size(); ++i) {
        if (std::strcmp(m_names[m_sorted[i - 1]], m_names[m_sorted[i]]) == 0)
            m_distinct = false;
    }
}

void FieldKeys::locate(const QJsonObject& object, qsizetype* at) const
{
    const std::size_t count = m_names.size();
    std::fill_n(at, count, -1);
    const qsizetype size = object.size();
    if (count == 0 || size == 0)
        return;

    // The walk compares each entry's key with the next few fields in key
    // order: in an object of the record's own keys that finds every field in
    // about one comparison. An object with many more keys than the record
    // reads is searched per field, where the walk would cost more.
    std::size_t found = 0;
    if (size <= qsizetype(2 * count)) {
        constexpr std::size_t lookahead = 4;
        // The map shares the object's data; its keys compare without a
        // QString made for each.
        const QCborMap map = QCborMap::fromJsonObject(object);
        std::size_t next = 0; // position in m_sorted after the last field found
        qsizetype index = 0;
        for (auto it = map.constBegin(), end = map.constEnd(); it != end && found < count; ++it, ++index) {
            const QCborValue key = it.key();
            std::size_t tried = 0;
            for (std::size_t position = next; position < count && tried < lookahead; ++position) {
                const std::size_t field = m_sorted[position];
                if (at[field] >= 0)
                    continue;
                ++tried;
                if (key == m_keys[field]) {
                    at[field] = index;
                    ++found;
                    next = position + 1;
                    break;
                }
            }
        }
        // Every entry belongs to a field found: the others are missing.
        if (found == count || (m_distinct && qsizetype(found) == size))
            return;
    }

    // Keys the walk passed over, or an object of mostly other keys.
    for (std::size_t field = 0; field < count; ++field) {
        if (at[field] >= 0)
            continue;
        const auto it = object.constFind(QLatin1StringView(m_names[field]));
        if (it != object.constEnd())
            at[field] = it - object.constBegin();
    }
}

} // namespace detail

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

/*
 * Turns the reader's text lines into JSON objects, each paired with the event name in force.
 * `next` pulls lines until one yields an object, and the name stays in a member, so it survives
 * between calls when an event's lines arrive in separate pieces. An empty answer may mean that
 * more bytes are needed, that the body is over or that the reader failed; `failed` tells the last
 * case apart.
 */
#include "Shared/EventStreamParser.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {
// Tab and every Unicode space separator (the ideographic space included);
// line breaks are not horizontal.
bool isHorizontalSpace(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}
} // namespace

EventStreamParser::EventStreamParser(qsizetype maxLineBytes)
    : m_reader(maxLineBytes)
{
}

QString EventStreamParser::trimHorizontal(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isHorizontalSpace(text[begin]))
        ++begin;
    // For blank-only text `begin` has already reached `end`, so the result is empty.
    while (end > begin && isHorizontalSpace(text[end - 1]))
        --end;
    return text.mid(begin, end - begin).toString();
}

std::optional<EventStreamData> EventStreamParser::next()
{
    while (std::optional<QString> line = m_reader.nextLine()) {
        if (line->startsWith(QLatin1String("event:"))) {
            m_eventName = trimHorizontal(QStringView(*line).mid(6));
            continue;
        }
        if (line->startsWith(QLatin1String("data:"))) {
            const QString payload = trimHorizontal(QStringView(*line).mid(5));
            // "[DONE]" does not end the stream here; later lines are still read.
            if (payload.isEmpty() || payload == QLatin1String("[DONE]"))
                continue;
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &parseError);
            if (parseError.error != QJsonParseError::NoError || !document.isObject())
                continue;
            QJsonObject node = document.object();
            // {"id":1,"data":{"x":2}} gives {"x":2}, dropping "id"; {"data":"x"} is given whole.
            const QJsonValue inner = node.value(QLatin1String("data"));
            if (inner.isObject())
                node = inner.toObject();
            return EventStreamData { m_eventName, std::move(node) };
        }
        if (line->isEmpty())
            m_eventName.clear();
    }
    return std::nullopt;
}

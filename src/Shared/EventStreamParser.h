#pragma once

#include "Shared/EventStreamReader.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QString>

#include <optional>

/// One data line of an event stream: the event name in force and its object.
struct EventStreamData {
    QString event;
    QJsonObject data;
};

/// Reads the service's event streams: the lines of `EventStreamReader` turned
/// into data objects under their event name.
///
/// - "event: NAME" sets the name (spaces and tabs trimmed); it holds for every
///   data line up to the next "event:" line or blank line.
/// - "data: PAYLOAD" (trimmed the same way) gives the payload's JSON object;
///   an empty payload, "[DONE]", text that is not JSON or JSON that is not an
///   object is skipped. When the object's "data" member is itself an object,
///   that inner object is given instead.
/// - A blank line resets the name; any other line ("id:", "retry:", ": ...")
///   is skipped.
class EventStreamParser
{
public:
    explicit EventStreamParser(qsizetype maxLineBytes = EventStreamReader::defaultMaxLineBytes);

    void append(QByteArrayView bytes) { m_reader.append(bytes); }
    /// The body has ended: an unfinished last line is complete.
    void finish() { m_reader.finish(); }

    /// The next data object, or nothing while no complete line holds one.
    std::optional<EventStreamData> next();

    /// A line exceeded the reader's cap: the stream has failed for good.
    [[nodiscard]] bool failed() const { return m_reader.lineTooLong(); }

    /// Spaces (tab and every Unicode space separator) trimmed from both ends.
    [[nodiscard]] static QString trimHorizontal(QStringView text);

private:
    EventStreamReader m_reader;
    QString m_eventName;
};

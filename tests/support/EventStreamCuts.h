#pragma once

#include "Shared/EventStreamReader.h"

#include <QByteArrayView>
#include <QStringList>

#include <span>

/// What an event-stream reader made of a whole body.
struct EventStreamOutcome {
    QStringList lines;
    bool tooLong = false;
    bool atEnd = false;
    bool operator==(const EventStreamOutcome&) const = default;
};

/// Feeds `body` to a reader with `limit` cut at `cuts` (ascending positions),
/// taking every line after each piece as a consumer does, then ends the body.
inline EventStreamOutcome readEventStreamCut(QByteArrayView body, std::span<const qsizetype> cuts, qsizetype limit)
{
    EventStreamReader reader(limit);
    EventStreamOutcome out;
    const auto drain = [&] {
        while (std::optional<QString> line = reader.nextLine())
            out.lines.append(*line);
    };
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        reader.append(body.sliced(from, cut - from));
        drain();
        from = cut;
    }
    reader.append(body.sliced(from));
    drain();
    reader.finish();
    drain();
    out.tooLong = reader.lineTooLong();
    out.atEnd = reader.atEnd();
    return out;
}

#pragma once

#include "Shared/APIError.h"

#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

/// What a streamed call brought: each event as `describe` writes it, and the
/// error it ended with, if any.
struct Drained {
    QStringList events;
    std::optional<APIError> error;
};

/// Reads `stream` to its end.
template<typename Stream, typename Describe> QCoro::Task<Drained> drainStream(Stream* stream, Describe describe)
{
    Drained out;
    try {
        while (auto event = co_await stream->next())
            out.events.append(describe(*event));
    } catch (const APIError& e) {
        out.error = e;
    }
    co_return out;
}

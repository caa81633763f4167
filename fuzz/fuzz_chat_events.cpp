// The assistant's chat events. The first byte picks the reading: an event of
// the stream (the event name up to the first line break, then the data
// object's JSON) or a reply that is not a stream (the body, under a status
// the second byte picks). A finding is a crash, an exception, or an event
// other than the name allows.

#include "Core/Assistant/CopilotService.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

namespace {

using Kind = CopilotStreamEvent::Kind;

bool holdsString(const QJsonObject& data, const char* key)
{
    return data.value(QLatin1String(key)).isString();
}

void checkEvent(const QString& name, const QJsonObject& data)
{
    const std::optional<CopilotStreamEvent> event = CopilotChatStream::eventFor(name, data);
    if (name == QLatin1String("delta")) {
        if (event.has_value() != (holdsString(data, "text") || holdsString(data, "delta")))
            __builtin_trap();
        if (event && event->kind != Kind::Delta)
            __builtin_trap();
    } else if (name == QLatin1String("actions")) {
        if (event && event->kind != Kind::Actions)
            __builtin_trap();
    } else if (name == QLatin1String("done")) {
        if (!event || event->kind != Kind::Done)
            __builtin_trap();
    } else if (name == QLatin1String("error")) {
        if (!event || event->kind != Kind::Failure)
            __builtin_trap();
    } else if (event.has_value()
        != (holdsString(data, "text") || holdsString(data, "reply") || holdsString(data, "error"))) {
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    if (data[0] % 2 == 0) {
        const qsizetype lineBreak = rest.indexOf('\n');
        const QString name = QString::fromUtf8(rest.first(std::max<qsizetype>(lineBreak, 0)));
        const QJsonDocument document = QJsonDocument::fromJson(lineBreak < 0 ? rest : rest.sliced(lineBreak + 1));
        checkEvent(name, document.object());
        return 0;
    }
    const qint64 statuses[] = { -1, 200, 401, 500 };
    const QList<CopilotStreamEvent> events = CopilotChatStream::eventsForPlainReply(statuses[data[1] % 4], rest);
    // A reply reads as one failure, or as its actions and then its text.
    const bool failure = events.size() == 1 && events.constFirst().kind == Kind::Failure;
    const bool reply = events.size() == 2 && events.at(0).kind == Kind::Actions && events.at(1).kind == Kind::Done;
    if (!failure && !reply)
        __builtin_trap();
    return 0;
}

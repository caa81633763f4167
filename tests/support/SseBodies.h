#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

/// Pieces of the assistant's event-stream replies, as the service sends them.
namespace SseBodies {

/// One event; an empty name sends the data line alone.
inline QByteArray sse(const QByteArray& name, const QJsonObject& data)
{
    QByteArray out;
    if (!name.isEmpty())
        out += "event: " + name + "\n";
    return out + "data: " + QJsonDocument(data).toJson(QJsonDocument::Compact) + "\n\n";
}

/// A piece of reply text.
inline QByteArray delta(const QString& text)
{
    return sse("delta", { { "text", text } });
}

} // namespace SseBodies

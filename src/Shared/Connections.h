#pragma once

// A part that listens to an object it is handed keeps its connections in a
// list, so that handing it another object (or none) drops them all at once.

#include <QList>
#include <QMetaObject>
#include <QObject>

namespace Connections {
/// Disconnects every connection of `connections` and empties the list.
inline void disconnectAll(QList<QMetaObject::Connection>& connections)
{
    for (const QMetaObject::Connection& c : std::as_const(connections))
        QObject::disconnect(c);
    connections.clear();
}
} // namespace Connections

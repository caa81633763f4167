#pragma once

#include <QAccessible>
#include <QQuickWindow>
#include <QStringList>

namespace AccessibleNamesDetail {
inline void collect(QAccessibleInterface* iface, QStringList& out, int depth)
{
    if (!iface || !iface->isValid() || depth > 256)
        return;
    if (!iface->state().invisible && !iface->text(QAccessible::Name).isEmpty())
        out.append(iface->text(QAccessible::Name));
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}
} // namespace AccessibleNamesDetail

/// The names a screen reader finds in `window`, visible entries only, in the
/// order of the accessibility tree. Turn accessibility on first
/// (`QAccessible::setActive(true)`).
inline QStringList accessibleNames(QQuickWindow* window)
{
    QStringList out;
    AccessibleNamesDetail::collect(QAccessible::queryAccessibleInterface(window), out, 0);
    return out;
}

/*
 * Hands out one lazily made instance and turns each post into a `posted` emission.
 */
#include "Shared/NotificationCenter.h"

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString& name, const QVariant& payload)
{
    Q_EMIT posted(name, payload);
}

#include "moc_NotificationCenter.cpp"

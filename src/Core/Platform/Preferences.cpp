#include "Core/Platform/Preferences.h"

namespace {
Preferences* g_installed = nullptr;
}

Preferences::Preferences(QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>())
{
    // Keys contain dots; the INI-like native format keeps them as they are.
}

Preferences::Preferences(const QString& path, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(path, QSettings::IniFormat))
{
}

Preferences& Preferences::shared()
{
    if (g_installed)
        return *g_installed;
    static Preferences preferences;
    return preferences;
}

void Preferences::setShared(Preferences* preferences)
{
    g_installed = preferences;
}

bool Preferences::contains(const QString& key) const
{
    return m_settings->contains(key);
}

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    return m_settings->value(key, fallback);
}

bool Preferences::boolValue(const QString& key, bool fallback) const
{
    const QVariant v = m_settings->value(key);
    if (!v.isValid())
        return fallback;
    // INI files hand booleans back as the strings "true"/"false".
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString();
    if (s == QLatin1String("true"))
        return true;
    if (s == QLatin1String("false"))
        return false;
    return fallback;
}

QString Preferences::stringValue(const QString& key, const QString& fallback) const
{
    const QVariant v = m_settings->value(key);
    return v.isValid() ? v.toString() : fallback;
}

QByteArray Preferences::bytesValue(const QString& key) const
{
    return m_settings->value(key).toByteArray();
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    m_settings->setValue(key, value);
    // Written through at once: QSettings would otherwise write on a later turn
    // of the event loop, and a crash before that loses the change.
    m_settings->sync();
    Q_EMIT changed(key);
}

void Preferences::remove(const QString& key)
{
    m_settings->remove(key);
    m_settings->sync();
    Q_EMIT changed(key);
}

void Preferences::sync()
{
    m_settings->sync();
}

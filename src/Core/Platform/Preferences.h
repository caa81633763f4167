#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>

#include <memory>

/// The user's preferences and small kept state, over QSettings. Keys are
/// stored verbatim ("nr.appearance", ...). Tests install an instance backed by
/// a file of their own.
class Preferences : public QObject
{
    Q_OBJECT
public:
    /// Preferences in the platform's usual settings location.
    explicit Preferences(QObject* parent = nullptr);
    /// Preferences kept in an INI file at `path`.
    explicit Preferences(const QString& path, QObject* parent = nullptr);

    static Preferences& shared();
    static void setShared(Preferences* preferences);

    [[nodiscard]] bool contains(const QString& key) const;
    [[nodiscard]] QVariant value(const QString& key, const QVariant& fallback = {}) const;
    /// A boolean preference; absent (or not a boolean) answers `fallback`.
    [[nodiscard]] bool boolValue(const QString& key, bool fallback) const;
    [[nodiscard]] QString stringValue(const QString& key, const QString& fallback = {}) const;
    [[nodiscard]] QByteArray bytesValue(const QString& key) const;
    /// Stores the change and writes it to disk before returning.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);
    void sync();
    /// The file the preferences are kept in and its format, for a writer
    /// of its own on another thread.
    [[nodiscard]] QString fileName() const { return m_settings->fileName(); }
    [[nodiscard]] QSettings::Format format() const { return m_settings->format(); }

Q_SIGNALS:
    void changed(const QString& key);

private:
    std::unique_ptr<QSettings> m_settings;
};

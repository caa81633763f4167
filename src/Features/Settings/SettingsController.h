#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <limits>

class AppState;

/// The settings page without its pixels: the URL cache figures and their
/// clearing, the version row's hidden entry into demo mode, the links to the
/// service's web site and sign-out. The preferences themselves are the
/// application state's; the page binds them directly.
class SettingsController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(qint64 diskUsage READ diskUsage NOTIFY usageChanged)
    Q_PROPERTY(qint64 memoryUsage READ memoryUsage NOTIFY usageChanged)
    /// "磁盘 … · 内存 …".
    Q_PROPERTY(QString cacheText READ cacheText NOTIFY usageChanged)
    Q_PROPERTY(bool canClearCache READ canClearCache NOTIFY usageChanged)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    /// The three appearance choices in order: { value, icon, label }.
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices CONSTANT)
    /// The web site's address can be formed: the link rows work.
    Q_PROPERTY(bool linksAvailable READ linksAvailable CONSTANT)

public:
    static const QString cacheClearedText;
    static const QString demoEnteredText;
    /// Taps on the version row at most this far apart count as one series.
    static constexpr qint64 versionTapGapMs = 3000;
    static constexpr int versionTapsForDemo = 5;

    explicit SettingsController(QObject* parent = nullptr);

    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);
    [[nodiscard]] qint64 diskUsage() const { return m_diskUsage; }
    [[nodiscard]] qint64 memoryUsage() const { return m_memoryUsage; }
    [[nodiscard]] QString cacheText() const;
    [[nodiscard]] bool canClearCache() const;
    [[nodiscard]] static QString versionText();
    [[nodiscard]] static QVariantList appearanceChoices();
    [[nodiscard]] static bool linksAvailable();

    /// "0 KB", "1024 KB", "1.0 MB": units of 1024.
    [[nodiscard]] static QString byteText(qint64 bytes);

    /// Reads the cache's figures (each time the page comes on screen).
    Q_INVOKABLE void measure();
    /// "清理".
    Q_INVOKABLE void clearCache();
    /// A tap on the version row; the fifth of a quick series enters demo mode.
    Q_INVOKABLE void registerVersionTap();
    Q_INVOKABLE void chooseAppearance(int appearance);
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPrivacy();
    /// "退出登录" in the confirmation.
    Q_INVOKABLE void logout();

Q_SIGNALS:
    void appStateChanged();
    void usageChanged();

private:
    QPointer<AppState> m_appState;
    qint64 m_diskUsage = 0;
    qint64 m_memoryUsage = 0;
    int m_versionTapCount = 0;
    qint64 m_lastVersionTapMs = std::numeric_limits<qint64>::min();
};

#pragma once

#include <QMutex>
#include <QNetworkCookie>
#include <QNetworkCookieJar>

/// A cookie jar that keeps its cookies in a file, so that a sign-in survives
/// a restart. The file is rewritten atomically on every change and is
/// readable by the user only. Safe to use from several threads (the QML
/// engine loads pictures on threads of its own).
class PersistentCookieJar : public QNetworkCookieJar
{
    Q_OBJECT
public:
    explicit PersistentCookieJar(const QString& filePath, QObject* parent = nullptr);

    /// The jar every network manager of the program shares, kept in the
    /// application data location.
    static PersistentCookieJar& shared();

    [[nodiscard]] QString filePath() const { return m_filePath; }

    [[nodiscard]] QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override;
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override;
    bool insertCookie(const QNetworkCookie& cookie) override;
    bool updateCookie(const QNetworkCookie& cookie) override;
    bool deleteCookie(const QNetworkCookie& cookie) override;

    /// Removes every cookie whose domain matches `host`.
    void removeCookiesForHost(const QString& host);
    /// Every cookie held, expired ones excluded.
    [[nodiscard]] QList<QNetworkCookie> cookies() const;

private:
    void load();
    void save() const;
    // Runs one change and rewrites the file once when it, or any change it
    // made on the way, altered the jar: the base class's setters call one
    // another (a set inserts, an insert deletes first), and each of those
    // would otherwise rewrite the file on its own.
    template<typename Change> bool changing(Change&& change);

    QString m_filePath;
    mutable QRecursiveMutex m_lock;
    int m_depth = 0;
    bool m_dirty = false;
};

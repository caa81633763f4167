/*
 * Keeps a network cookie jar in step with a file: the constructor reads the file, and each
 * alteration writes the live cookies back. The overridden setters go through `changing`, which
 * holds the lock and folds nested calls into one write, while `removeCookiesForHost` replaces the
 * whole list and saves by itself. The lock must be recursive, because `save` calls `cookies`,
 * which locks again while the caller still holds it.
 */
#include "Shared/CookieJar.h"

#include "Shared/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <utility>

PersistentCookieJar::PersistentCookieJar(const QString& filePath, QObject* parent)
    : QNetworkCookieJar(parent)
    , m_filePath(filePath)
{
    load();
}

PersistentCookieJar& PersistentCookieJar::shared()
{
    // The static's initializer runs once, even when threads race to the first call. The path is
    // fixed then, so the application's name must be set earlier.
    static PersistentCookieJar* jar = [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Owned by nobody: network managers come and go, the jar stays.
        return new PersistentCookieJar(dir + QStringLiteral("/cookies"));
    }();
    return *jar;
}

QList<QNetworkCookie> PersistentCookieJar::cookiesForUrl(const QUrl& url) const
{
    QMutexLocker lock(&m_lock);
    return QNetworkCookieJar::cookiesForUrl(url);
}

template<typename Change> bool PersistentCookieJar::changing(Change&& change)
{
    QMutexLocker lock(&m_lock);
    ++m_depth;
    const bool changed = change();
    m_dirty = m_dirty || changed;
    // Only the outermost call writes. When a set inserts and the insert deletes, the depth goes 1,
    // 2, 3 and back to 0, with one save. `m_dirty` carries an inner change outwards: inserting an
    // expired cookie answers false, yet the cookie it deleted still has to leave the file.
    if (--m_depth == 0 && std::exchange(m_dirty, false))
        save();
    return changed;
}

bool PersistentCookieJar::setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url)
{
    return changing([&] { return QNetworkCookieJar::setCookiesFromUrl(cookies, url); });
}

bool PersistentCookieJar::insertCookie(const QNetworkCookie& cookie)
{
    return changing([&] { return QNetworkCookieJar::insertCookie(cookie); });
}

bool PersistentCookieJar::updateCookie(const QNetworkCookie& cookie)
{
    return changing([&] { return QNetworkCookieJar::updateCookie(cookie); });
}

bool PersistentCookieJar::deleteCookie(const QNetworkCookie& cookie)
{
    return changing([&] { return QNetworkCookieJar::deleteCookie(cookie); });
}

void PersistentCookieJar::removeCookiesForHost(const QString& host)
{
    QMutexLocker lock(&m_lock);
    QList<QNetworkCookie> kept;
    bool removed = false;
    for (const QNetworkCookie& cookie : allCookies()) {
        QString domain = cookie.domain();
        if (domain.startsWith(QLatin1Char('.')))
            domain.remove(0, 1);
        const bool matches = host.compare(domain, Qt::CaseInsensitive) == 0
            || host.endsWith(QLatin1Char('.') + domain, Qt::CaseInsensitive);
        if (matches)
            removed = true;
        else
            kept.append(cookie);
    }
    if (removed) {
        setAllCookies(kept);
        save();
    }
}

QList<QNetworkCookie> PersistentCookieJar::cookies() const
{
    QMutexLocker lock(&m_lock);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> live;
    for (const QNetworkCookie& cookie : allCookies()) {
        if (cookie.isSessionCookie() || cookie.expirationDate() > now)
            live.append(cookie);
    }
    return live;
}

void PersistentCookieJar::load()
{
    // A file that cannot be opened, as on a first run, leaves the jar empty.
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<QNetworkCookie> loaded;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty())
            continue;
        for (const QNetworkCookie& cookie : QNetworkCookie::parseCookies(line)) {
            // Session cookies have no expiry date to compare, so they are kept across restarts
            // too.
            if (cookie.isSessionCookie() || cookie.expirationDate() > now)
                loaded.append(cookie);
        }
    }
    setAllCookies(loaded);
}

void PersistentCookieJar::save() const
{
    if (m_filePath.isEmpty())
        return;
    QByteArray lines;
    // `cookies` filters by the current time, so expired cookies drop out of the file here.
    for (const QNetworkCookie& cookie : cookies())
        lines += cookie.toRawForm(QNetworkCookie::Full) + '\n';
    // Whole or not at all: a failed write (a short one too) leaves the
    // previous file in place.
    PrivateFiles::write(m_filePath, lines);
}

#include "moc_CookieJar.cpp"

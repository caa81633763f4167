#include "Shared/Network.h"

#include "Shared/CookieJar.h"
#include "Shared/PrivateFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QMutex>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QStandardPaths>

namespace Network {

namespace {
QMutex cacheDirectoryLock;
QString cacheDirectoryOverride;

QNetworkAccessManager* managerWithJar(QObject* parent, QNetworkCookieJar* jar)
{
    auto* manager = new QNetworkAccessManager(parent);
    manager->setCookieJar(jar);
    // One folder, one cache object per manager (managers of the engine's
    // loader threads cannot share an object). Each writes a response to a
    // file of its own and renames it into place, so they do not collide.
    auto* cache = new QNetworkDiskCache(manager);
    // Its files are the user's only; the folder is made private before the
    // cache makes its own folders inside.
    const QString cacheDirectory = urlCacheDirectory();
    PrivateFiles::makeFolder(cacheDirectory);
    cache->setCacheDirectory(cacheDirectory);
    manager->setCache(cache);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}
} // namespace

QNetworkAccessManager* makeManager(QObject* parent)
{
    PersistentCookieJar& jar = PersistentCookieJar::shared();
    QNetworkAccessManager* manager = managerWithJar(parent, &jar);
    // setCookieJar adopts the jar; it is shared, so hand it back to nobody.
    jar.setParent(nullptr);
    return manager;
}

QString urlCacheDirectory()
{
    {
        QMutexLocker lock(&cacheDirectoryLock);
        if (!cacheDirectoryOverride.isEmpty())
            return cacheDirectoryOverride;
    }
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/http");
}

void setUrlCacheDirectory(const QString& directory)
{
    QMutexLocker lock(&cacheDirectoryLock);
    cacheDirectoryOverride = directory;
}

qint64 urlCacheDiskUsage()
{
    qint64 total = 0;
    QDirIterator it(urlCacheDirectory(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void clearUrlCache()
{
    // Files only: the cache objects made their folders once and expect them.
    QDirIterator it(urlCacheDirectory(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::remove(it.next());
}

namespace {
// A jar of a manager on another thread: it holds no cookies of its own and
// reads and writes the shared jar, which locks.
class SharedJarView : public QNetworkCookieJar
{
public:
    using QNetworkCookieJar::QNetworkCookieJar;
    QList<QNetworkCookie> cookiesForUrl(const QUrl& url) const override
    {
        return PersistentCookieJar::shared().cookiesForUrl(url);
    }
    bool setCookiesFromUrl(const QList<QNetworkCookie>& cookies, const QUrl& url) override
    {
        return PersistentCookieJar::shared().setCookiesFromUrl(cookies, url);
    }
};

// Called by the engine on whichever thread will use the manager.
class SharedJarFactory : public QQmlNetworkAccessManagerFactory
{
public:
    QNetworkAccessManager* create(QObject* parent) override { return managerWithJar(parent, new SharedJarView); }
};
} // namespace

void useForQml(QQmlEngine* engine)
{
    // The engine does not take the factory; one serves every engine.
    static SharedJarFactory factory;
    engine->setNetworkAccessManagerFactory(&factory);
}

} // namespace Network

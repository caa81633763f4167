#include "Shared/Network.h"

#include "Shared/CookieJar.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>

namespace Network {

namespace {
QNetworkAccessManager* managerWithJar(QObject* parent, QNetworkCookieJar* jar)
{
    auto* manager = new QNetworkAccessManager(parent);
    manager->setCookieJar(jar);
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

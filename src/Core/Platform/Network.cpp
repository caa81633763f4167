#include "Core/Platform/Network.h"

#include "Core/Platform/CookieJar.h"

#include <QCoreApplication>

namespace Network {

QNetworkAccessManager *makeManager(QObject *parent)
{
    auto *manager = new QNetworkAccessManager(parent);
    PersistentCookieJar &jar = PersistentCookieJar::shared();
    manager->setCookieJar(&jar);
    // setCookieJar adopts the jar; it is shared, so hand it back to nobody.
    jar.setParent(nullptr);
    manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    return manager;
}

} // namespace Network

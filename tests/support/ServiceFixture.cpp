#include "ServiceFixture.h"

#include <QCoreApplication>

ServiceFixture::ServiceFixture(Parts parts)
    : m_parts(parts)
    , m_client(std::make_unique<APIClient>(service.baseUrl()))
{
    APIClient::setShared(m_client.get());
}

ServiceFixture::~ServiceFixture()
{
    end();
    APIClient::setShared(nullptr);
}

void ServiceFixture::begin()
{
    end();
    // Requests the last test left on their way arrive now, and are forgotten
    // with it instead of turning up in this one.
    sync();
    service.reset();
    if (m_parts & WithPreferences) {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = std::make_unique<Preferences>(m_dir->filePath(QStringLiteral("prefs.ini")));
        Preferences::setShared(m_prefs.get());
    }
    if (m_parts & WithClock)
        m_clock = std::make_unique<ScopedManualClock>();
}

void ServiceFixture::end()
{
    // Work a test left queued (a stopped stream wakes its reader from the
    // event loop; replies are deleted later) runs now, against stores that
    // are gone, instead of being dropped with its coroutine frames at exit.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (m_prefs) {
        Preferences::setShared(nullptr);
        m_prefs.reset();
    }
    m_clock.reset();
    m_dir.reset();
}

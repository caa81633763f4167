#pragma once

#include "FakeService.h"
#include "ManualClock.h"

#include "Core/Platform/Preferences.h"
#include "Shared/APIClient.h"

#include <QFlags>
#include <QTemporaryDir>

#include <memory>

/// The setup of tests that talk to the fake service: a FakeService and an
/// APIClient on its address, installed as the shared client for the life of
/// the fixture; and, between `begin` and `end` (once per test), a fresh
/// preferences file and a manual clock installed as the shared ones.
/// Whatever it installed is set back to null when it goes.
class ServiceFixture
{
public:
    enum Part { ClientOnly = 0x0, WithPreferences = 0x1, WithClock = 0x2 };
    Q_DECLARE_FLAGS(Parts, Part)

    explicit ServiceFixture(Parts parts = Parts(WithPreferences | WithClock));
    ~ServiceFixture();
    ServiceFixture(const ServiceFixture&) = delete;
    ServiceFixture& operator=(const ServiceFixture&) = delete;

    /// Start of a test: lets what the last one sent arrive, forgets its
    /// routes and requests, and installs new preferences and a new clock (as
    /// chosen at construction).
    void begin();
    /// End of a test: uninstalls and drops the preferences and the clock.
    /// Objects that use them should be gone by now.
    void end();

    /// A round trip through the client's network manager (`FakeService::roundTrip`).
    bool sync(int timeoutMs = SORVEX_TEST_WAIT_MS) { return service.roundTrip(m_client->networkManager(), timeoutMs); }

    FakeService service;
    APIClient& client() { return *m_client; }
    /// Valid between begin and end, when chosen.
    Preferences& prefs() { return *m_prefs; }
    ManualClock& clock() { return m_clock->clock; }

private:
    Parts m_parts;
    std::unique_ptr<APIClient> m_client;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<ScopedManualClock> m_clock;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(ServiceFixture::Parts)

/*
 * Fills the industry list from the demo catalog or from a GET to the service. Both `fetch` and
 * `refresh` go through `load`, which hands back an `Outcome`: `fetch` discards it, `runRefresh`
 * turns it into `refreshFinished`. A service reply is installed only after the ticket and the
 * cancel token show that no newer load took over.
 */
#include "Core/State/IndustryStore.h"

#include "Core/Models/IndustryCatalog.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/CallOutcome.h"

IndustryStore::IndustryStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
}

QVariantList IndustryStore::industriesValue() const
{
    return ModelSupport::listValue(m_industries);
}

void IndustryStore::setLoaded(bool on)
{
    if (m_loaded == on)
        return;
    m_loaded = on;
    Q_EMIT loadedChanged();
}

void IndustryStore::install(const QList<NRIndustry>& industries, Source source)
{
    // Set even when the lists are equal, because `load` decides by the source whether it may skip
    // the request.
    m_source = source;
    if (m_industries != industries) {
        m_industries = industries;
        Q_EMIT industriesChanged();
    }
}

QCoro::Task<IndustryStore::Outcome> IndustryStore::load(bool demo, bool force)
{
    if (demo) {
        // The demo list overtakes a load still on its way.
        m_loads.bump();
        m_loadCancel.cancel();
        install(IndustryCatalog::demoIndustries(), Source::Demo);
        setLoaded(true);
        co_return Outcome::make(Outcome::Installed);
    }
    // A demo list, or the empty one after a failure, has another source, so the next call asks the
    // service even without `force`.
    if (!force && m_source == Source::Service)
        co_return Outcome::make(Outcome::Installed);

    const LatestReply::Ticket mine = m_loads.take();
    m_loadCancel = CancelSource(); // an older load would be dropped anyway
    CancelToken token = m_loadCancel.token();

    const QString path = QStringLiteral("/api/industries");
    const QueryItems noQuery;
    const std::optional<double> defaultTimeout;
    const auto loaded
        = co_await outcomeOf(APIClient::shared().get<IndustriesResponse>(path, noQuery, defaultTimeout, false, token));
    if (!mine.current() || token.isCancelled() || (loaded.error && loaded.error->cancelled))
        co_return Outcome::make(Outcome::Dropped);

    if (const auto& reply = loaded.reply) {
        install(reply->industries, Source::Service);
        setLoaded(true);
        co_return Outcome::make(Outcome::Installed);
    }
    // A list the service gave stays; anything else was never the user's to keep.
    if (m_source != Source::Service)
        install({}, Source::None);
    // `loaded` stays as it was: false if the first load fails, true if a list was installed
    // before.
    co_return Outcome::make(Outcome::Failed, loaded.failureText(APIError::networkFailureText));
}

QCoro::Task<> IndustryStore::fetch(bool demo, bool force)
{
    co_await load(demo, force);
}

QCoro::Task<> IndustryStore::runRefresh(bool demo)
{
    QPointer<IndustryStore> self(this);
    const Outcome outcome = co_await load(demo, false);
    if (!self || outcome.kind == Outcome::Dropped)
        co_return;
    Q_EMIT self->refreshFinished(outcome.kind == Outcome::Installed, outcome.message);
}

void IndustryStore::refresh()
{
    // A QCoro task starts at once and runs on after its handle is dropped, so the caller does not
    // wait.
    runRefresh(m_appState && m_appState->demoMode());
}

#include "moc_IndustryStore.cpp"

/*
 * Works out what the library page shows from the sign-in state and the store's flags, and keeps no
 * list or error of its own. Signals of the store are grouped into content, count and filter
 * changes, so each group of properties is read again only when needed. Actions of the page are
 * passed on to the store, whose later signals bring the result back. The refresh command is the
 * exception: it waits for the load and reports its outcome.
 */
#include "Features/Enterprise/EnterpriseLibraryController.h"

#include "Core/Platform/LinkOpener.h"
#include "Core/State/AppState.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Shared/Connections.h"

#include <array>
#include <optional>
#include <utility>

namespace {

struct KindFilter {
    const char* value; // null: all kinds
    const char16_t* title;
};
// The position here is the index that `chooseFilter()` takes, and `filters()` lists the chips in
// this order, so both change together.
constexpr std::array<KindFilter, 3> kindFilters { {
    { nullptr, u"全部" },
    { "image", u"图片" },
    { "video", u"视频" },
} };

// Gives the same optional form as the store's filter, with no value for all kinds, so the two can
// be compared directly.
std::optional<QString> filterValue(const KindFilter& f)
{
    return f.value ? std::optional<QString>(QString::fromLatin1(f.value)) : std::nullopt;
}

} // namespace

EnterpriseLibraryController::EnterpriseLibraryController(QObject* parent)
    : QObject(parent)
{
}

EnterpriseLibraryController::~EnterpriseLibraryController() = default;

void EnterpriseLibraryController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    m_signIn.follow(
        this, appState, [this] { Q_EMIT contentChanged(); },
        [this](bool now) {
            // The store is read when the sign-in changes, not when the watch is set up, so it may
            // be set after the app state. A list that already has items is not loaded again.
            if (now && m_store && m_store->items().isEmpty())
                m_store->startLoadInitial();
        });
    Q_EMIT appStateChanged();
    Q_EMIT contentChanged();
}

void EnterpriseLibraryController::setStore(EnterpriseStore* store)
{
    if (m_store == store)
        return;
    Connections::disconnectAll(m_storeConnections);
    m_store = store;
    if (store) {
        const auto changed = [this] { Q_EMIT contentChanged(); };
        // The count is enough here, because the content depends only on whether the list is empty.
        m_storeConnections << connect(store->itemsModel(), &EnterpriseAssetsModel::countChanged, this, changed);
        m_storeConnections << connect(store, &EnterpriseStore::loadingChanged, this, changed);
        m_storeConnections << connect(store, &EnterpriseStore::listErrorChanged, this, changed);
        m_storeConnections << connect(store, &EnterpriseStore::noOrgChanged, this, changed);
        m_storeConnections << connect(
            store, &EnterpriseStore::totalChanged, this, &EnterpriseLibraryController::countTextChanged);
        m_storeConnections << connect(
            store, &EnterpriseStore::kindFilterChanged, this, &EnterpriseLibraryController::filtersChanged);
    }
    // A new store, or none, can alter every derived value, so all are announced without waiting
    // for its own signals.
    Q_EMIT storeChanged();
    Q_EMIT contentChanged();
    Q_EMIT countTextChanged();
    Q_EMIT filtersChanged();
}

bool EnterpriseLibraryController::signedIn() const
{
    return m_appState && m_appState->signedIn();
}

// The order of the tests decides which state wins. Loading and errors count only while the list is
// empty: with 12 assets a reload, even a failed one, stays on Grid. With none, a running load
// shows FirstLoad although an earlier error is still set.
EnterpriseLibraryController::Content EnterpriseLibraryController::content() const
{
    if (!signedIn())
        return SignedOut;
    if (!m_store)
        return Empty;
    if (m_store->noOrg())
        return NoOrganisation;
    const bool empty = m_store->items().isEmpty();
    if (m_store->loading() && empty)
        return FirstLoad;
    if (m_store->listError() && empty)
        return LoadFailed;
    return empty ? Empty : Grid;
}

QString EnterpriseLibraryController::errorText() const
{
    return m_store && m_store->listError() ? *m_store->listError() : QString();
}

QString EnterpriseLibraryController::countText() const
{
    // Uses the store's total and not the number of rows loaded so far, which may be smaller while
    // pages are outstanding.
    if (!m_store || m_store->total() < 1)
        return {};
    return QStringLiteral("共 ") + QString::number(m_store->total()) + QStringLiteral(" 条");
}

bool EnterpriseLibraryController::shareButtonShown() const
{
    // Without a store the button still shows for a signed-in user; only a known lack of an
    // organisation hides it.
    return signedIn() && !(m_store && m_store->noOrg());
}

QVariantList EnterpriseLibraryController::filters() const
{
    // Without a store no filter is set, which marks 全部 as selected. With "video" the three chips
    // read false, false, true.
    const std::optional<QString> current = m_store ? m_store->kindFilter() : std::nullopt;
    QVariantList out;
    for (const KindFilter& f : kindFilters) {
        out.append(QVariantMap { { QStringLiteral("title"), QString::fromUtf16(f.title) },
            { QStringLiteral("selected"), filterValue(f) == current } });
    }
    return out;
}

void EnterpriseLibraryController::pageShown()
{
    // Shown again while its first load runs: that load is the one.
    if (signedIn() && m_store && m_store->items().isEmpty() && !m_store->loading())
        m_store->startLoadInitial();
}

void EnterpriseLibraryController::chooseFilter(int index)
{
    // The index comes from the page, so -1 or 3 is dropped before the array is read.
    if (!m_store || index < 0 || index >= int(kindFilters.size()))
        return;
    m_store->setKindFilter(filterValue(kindFilters[size_t(index)])); // never throws
}

void EnterpriseLibraryController::tileShown(const QString& assetID)
{
    if (m_store)
        m_store->startLoadMoreIfNeeded(assetID);
}

void EnterpriseLibraryController::retryMore()
{
    if (m_store)
        m_store->startRetryMore();
}

void EnterpriseLibraryController::reload()
{
    if (m_store)
        m_store->startLoadInitial();
}

void EnterpriseLibraryController::learnMore()
{
    LinkOpener::shared().openServicePage(QStringLiteral("enterprise"));
}

QCoro::Task<RefreshOutcome> EnterpriseLibraryController::reloadSection()
{
    QPointer<EnterpriseLibraryController> self(this);
    // Holds the store this reload began with, so the result is read from it even if `setStore()`
    // changes the member during the wait.
    QPointer<EnterpriseStore> store = m_store;
    if (!store)
        co_return RefreshOutcome::done();
    co_await store->loadInitial();
    // Either object may be destroyed during the wait, so both are tested before the error is read;
    // a lost one counts as cancelled and not as failed.
    if (!self || !store)
        co_return RefreshOutcome::cancelled();
    if (store->listError())
        co_return RefreshOutcome::failed(*store->listError());
    co_return RefreshOutcome::done();
}

#include "moc_EnterpriseLibraryController.cpp"

/*
 * Keeps the organisation's asset list in step with the service and runs the share, use and remove
 * calls on it. Replies can arrive after a filter change or a sign-out, so a call takes a ticket
 * before it waits, and what it changes afterwards depends on that ticket: those of `m_pages` guard
 * the list, those of `m_sessions` the actions. Busy flags come down through guards that run when a
 * coroutine ends, early returns included. `loadInitial` sets the list up, `loadMore` extends it
 * from `m_page`, and `stopAll` makes the tickets of both kinds lapse and resets the state.
 */
#include "Features/Enterprise/EnterpriseStore.h"

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Pager.h"
#include "Shared/ScopeGuard.h"

#include <QPointer>

#include <algorithm>

const QString EnterpriseStore::loadFailedText = QStringLiteral("加载失败");
const QString EnterpriseStore::sharedText = QStringLiteral("已分享到企业空间 🏢");
const QString EnterpriseStore::shareFailedToastText = QStringLiteral("分享失败，请检查网络后重试");
const QString EnterpriseStore::shareFailedText = QStringLiteral("分享失败");
const QString EnterpriseStore::removedText = QStringLiteral("已移出企业空间");
const QString EnterpriseStore::removeFailedText = QStringLiteral("操作失败，请检查网络后重试");
const QString EnterpriseStore::busyText = QStringLiteral("操作进行中");

namespace {

const QString assetsPath = QStringLiteral("/api/enterprise/assets");

QString assetPath(const QString& id)
{
    return assetsPath + QLatin1Char('/') + APIClient::pathSegment(id);
}

void toast(const QString& text, bool isError = false)
{
    ToastCenter::shared().show(text, isError);
}

} // namespace

EnterpriseStore::EnterpriseStore(QObject* parent)
    : QObject(parent)
{
}

EnterpriseStore::~EnterpriseStore() = default;

// Properties -------------------------------------------------------------------

QVariant EnterpriseStore::listErrorValue() const
{
    return ModelSupport::optionalValue(m_listError);
}

QVariant EnterpriseStore::moreErrorValue() const
{
    return ModelSupport::optionalValue(m_more.failure());
}

QVariant EnterpriseStore::kindFilterValue() const
{
    return ModelSupport::optionalValue(m_kindFilter);
}

QVariant EnterpriseStore::removingIDValue() const
{
    return ModelSupport::optionalValue(m_removingID);
}

QVariant EnterpriseStore::usingIDValue() const
{
    return ModelSupport::optionalValue(m_usingID);
}

// Stores the value before the signal goes out, so handlers that read the property back get the new
// one.
#define ENTERPRISE_SETTER(Name, Type, member, signal)                                                                  \
    void EnterpriseStore::Name(Type value)                                                                             \
    {                                                                                                                  \
        if (member == value)                                                                                           \
            return;                                                                                                    \
        member = value;                                                                                                \
        Q_EMIT signal();                                                                                               \
    }

ENTERPRISE_SETTER(setTotal, qint64, m_total, totalChanged)
ENTERPRISE_SETTER(setLoading, bool, m_loading, loadingChanged)
ENTERPRISE_SETTER(setLoadingMore, bool, m_loadingMore, loadingMoreChanged)
ENTERPRISE_SETTER(setListError, const std::optional<QString>&, m_listError, listErrorChanged)
ENTERPRISE_SETTER(setNoOrg, bool, m_noOrg, noOrgChanged)
ENTERPRISE_SETTER(setKindFilterValue, const std::optional<QString>&, m_kindFilter, kindFilterChanged)
ENTERPRISE_SETTER(setSharing, bool, m_sharing, sharingChanged)
ENTERPRISE_SETTER(setRemovingID, const std::optional<QString>&, m_removingID, removingIDChanged)
ENTERPRISE_SETTER(setUsingID, const std::optional<QString>&, m_usingID, usingIDChanged)

#undef ENTERPRISE_SETTER

void EnterpriseStore::clearMoreError()
{
    if (m_more.clear())
        Q_EMIT moreErrorChanged();
}

// The list ---------------------------------------------------------------------

QCoro::Task<OrgAssetListResponse> EnterpriseStore::fetch(qint64 page)
{
    QueryItems query = Pager::query(page, pageSize);
    if (m_kindFilter)
        query.append({ QStringLiteral("kind"), *m_kindFilter });
    const QString path = assetsPath;
    co_return co_await APIClient::shared().get<OrgAssetListResponse>(path, query);
}

QCoro::Task<> EnterpriseStore::loadInitial()
{
    const LatestReply::Ticket mine = m_pages.take();
    m_page = 1;
    // This flag has its own counter, apart from `m_pages`: when load B starts during load A, A's
    // end leaves the flag up for B, while `stopAll`, which bumps only the other two counters,
    // still lets the last load lower it.
    setLoading(true);
    // A newer load owns the flag; after stopAll the last load still lowers it.
    const auto lowered = lowerIfNewest(m_firstPageLoads.take(), [this] { setLoading(false); });
    setListError(std::nullopt);
    setNoOrg(false);
    // The list starts over: a further page that failed no longer waits.
    clearMoreError();

    const auto loaded = co_await outcomeOf(fetch(1));
    if (!mine.current())
        co_return;
    if (loaded.ok()) {
        m_items.replace(loaded.reply->items);
        setTotal(loaded.reply->total);
        m_myRole = loaded.reply->myRole;
    } else {
        // A 403 is taken as having no organisation: `noOrg` goes up beside the error text, and
        // `mayLoadMore` then refuses until it is reset.
        if (loaded.error && loaded.error->serviceAnswered(403))
            setNoOrg(true);
        setListError(loaded.failureText(loadFailedText));
    }
}

QCoro::Task<> EnterpriseStore::setKindFilter(std::optional<QString> kind)
{
    if (kind == m_kindFilter)
        co_return;
    // Pages asked for under the old filter lapse here, and the list is emptied at once so that
    // tiles of the old kind do not stand under the new one while the reply is awaited.
    m_pages.bump();
    setKindFilterValue(kind);
    m_items.clear();
    setTotal(0);
    co_await loadInitial();
}

bool EnterpriseStore::mayLoadMore() const
{
    // With 24 assets listed and a total of 60 a further page may be asked for; at 60 of 60 it may
    // not. The test for an empty list also lets `loadMoreIfNeeded` read the last asset.
    return !m_loading && !m_loadingMore && m_items.assets().size() < m_total && !m_noOrg && !m_items.isEmpty();
}

QCoro::Task<> EnterpriseStore::loadMoreIfNeeded(QString id)
{
    // The order matters: `constLast` needs a non-empty list, which `mayLoadMore` has established
    // by then.
    if (!mayLoadMore() || !m_more.mayAskByItself() || m_items.assets().constLast().id != id)
        co_return;
    co_await loadMore();
}

QCoro::Task<> EnterpriseStore::retryMore()
{
    if (!mayLoadMore())
        co_return;
    co_await loadMore();
}

QCoro::Task<> EnterpriseStore::loadMore()
{
    QPointer<EnterpriseStore> self(this);
    // Watches the present generation instead of starting one, so a `loadInitial` begun during the
    // wait makes this page lapse, not the other way round.
    const LatestReply::Ticket mine = m_pages.watch();
    // Lowered by the request even after `stopAll`: no other page load runs beside it.
    const BusyFlag more(this, &EnterpriseStore::setLoadingMore);

    const auto loaded = co_await outcomeOf(fetch(Pager::next(m_page)));
    // A page of an older filter or session joins nothing.
    if (!self || !mine.current())
        co_return;
    if (!loaded.ok()) {
        // Told under the grid; the same page is asked for again on "重试".
        if (m_more.fail(loaded.failureText(loadFailedText)))
            Q_EMIT moreErrorChanged();
        co_return;
    }
    clearMoreError();
    // `m_page` moves only on success, which is why a retry asks for the same page again. The
    // number in the reply wins over the computed one.
    m_page = loaded.reply->page ? *loaded.reply->page : Pager::next(m_page);
    m_items.append(loaded.reply->items);
    setTotal(loaded.reply->total);
}

// Share, use, remove -------------------------------------------------------------

QCoro::Task<CallOutcome<void>> EnterpriseStore::share(
    std::optional<QString> generationId, std::optional<QString> videoTaskId)
{
    CallOutcome<void> outcome;
    // A second share sends nothing yet ends as a success, so a caller that must tell the two apart
    // has to look at `sharing()` first, as the share picker does.
    if (m_sharing) {
        outcome.reply.emplace();
        co_return outcome;
    }
    const LatestReply::Ticket session = m_sessions.watch();
    setSharing(true);
    // `stopAll` lowers it for an ended session, whose share must not lower a newer one's.
    const auto lowered = lowerIfNewest(session, [this] { setSharing(false); });

    OrgAssetShareBody body;
    body.generationId = generationId;
    body.videoTaskId = videoTaskId;
    const QString path = assetsPath;
    const auto shared = co_await outcomeOf(APIClient::shared().post<EmptyOK>(path, body));
    if (!session.current()) {
        // The session ended meanwhile: nothing of it is news now.
        outcome.reply.emplace();
        co_return outcome;
    }
    if (shared.ok()) {
        toast(sharedText);
        // The guard above lives until the return, so `sharing` stays up during this reload and
        // further shares are ignored until it is done.
        co_await loadInitial();
        outcome.reply.emplace();
        co_return outcome;
    }
    toast(shared.failureText(shareFailedToastText), true);
    outcome.error = shared.error.value_or(APIError::refused(shareFailedText));
    co_return outcome;
}

QCoro::Task<CallOutcome<OrgAssetUseResponse>> EnterpriseStore::useAsset(QString id)
{
    CallOutcome<OrgAssetUseResponse> used;
    if (m_usingID) {
        used.error = APIError::refused(busyText);
        co_return used;
    }
    const LatestReply::Ticket session = m_sessions.watch();
    setUsingID(id);
    // If a use of "a" outlives `stopAll` and "b" is begun in the new session, the end of "a" finds
    // its ticket lapsed and leaves `usingID` at "b".
    const auto lowered = lowerIfNewest(session, [this] { setUsingID(std::nullopt); });

    const EmptyBody body;
    const QString path = assetPath(id) + QStringLiteral("/use");
    used = co_await outcomeOf(APIClient::shared().post<OrgAssetUseResponse>(path, body));
    // Makes sure that a failure carries an error. The outcome is handed back even after the
    // session has ended; `EnterpriseReplicate::run` holds a ticket of its own to judge that.
    if (!used.ok() && !used.error)
        used.error = APIError::networkFailure();
    co_return used;
}

QCoro::Task<> EnterpriseStore::remove(QString id)
{
    if (m_removingID)
        co_return;
    const LatestReply::Ticket session = m_sessions.watch();
    setRemovingID(id);
    const auto lowered = lowerIfNewest(session, [this] { setRemovingID(std::nullopt); });

    const QString path = assetPath(id);
    const auto removed = co_await outcomeOf(APIClient::shared().deleteRequest(path));
    if (!session.current())
        co_return;
    if (removed.ok()) {
        m_items.removeAll(id);
        // The list is corrected locally, without a reload; the floor keeps a total of 0 from
        // becoming -1.
        setTotal(std::max<qint64>(ModelSupport::saturatingAdd(m_total, -1), 0));
        toast(removedText);
    } else {
        toast(removed.failureText(removeFailedText), true);
    }
}

void EnterpriseStore::startLoadInitial()
{
    loadInitial(); // never throws
}

void EnterpriseStore::startSetKindFilter(const QVariant& kind)
{
    std::optional<QString> value;
    // A view's null or undefined means all kinds; anything else is taken as its text.
    if (kind.isValid() && !kind.isNull())
        value = kind.toString();
    setKindFilter(value); // never throws
}

void EnterpriseStore::startLoadMoreIfNeeded(const QString& id)
{
    loadMoreIfNeeded(id); // never throws
}

void EnterpriseStore::startRetryMore()
{
    retryMore(); // never throws
}

void EnterpriseStore::startRemove(const QString& id)
{
    remove(id); // never throws
}

void EnterpriseStore::stopAll()
{
    // The counters move first, so that work begun by a handler of the signals below gets tickets
    // of the new generation.
    m_pages.bump();
    m_sessions.bump();
    m_items.clear();
    setTotal(0);
    m_myRole.reset();
    setListError(std::nullopt);
    clearMoreError();
    setNoOrg(false);
    setKindFilterValue(std::nullopt);
    m_page = 1;
    // These three are lowered here because the guards of calls still running hold lapsed tickets
    // and will not do it.
    setSharing(false);
    setRemovingID(std::nullopt);
    setUsingID(std::nullopt);
    Q_EMIT stopped();
}

#include "moc_EnterpriseStore.cpp"

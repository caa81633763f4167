/*
 * Loads the notifications page by page into a list model and tracks what has been read. Two
 * counters guard the async work: one ticket tells whether the list has been restarted since a
 * request began, the other whether a newer load has replaced it. Read marks are applied to the
 * model and the unread count first and sent to the service afterwards, without being rolled back
 * on failure. In demo mode a fixed set of messages takes the place of the service, and marks stay
 * local.
 */
#include "Features/Profile/NotificationsController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/APIModels/ModelSupport.h"
#include "Shared/CallOutcome.h"
#include "Shared/Json.h"
#include "Shared/NRFormat.h"
#include "Shared/Pager.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

const QString NotificationsController::loadFailedText = QStringLiteral("加载失败");
const QString NotificationsController::markAllFailedText = QStringLiteral("操作失败，请稍后重试");

namespace {
const QString listPath = QStringLiteral("/api/notifications");
const QString readPath = QStringLiteral("/api/notifications/read");

// The demo messages, as the service would send them.
const char16_t* const demoText = uR"([
{"id":"demo-n1","scope":"personal","type":"generation","title":"你的图片已成像","content":"「月光下的极光冰川」已完成，点击查看大图。","link":null,"read":false,"createdAt":null},
{"id":"demo-n2","scope":"personal","type":"credits","title":"签到成功 +10 积分","content":"连续签到 3 天，明天签到可得 10 积分。","link":null,"read":false,"createdAt":null},
{"id":"demo-n3","scope":"announcement","type":"announcement","title":"视频引擎上新","content":"Tessik S2.5 支持 1080p 高清视频，欢迎体验。","link":null,"read":true,"createdAt":null}
])";
} // namespace

// ---------------------------------------------------------------------------
// NotificationListModel

NotificationListModel::NotificationListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int NotificationListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

bool NotificationListModel::isRead(int row) const
{
    if (row < 0 || row >= m_items.size())
        return false;
    const NRNotificationItem& item = m_items.at(row);
    // A row is read if the service said so or if it was marked here; the local mark does not alter
    // the item itself.
    return item.read || m_localReadIds.contains(item.id);
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const NRNotificationItem& item = m_items.at(index.row());
    switch (role) {
    case ItemIdRole:
        return item.id;
    case TypeBadgeRole:
        return item.typeBadge();
    case TitleRole:
    case Qt::DisplayRole:
        return item.title;
    case ContentRole:
        return item.content;
    case TimeTextRole:
        return NRFormat::shortDate(item.createdAt);
    case IsReadRole:
        return isRead(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> NotificationListModel::roleNames() const
{
    return { { ItemIdRole, "itemId" }, { TypeBadgeRole, "typeBadge" }, { TitleRole, "title" },
        { ContentRole, "content" }, { TimeTextRole, "timeText" }, { IsReadRole, "isRead" } };
}

void NotificationListModel::append(const QList<NRNotificationItem>& items)
{
    // An empty batch has to stop here, because the insert below would announce a last row before
    // the first.
    if (items.isEmpty())
        return;
    const int first = int(m_items.size());
    // The last row is inclusive: 5 items added to 20 are announced as rows 20 to 24.
    beginInsertRows(QModelIndex(), first, first + int(items.size()) - 1);
    m_items.append(items);
    endInsertRows();
    Q_EMIT countChanged();
}

// The ids marked locally are kept, so a message marked read here still shows as read when it is
// loaded again, even if the service reports it unread.
void NotificationListModel::clear()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    m_items.clear();
    endResetModel();
    Q_EMIT countChanged();
}

// True only when the row goes from unread to read. The caller lowers its unread count on that
// answer, so a second click on the same row does not count twice.
bool NotificationListModel::markLocallyRead(int row)
{
    if (row < 0 || row >= m_items.size() || isRead(row))
        return false;
    m_localReadIds.insert(m_items.at(row).id);
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, { IsReadRole });
    return true;
}

void NotificationListModel::markAllLocallyRead()
{
    bool changed = false;
    for (const NRNotificationItem& item : std::as_const(m_items)) {
        if (!item.read && !m_localReadIds.contains(item.id)) {
            m_localReadIds.insert(item.id);
            changed = true;
        }
    }
    // One signal spans the whole list instead of one per row. It is sent only if some row changed,
    // which also keeps an empty list from producing a range ending at -1.
    if (changed)
        Q_EMIT dataChanged(index(0), index(int(m_items.size()) - 1), { IsReadRole });
}

// ---------------------------------------------------------------------------
// NotificationsController

NotificationsController::NotificationsController(QObject* parent)
    : QObject(parent)
    , m_items(new NotificationListModel(this))
{
    // What the page shows depends on whether there are rows, so a change in the count must also
    // announce the controller's state.
    connect(m_items, &NotificationListModel::countChanged, this, &NotificationsController::stateChanged);
}

NotificationsController::~NotificationsController() = default;

void NotificationsController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    Q_EMIT appStateChanged();
}

void NotificationsController::setPageSize(int size)
{
    size = std::max(1, size);
    if (size == m_pageSize)
        return;
    m_pageSize = size;
    Q_EMIT pageSizeChanged();
}

bool NotificationsController::demo() const
{
    return m_appState && m_appState->demoMode();
}

QString NotificationsController::statusText() const
{
    return m_unreadCount < 1 ? QStringLiteral("全部已读") : QStringLiteral("%1 条未读").arg(m_unreadCount);
}

// Rows win over everything: a list already filled stays visible while more is loading or after a
// later page failed. Loading comes before the error, so a retry on an empty list hides the old
// failure text.
NotificationsController::Content NotificationsController::content() const
{
    if (m_items->rowCount() > 0)
        return Content::List;
    if (m_isLoading)
        return Content::Loading;
    if (!m_error.isEmpty())
        return Content::Error;
    return Content::Empty;
}

// The failure text for below the list, given only when there are rows and no load is running. With
// no rows, content() reports the error instead.
QString NotificationsController::moreError() const
{
    return m_items->rowCount() > 0 && !m_isLoading ? m_error : QString();
}

QList<NRNotificationItem> NotificationsController::demoItems()
{
    try {
        const QJsonDocument document = QJsonDocument::fromJson(QString::fromUtf16(demoText).toUtf8());
        QList<NRNotificationItem> items;
        for (const QJsonValue& value : document.array())
            items.append(Json::decode<NRNotificationItem>(value));
        return items;
    } catch (...) {
        // A message that cannot be decoded yields an empty list rather than an exception reaching
        // the caller.
        return {};
    }
}

void NotificationsController::seedDemo()
{
    const QList<NRNotificationItem> items = demoItems();
    m_items->clear();
    m_items->append(items);
    // Counted from the messages themselves; the built-in set gives 2.
    m_unreadCount = std::count_if(items.begin(), items.end(), [](const NRNotificationItem& n) { return !n.read; });
}

void NotificationsController::appear()
{
    // Outdates the list ticket of a next-page load still on its way, so its reply is not added to
    // the list emptied below.
    m_pages.bump();
    m_page = 0;
    m_hasMore = true;
    m_items->clear();
    Q_EMIT stateChanged();
    // If a next-page load is still running, this call returns at once on the loading flag. That
    // load then finds its list ticket outdated and fetches the first page itself.
    runLoadNextPage();
}

void NotificationsController::loadNextPage()
{
    runLoadNextPage();
}

QCoro::Task<> NotificationsController::runLoadNextPage()
{
    // One next-page load at a time, so repeated scroll requests cannot fetch the same page twice.
    if (m_isLoading || !m_hasMore)
        co_return;
    if (demo()) {
        if (m_items->rowCount() == 0)
            seedDemo();
        m_hasMore = false;
        Q_EMIT stateChanged();
        co_return;
    }
    // The list ticket only watches for a restart, while the load ticket is taken as the newest.
    // They are checked separately after the await because they lead to different ends.
    const LatestReply::Ticket list = m_pages.watch();
    const LatestReply::Ticket load = m_loads.take();
    // m_page moves forward only when a reply is stored, so after a failure the next call asks for
    // the same page again.
    const qint64 pageNumber = Pager::next(m_page);
    CallOutcome<NotificationsResponse> loaded;
    {
        setLoading(true);
        // The enclosing block ends before the tickets are checked, so the loading flag is already
        // lowered when the function calls itself further down. Otherwise that call would stop at
        // its own loading check.
        const auto lowered = lowerIfNewest(load, [this] { setLoading(false); });
        const QueryItems query = Pager::query(pageNumber, m_pageSize);
        loaded = co_await outcomeOf(
            APIClient::shared().get<NotificationsResponse>(listPath, query, std::nullopt, false, m_life.token()));
    }
    // A refresh started in the meantime has taken a newer load ticket and ends this load here as
    // well.
    if (!load.current())
        co_return; // the page is gone
    if (!list.current()) {
        // The list started over while this page was on its way: the page
        // would land in the emptied list without the ones before it. Drop it
        // and load the first page of the new list.
        co_await runLoadNextPage();
        co_return;
    }
    if (const auto& reply = loaded.reply) {
        m_items->append(reply->items);
        m_unreadCount = reply->unreadCount;
        m_page = pageNumber;
        // Worked out from the page, page size and total in the reply, not from the size that was
        // requested.
        m_hasMore = Pager::hasMoreAfter(reply->page, reply->pageSize, reply->total);
        m_error.clear();
    } else {
        m_error = loaded.failureText(loadFailedText);
    }
    Q_EMIT stateChanged();
}

QCoro::Task<RefreshOutcome> NotificationsController::reloadSection()
{
    if (demo())
        co_return RefreshOutcome::done();
    const QPointer<NotificationsController> self(this);
    // A next page still on its way belongs to the list this load replaces.
    m_pages.bump();
    const LatestReply::Ticket list = m_pages.watch();
    // Taken without looking at the loading flag, so a refresh replaces a running load instead of
    // being swallowed by it.
    const LatestReply::Ticket load = m_loads.take();
    CallOutcome<NotificationsResponse> loaded;
    {
        setLoading(true);
        const auto lowered = lowerIfNewest(load, [this] { setLoading(false); });
        const QueryItems query = Pager::query(1, m_pageSize);
        loaded = co_await outcomeOf(
            APIClient::shared().get<NotificationsResponse>(listPath, query, std::nullopt, false, m_life.token()));
    }
    // The pointer is tested first, because everything after this uses members. Being overtaken by
    // a newer load or a restarted list counts as cancelled, not as failed.
    if (!self || !load.current() || !list.current())
        co_return RefreshOutcome::cancelled();
    if (const auto& reply = loaded.reply) {
        // The old rows are dropped only once the new first page is here, so they stay visible
        // during the refresh and after a failed one.
        m_items->clear();
        m_items->append(reply->items);
        m_unreadCount = reply->unreadCount;
        m_page = 1;
        m_hasMore = Pager::hasMoreAfter(reply->page, reply->pageSize, reply->total);
        m_error.clear();
    } else {
        m_error = loaded.failureText(loadFailedText);
    }
    Q_EMIT stateChanged();
    co_return loaded.ok() ? RefreshOutcome::done() : RefreshOutcome::failed(m_error);
}

void NotificationsController::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT stateChanged();
}

void NotificationsController::markRead(int row)
{
    // Stops on a row out of range or already read, so nothing is counted or sent for it. This also
    // makes the row valid for the lookup below.
    if (!m_items->markLocallyRead(row))
        return;
    // Held at 0, since the count comes from the service and may disagree with the rows loaded
    // here.
    m_unreadCount = std::max<qint64>(0, m_unreadCount - 1);
    Q_EMIT stateChanged();
    if (demo())
        return;
    const QJsonObject body { { QStringLiteral("id"), m_items->items().at(row).id } };
    sendRead(body, false);
}

void NotificationsController::markAllRead()
{
    runMarkAllRead();
}

QCoro::Task<> NotificationsController::runMarkAllRead()
{
    m_items->markAllLocallyRead();
    // Set to 0 outright, because the request covers all messages, including those on pages not
    // loaded yet.
    m_unreadCount = 0;
    Q_EMIT stateChanged();
    if (demo())
        co_return;
    const QJsonObject body { { QStringLiteral("all"), true } };
    co_await sendRead(body, true);
}

QCoro::Task<> NotificationsController::sendRead(QJsonObject body, bool toastOnFailure)
{
    // Not tied to the page: the service is told even when the page has gone.
    const std::optional<double> defaultTimeout;
    // No life token is passed here, unlike the list requests, so the end of the page does not
    // cancel it through one.
    const auto sent = co_await outcomeOf(APIClient::shared().post<EmptyOK>(readPath, body, defaultTimeout));
    // A single mark that fails is not undone and not reported.
    if (!sent.ok() && toastOnFailure)
        ToastCenter::shared().show(markAllFailedText, true);
}

AppState* NotificationsController::appState() const
{
    return m_appState;
}

#include "moc_NotificationsController.cpp"

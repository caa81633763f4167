/*
 * Fills two lists of gallery works, the latest ones page by page and the for-you selection, and
 * applies likes to both. A request takes a ticket before it waits and acts on the answer only
 * while that ticket is current, so a reload or the end of a session silences older answers.
 * `m_feed` guards the paging, `m_sessions` the for-you loads and the likes. `GalleryWorksModel`
 * keeps the rows together with an index from id to row, through which likes find their work. Demo
 * mode fills the same lists from built-in works without a request.
 */
#include "Core/State/GalleryStore.h"

#include "Core/Design/ToastCenter.h"
#include "Shared/APIClient.h"
#include "Shared/APIError.h"
#include "Shared/CallOutcome.h"
#include "Shared/Pager.h"

#include <QJsonObject>
#include <QPointer>
#include <QRandomGenerator>

const QString GalleryStore::loadFailedText = QStringLiteral("加载失败");
const QString GalleryStore::likeFailedText = QStringLiteral("操作失败，请检查网络后重试");
const QString GalleryStore::demoHint = QStringLiteral("再多生成几张，广场会更懂你");

// GalleryWorksModel ------------------------------------------------------------

GalleryWorksModel::GalleryWorksModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int GalleryWorksModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is one of its rows, and rows have no children.
    return parent.isValid() ? 0 : int(m_works.size());
}

QVariant GalleryWorksModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, those of another model and rows past the end, so `at()` below
    // stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GalleryWork& work = m_works.at(index.row());
    switch (role) {
    case WorkRole:
        return QVariant::fromValue(work);
    case IdRole:
        return work.id;
    case AspectRatioRole:
        return work.aspectRatio();
    default:
        return {};
    }
}

QHash<int, QByteArray> GalleryWorksModel::roleNames() const
{
    // The id is offered as "workId" because `id` has a meaning of its own in QML and cannot be a
    // delegate's property name.
    return { { WorkRole, "work" }, { IdRole, "workId" }, { AspectRatioRole, "aspectRatio" } };
}

QVariant GalleryWorksModel::get(int row) const
{
    // A row outside the list gives an invalid variant, which QML sees as undefined.
    if (row < 0 || row >= m_works.size())
        return {};
    return QVariant::fromValue(m_works.at(row));
}

void GalleryWorksModel::append(const QList<GalleryWork>& works)
{
    if (works.isEmpty())
        return;
    const int first = int(m_works.size());
    // Qt expects the last row inclusive: two works added to three rows are announced as 3 to 4.
    beginInsertRows({}, first, first + int(works.size()) - 1);
    for (const GalleryWork& work : works) {
        // A like changes the first row of an id.
        if (!m_rows.contains(work.id))
            m_rows.insert(work.id, int(m_works.size()));
        // Must come after the index entry above, which uses the size before the append as this
        // work's row.
        m_works.append(work);
    }
    endInsertRows();
    Q_EMIT countChanged();
}

void GalleryWorksModel::appendNew(const QList<GalleryWork>& works)
{
    QList<GalleryWork> fresh;
    // `m_rows` learns the new ids only in `append`, so repeats within one batch need their own
    // set. With a and b listed, the batch b, c, c adds a single c.
    QSet<QString> seen;
    for (const GalleryWork& work : works) {
        if (m_rows.contains(work.id) || seen.contains(work.id))
            continue;
        seen.insert(work.id);
        fresh.append(work);
    }
    append(fresh);
}

void GalleryWorksModel::clear()
{
    // An empty list would announce the rows 0 to -1, which is no valid range.
    if (m_works.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_works.size()) - 1);
    m_works.clear();
    m_rows.clear();
    endRemoveRows();
    Q_EMIT countChanged();
}

void GalleryWorksModel::replace(const QList<GalleryWork>& works)
{
    // `works` must not refer to this model's own list, which is empty by the time `append` reads
    // it. Views pass through an empty state in between.
    clear();
    append(works);
}

void GalleryWorksModel::setWork(int row, const GalleryWork& work)
{
    if (row < 0 || row >= m_works.size() || m_works.at(row) == work)
        return;
    // The work must keep its id: `m_rows` is not updated here, and a changed id would no longer be
    // found by `rowOf`.
    m_works[row] = work;
    const QModelIndex changed = index(row);
    // Names no roles, which tells views to read all of them again.
    Q_EMIT dataChanged(changed, changed);
}

// GalleryStore -----------------------------------------------------------------

namespace {

GalleryWork demoWork(
    int index, const QString& prompt, const QString& model, const QString& size, qint64 likes, bool liked)
{
    GalleryWork work;
    work.id = QStringLiteral("demo-gallery-%1").arg(index);
    // Numbers the six demo works downwards: index 0 gets 6, index 5 gets 1. A seventh would get 0,
    // so the constant has to grow with the list.
    work.num = 6 - index;
    work.prompt = prompt;
    work.model = model;
    work.size = size;
    // This mark makes `toggleLike` keep the like local, even outside demo mode.
    work.demo = true;
    work.author = QStringLiteral("演示创作者");
    work.likeCount = likes;
    work.likedByMe = liked;
    return work;
}

} // namespace

GalleryStore::GalleryStore(AppState* appState, QObject* parent)
    : QObject(parent)
    , m_appState(appState)
{
}

QString GalleryStore::categoryRaw(Category category)
{
    switch (category) {
    case Category::Portrait:
        return QStringLiteral("portrait");
    case Category::Animal:
        return QStringLiteral("animal");
    case Category::Landscape:
        return QStringLiteral("landscape");
    case Category::Architecture:
        return QStringLiteral("architecture");
    case Category::Product:
        return QStringLiteral("product");
    case Category::Anime:
        return QStringLiteral("anime");
    case Category::Design:
        return QStringLiteral("design");
    }
    // Reached only by a value outside the enumeration. The switch has no default, so a compiler
    // can warn about a category added without a text.
    return {};
}

QList<GalleryWork> GalleryStore::demoWorks()
{
    return {
        demoWork(0, QStringLiteral("云雾缭绕的东方山水，仙鹤掠过瀑布，水墨与霓虹碰撞"), QStringLiteral("seedream-pro"),
            QStringLiteral("1024x1360"), 42, false),
        demoWork(1, QStringLiteral("赛博朋克街巷里的企鹅外卖员，雨天反光路面"), QStringLiteral("seedream-lite"),
            QStringLiteral("1344x768"), 128, true),
        demoWork(2, QStringLiteral("一本打开的立体书，飞出酸橙色的纸飞机群"), QStringLiteral("gpt-image-2.5"),
            QStringLiteral("1024x1024"), 7, false),
        demoWork(3, QStringLiteral("极简产品摄影：哑光黑色耳机置于石灰绿展台"), QStringLiteral("seedream-pro"),
            QStringLiteral("1360x1024"), 66, false),
        demoWork(4, QStringLiteral("夜晚的重庆索道，缆车穿过雾气与楼宇灯火"), QStringLiteral("seedream-lite"),
            QStringLiteral("768x1344"), 23, false),
        demoWork(5, QStringLiteral("超现实温室：玻璃穹顶下漂浮着发光水母"), QStringLiteral("gpt-image-2.5"),
            QStringLiteral("1024x1536"), 91, false),
    };
}

void GalleryStore::setTab(Tab tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    Q_EMIT tabChanged();
}

QVariant GalleryStore::lastErrorValue() const
{
    // A variant holding nullptr arrives in QML as null; an empty variant would arrive as
    // undefined.
    return lastError() ? QVariant(*lastError()) : QVariant::fromValue(nullptr);
}

void GalleryStore::setCategory(std::optional<Category> category)
{
    if (m_category == category)
        return;
    m_category = category;
    Q_EMIT categoryChanged();
}

void GalleryStore::setQuery(const QString& query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
}

QVariant GalleryStore::forYouErrorValue() const
{
    return m_forYouError ? QVariant(*m_forYouError) : QVariant::fromValue(nullptr);
}

QVariant GalleryStore::forYouSummaryValue() const
{
    return m_forYouSummary ? QVariant(*m_forYouSummary) : QVariant::fromValue(nullptr);
}

QVariant GalleryStore::forYouHintValue() const
{
    return m_forYouHint ? QVariant(*m_forYouHint) : QVariant::fromValue(nullptr);
}

QStringList GalleryStore::likingIDList() const
{
    QStringList ids(m_likingIDs.begin(), m_likingIDs.end());
    // A set has no dependable order; sorting makes equal sets give equal lists.
    ids.sort();
    return ids;
}

QList<QPair<QString, QString>> GalleryStore::nextPageQuery() const
{
    QList<QPair<QString, QString>> items;
    // `m_page` is the last page that arrived, 0 before the first, so the request is for the one
    // after it.
    for (const QueryItem& item : Pager::query(Pager::next(m_page), pageSize))
        items.append({ item.name, item.value.value_or(QString()) });
    if (m_category)
        items.append({ QStringLiteral("category"), categoryRaw(*m_category) });
    // A search of nothing but spaces sends no `q` at all.
    const QString q = m_query.trimmed();
    if (!q.isEmpty())
        items.append({ QStringLiteral("q"), q });
    return items;
}

QCoro::Task<> GalleryStore::loadNextPage(bool demo)
{
    // One page at a time: a call made during a load is dropped, not queued.
    if (m_isLoading || !m_hasMore)
        co_return;
    if (demo) {
        seedDemoIfNeeded();
        co_return;
    }
    setIsLoading(true);
    // This ticket must not end the one `reload` took, because `reload` checks its own again after
    // this page.
    const LatestReply::Ticket mine = m_feed.watch();
    const qint64 requestedPage = Pager::next(m_page);
    QueryItems query;
    for (const auto& [name, value] : nextPageQuery())
        query.append({ name, value });
    // Copied before the wait: `reload` replaces `m_feedCancel`, and reading the member afterwards
    // would give the token of the newer round.
    const CancelToken token = m_feedCancel.token();
    // The store may be destroyed during the wait, so this pointer is tested before any member is
    // touched.
    QPointer<GalleryStore> self(this);

    const std::optional<double> defaultTimeout;
    const auto loaded = co_await outcomeOf(
        APIClient::shared().get<GalleryResponse>(QStringLiteral("/api/gallery"), query, defaultTimeout, false, token));
    if (!self)
        co_return;
    // The clean-up runs on its own, after this page's result: a page of an
    // older generation leaves the loading state of the newer one alone.
    QMetaObject::invokeMethod(
        this,
        [this, mine] {
            // Until this queued call runs, `isLoading` stays true and another `loadNextPage`
            // returns at once. As `this` is also the context object, Qt drops the call if the
            // store is gone by then.
            if (mine.current())
                setIsLoading(false);
        },
        Qt::QueuedConnection);
    // A cancelled request, a cancelled token and an outdated ticket all end quietly: none of them
    // is shown as a failure.
    const bool cancelled = loaded.error && loaded.error->cancelled;
    if (cancelled || token.isCancelled() || !mine.current())
        co_return;
    if (const auto& reply = loaded.reply) {
        // The feed moves while one pages: a work already listed stays where it is.
        m_works.appendNew(reply->works);
        setHasMore(reply->hasMore);
        // Advances only on success, even if every work of the page was already listed. After a
        // failure the same page is requested again.
        m_page = requestedPage;
        setLastError(std::nullopt);
        co_return;
    }
    setLastError(loaded.failureText(loadFailedText));
}

QCoro::Task<> GalleryStore::reload(bool demo)
{
    QPointer<GalleryStore> self(this);
    // Taken before anything is reset, so that a page still under way is outdated from here on.
    const LatestReply::Ticket mine = m_feed.take();
    // Has to precede `loadNextPage`, which copies its token from this source.
    m_feedCancel = CancelSource {};
    // `loadNextPage` does nothing while `isLoading` is true or `hasMore` is false, and it
    // continues from `m_page`; all three are therefore reset before it is called.
    setIsLoading(false);
    m_page = 0;
    setHasMore(true);
    setLastError(std::nullopt);
    // Demo mode depends on this as well: `seedDemoIfNeeded` fills only an empty list.
    m_works.clear();
    if (demo) {
        seedDemoIfNeeded();
    } else {
        QCoro::Task<> first = loadNextPage(false);
        co_await std::move(first);
    }
    // Overtaken by a newer reload or a session end: the finish signal is left to the newer round,
    // if there is one.
    if (!mine.current())
        co_return;
    // The error was cleared above, so a text found here comes from this round.
    if (self->lastError())
        Q_EMIT self->reloadFinished(false, *self->lastError());
    else
        Q_EMIT self->reloadFinished(true, {});
}

QCoro::Task<> GalleryStore::selectCategory(std::optional<Category> category, bool demo)
{
    // Choosing the active category again switches the filter off: with Portrait set, Portrait
    // gives none. It must be stored before the reload, whose query reads it.
    setCategory(category == m_category ? std::nullopt : category);
    QCoro::Task<> reloading = reload(demo);
    co_await std::move(reloading);
}

QCoro::Task<> GalleryStore::loadForYou(bool demo, bool refresh, CancelToken cancel)
{
    // `refresh` overrides an earlier finished load, but not one still running.
    if (m_forYouLoading || (m_forYouLoaded && !refresh))
        co_return;
    if (demo) {
        seedDemoIfNeeded();
        // Copies the latest list, which is why the demo works are seeded first.
        m_forYou.replace(m_works.works());
        m_forYouMode = QStringLiteral("hot");
        m_forYouSummary.reset();
        m_forYouHint = demoHint;
        Q_EMIT forYouModeChanged();
        setForYouLoaded(true);
        Q_EMIT forYouFinished(true, QString());
        co_return;
    }
    setForYouLoading(true);
    // The upper bound is exclusive, so a refresh draws 1 to 999999. The seed is 0 after a session
    // end, and calls without `refresh` send the last one again.
    if (refresh)
        m_forYouSeed = int(QRandomGenerator::global()->bounded(1, 1000000));
    const LatestReply::Ticket session = m_sessions.watch();
    const QueryItems query { { QStringLiteral("seed"), QString::number(m_forYouSeed) } };

    const std::optional<double> defaultTimeout;
    const auto loaded = co_await outcomeOf(APIClient::shared().get<GalleryForYouResponse>(
        QStringLiteral("/api/gallery/for-you"), query, defaultTimeout, false, cancel));
    // The end of the session has already lowered the loading flag, and a load of the next session
    // may have raised it again, so an outdated answer leaves it alone.
    if (!session.current())
        co_return;
    const bool cancelled = loaded.error && loaded.error->cancelled;
    // A reply that arrives although the caller has cancelled is dropped as well.
    if (const auto& reply = loaded.reply; reply && !cancel.isCancelled()) {
        m_forYou.replace(reply->works);
        m_forYouMode = reply->mode;
        m_forYouSummary = reply->profileSummary;
        m_forYouHint = reply->profileHint;
        // Sent once mode, summary and hint are all assigned, so a listener that reads the three
        // gets values of the same reply.
        Q_EMIT forYouModeChanged();
        setForYouError(std::nullopt);
        setForYouLoaded(true);
        Q_EMIT forYouFinished(true, QString());
        setForYouLoading(false);
        co_return;
    }
    // Left by the page before it arrived: no failure to show, and the next
    // visit loads again.
    if (!cancelled && !cancel.isCancelled()) {
        const QString failure = loaded.failureText(loadFailedText);
        setForYouError(failure);
        Q_EMIT forYouFinished(false, failure);
    }
    setForYouLoading(false);
}

// `work` is taken by value because the coroutine goes on after the caller's object may be gone.
QCoro::Task<> GalleryStore::toggleLike(GalleryWork work, bool demo, bool loggedIn)
{
    // One request per work at a time; likes of different works may overlap.
    if (m_likingIDs.contains(work.id))
        co_return;
    if (demo || work.demo.value_or(false)) {
        applyLikeLocal(work.id, !work.likedByMe, std::nullopt);
        co_return;
    }
    if (!loggedIn)
        co_return;
    const bool previous = work.likedByMe;
    const QString id = work.id;
    // What a failure goes back to, list by list: moving the count back by one
    // would turn a failed unlike at 0 (still shown as 0) into 1.
    const auto countIn = [&id](const GalleryWorksModel& list) -> std::optional<qint64> {
        const int row = list.rowOf(id);
        return row >= 0 ? std::optional<qint64>(list.at(row).likeCount) : std::nullopt;
    };
    const std::optional<qint64> latestBefore = countIn(m_works);
    const std::optional<qint64> forYouBefore = countIn(m_forYou);
    // Shown before the service answers. The counts had to be read first, since this call changes
    // them.
    applyLikeLocal(id, !previous, std::nullopt);
    setLiking(id, true);
    const LatestReply::Ticket session = m_sessions.watch();

    const QString path = QStringLiteral("/api/gallery/") + APIClient::pathSegment(id) + QStringLiteral("/like");
    const QJsonObject body;
    const auto liked = co_await outcomeOf(APIClient::shared().post<GalleryLikeResult>(path, body));
    // A like of the last session neither lands nor rolls back in this one.
    if (!session.current())
        co_return;
    if (const auto& result = liked.reply) {
        // The service's count replaces the local guess in both lists: 10 shown as 11 becomes 14 if
        // the answer says 14.
        applyLikeLocal(id, result->liked, result->likeCount);
    } else {
        restoreLike(id, previous, latestBefore, forYouBefore);
        ToastCenter::shared().show(liked.failureText(likeFailedText), true);
    }
    // The early return above skips this on purpose: the session end has emptied the set, and an
    // equal id in it now belongs to a newer like.
    setLiking(id, false);
}

void GalleryStore::resetForSessionEnd()
{
    // Both generations move on before anything is cleared, so whatever arrives later finds its
    // ticket outdated.
    m_sessions.bump();
    // Drops the running latest page; its clean-up sees the new generation.
    m_feed.bump();
    m_feedCancel = CancelSource {};
    m_works.clear();
    m_forYou.clear();
    m_page = 0;
    setHasMore(true);
    // Has to happen here, because the clean-up of the dropped page no longer lowers the flag.
    setIsLoading(false);
    setLastError(std::nullopt);
    setForYouError(std::nullopt);
    setCategory(std::nullopt);
    setQuery(QString());
    m_forYouSeed = 0;
    setForYouLoading(false);
    setForYouLoaded(false);
    m_forYouMode = QStringLiteral("hot");
    m_forYouSummary.reset();
    m_forYouHint.reset();
    Q_EMIT forYouModeChanged();
    if (!m_likingIDs.isEmpty()) {
        // Emptied in one go with a single signal, where `setLiking` would send one for each id.
        m_likingIDs.clear();
        Q_EMIT likingIDsChanged();
    }
}

void GalleryStore::startLoadNextPage(bool demo)
{
    // A QCoro task starts at once and runs on when the returned object is dropped. Its outcome
    // shows in the properties.
    loadNextPage(demo);
}

void GalleryStore::startReload(bool demo)
{
    // Not awaited either; the result is announced by `reloadFinished`.
    reload(demo);
}

void GalleryStore::seedDemoIfNeeded()
{
    // A second call therefore keeps likes already given to the demo works.
    if (!m_works.works().isEmpty())
        return;
    // There is nothing to page for after the demo works, and this makes `loadNextPage` return
    // early.
    setHasMore(false);
    m_works.append(demoWorks());
}

void GalleryStore::applyLikeLocal(const QString& workID, bool liked, std::optional<qint64> count)
{
    for (GalleryWorksModel* list : { &m_works, &m_forYou }) {
        // Each list is changed from its own row, since the two may hold different counts for one
        // work.
        const int row = list->rowOf(workID);
        if (row < 0)
            continue;
        GalleryWork work = list->at(row);
        // Only a real switch moves the count: 42 goes to 43 on a new like and stays 42 if the row
        // was already liked.
        const qint64 change = liked == work.likedByMe ? 0 : (liked ? 1 : -1);
        work.likedByMe = liked;
        // A count from the service wins over the calculation. At the largest value a further like
        // stays there, because signed overflow is undefined.
        qint64 next
            = count ? *count : (work.likeCount == INT64_MAX && change > 0 ? INT64_MAX : work.likeCount + change);
        // An unlike at 0 would give -1 and is held at 0.
        work.likeCount = std::max<qint64>(next, 0);
        list->setWork(row, work);
    }
}

void GalleryStore::restoreLike(
    const QString& workID, bool liked, std::optional<qint64> latestCount, std::optional<qint64> forYouCount)
{
    const std::pair<GalleryWorksModel*, std::optional<qint64>> lists[]
        = { { &m_works, latestCount }, { &m_forYou, forYouCount } };
    for (const auto& [list, count] : lists) {
        // Looked up again because a reload or refresh during the wait may have moved or removed
        // the row.
        const int row = list->rowOf(workID);
        // A list that did not hold the work when the like began was not changed by it.
        if (row < 0 || !count)
            continue;
        // Starts from the row as it is now and puts back only the two like fields, so other values
        // loaded in the meantime survive.
        GalleryWork work = list->at(row);
        work.likedByMe = liked;
        work.likeCount = *count;
        list->setWork(row, work);
    }
}

void GalleryStore::setIsLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    Q_EMIT isLoadingChanged();
}

void GalleryStore::setHasMore(bool on)
{
    if (m_hasMore == on)
        return;
    m_hasMore = on;
    Q_EMIT hasMoreChanged();
}

void GalleryStore::setLastError(const std::optional<QString>& error)
{
    // The text is kept in `m_nextPage`, and the result of either call decides whether the signal
    // goes out.
    if (error ? m_nextPage.fail(*error) : m_nextPage.clear())
        Q_EMIT lastErrorChanged();
}

void GalleryStore::setForYouError(const std::optional<QString>& error)
{
    if (m_forYouError == error)
        return;
    m_forYouError = error;
    Q_EMIT forYouErrorChanged();
}

void GalleryStore::setForYouLoading(bool on)
{
    if (m_forYouLoading == on)
        return;
    m_forYouLoading = on;
    Q_EMIT forYouLoadingChanged();
}

void GalleryStore::setForYouLoaded(bool on)
{
    if (m_forYouLoaded == on)
        return;
    m_forYouLoaded = on;
    Q_EMIT forYouLoadedChanged();
}

void GalleryStore::setLiking(const QString& id, bool on)
{
    // Nothing to do if the id is already present when switching on, or absent when switching off.
    if (on == m_likingIDs.contains(id))
        return;
    if (on)
        m_likingIDs.insert(id);
    else
        m_likingIDs.remove(id);
    Q_EMIT likingIDsChanged();
}

#include "moc_GalleryStore.cpp"

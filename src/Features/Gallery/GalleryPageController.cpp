/*
 * Turns the state of the gallery store and the app state into what the gallery page shows, and the
 * page's actions into store calls. The store's signals are regrouped into statusChanged,
 * bannerChanged and chipsChanged, on which the derived properties are read again. Loads start from
 * start(), from a feed change once started, from the debounced search and from direct actions. The
 * page load and the search each have a cancel source, replaced when a newer run takes over. The
 * store must be set before start(), since setting it later starts no load.
 */
#include "Features/Gallery/GalleryPageController.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppSection.h"
#include "Core/State/AppState.h"
#include "Shared/Clock.h"
#include "Shared/MediaLocation.h"

#include <chrono>

const QString GalleryPageController::signInToLikeText = QStringLiteral("登录后可喜欢作品");

namespace {

std::optional<GalleryWork> workFrom(const QVariant& value)
{
    // Values come from QML, so null or another type is possible; callers then do nothing or return
    // an empty result.
    if (!value.canConvert<GalleryWork>() || value.isNull())
        return std::nullopt;
    return value.value<GalleryWork>();
}

// The order is binding: chips() sends a label's index as its value, and selectCategory() casts
// that to GalleryStore::Category. The bounds 7 and 6 there belong to this length.
const QString categoryLabels[] = {
    QStringLiteral("人像"),
    QStringLiteral("动物"),
    QStringLiteral("风景"),
    QStringLiteral("建筑"),
    QStringLiteral("产品"),
    QStringLiteral("二次元"),
    QStringLiteral("设计"),
};

} // namespace

GalleryPageController::GalleryPageController(QObject* parent)
    : QObject(parent)
{
}

// Leaving the page stops its load of the for-you feed and a pending search.
GalleryPageController::~GalleryPageController() = default;

void GalleryPageController::setStore(GalleryStore* store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        // The list needs signals of one type, which lets a single loop connect them. Both feeds
        // share statusChanged.
        for (auto signal : { &GalleryStore::isLoadingChanged, &GalleryStore::lastErrorChanged,
                 &GalleryStore::forYouLoadingChanged, &GalleryStore::forYouErrorChanged })
            connect(m_store, signal, this, &GalleryPageController::statusChanged);
        // The counts matter because an empty feed has a status of its own.
        connect(m_store->worksModel(), &GalleryWorksModel::countChanged, this, &GalleryPageController::statusChanged);
        connect(m_store->forYouModel(), &GalleryWorksModel::countChanged, this, &GalleryPageController::statusChanged);
        connect(m_store, &GalleryStore::forYouModeChanged, this, &GalleryPageController::bannerChanged);
        // The loading flag drives canRefreshForYou, and the banner text is read again when a load
        // ends.
        connect(m_store, &GalleryStore::forYouLoadingChanged, this, &GalleryPageController::bannerChanged);
        connect(m_store, &GalleryStore::categoryChanged, this, &GalleryPageController::chipsChanged);
        connect(m_store, &GalleryStore::tabChanged, this, [this] {
            // Before start() a feed change loads nothing; start() then loads whichever feed is
            // selected.
            if (m_started)
                restartPageTask();
        });
    }
    // Every derived property reads the store, so a new one, or none, invalidates them all.
    Q_EMIT environmentChanged();
    Q_EMIT statusChanged();
    Q_EMIT bannerChanged();
    Q_EMIT chipsChanged();
}

void GalleryPageController::setAppState(AppState* appState)
{
    if (m_appState == appState)
        return;
    if (m_appState)
        disconnect(m_appState, nullptr, this, nullptr);
    m_appState = appState;
    // Signing in or out switches the banner between its guest and member forms. Demo mode is not
    // watched but read at each call.
    if (m_appState)
        connect(m_appState, &AppState::userChanged, this, &GalleryPageController::bannerChanged);
    Q_EMIT environmentChanged();
    Q_EMIT bannerChanged();
}

bool GalleryPageController::demo() const
{
    return m_appState && m_appState->demoMode();
}

bool GalleryPageController::signedIn() const
{
    return m_appState && m_appState->user().has_value();
}

void GalleryPageController::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    Q_EMIT searchTextChanged();
    // latestEmptyText() depends on the search text, so it must be read again before any search has
    // run.
    Q_EMIT statusChanged();
    // Only the last change within the debounce reaches the store.
    m_searchDebounce = CancelSource {};
    runDebouncedSearch(text, m_searchDebounce.token());
}

QCoro::Task<> GalleryPageController::runDebouncedSearch(QString text, CancelToken cancel)
{
    // The coroutine can outlive the page while it sleeps, so members are reached through this
    // guarded pointer. The text is taken by value for the same reason.
    QPointer<GalleryPageController> self(this);
    co_await Clock::shared().sleep(std::chrono::milliseconds(searchDebounceMs), cancel);
    if (!self || cancel.isCancelled() || !self->m_store)
        co_return;
    // Both are read before the next wait; after it nothing touches self. The reload gets no token,
    // so newer typing does not stop it from here.
    GalleryStore* store = self->m_store;
    const bool demo = self->demo();
    store->setQuery(text);
    co_await store->reload(demo);
}

QVariant GalleryPageController::detailWorkValue() const
{
    // A variant holding nullptr reaches QML as null; an empty QVariant would be undefined.
    return m_detailWork ? QVariant::fromValue(*m_detailWork) : QVariant::fromValue(nullptr);
}

GalleryPageController::Status GalleryPageController::latestStatus() const
{
    if (!m_store)
        return Status::None;
    if (m_store->isLoading())
        return Status::Loading;
    // Empty is tested before the error: a failed first page is Empty, with the error given by
    // latestEmptyText(), while Failed means that tiles are shown above the error.
    if (m_store->works().isEmpty())
        return Status::Empty;
    return m_store->lastError() ? Status::Failed : Status::None;
}

QString GalleryPageController::latestEmptyText() const
{
    if (m_store && m_store->lastError())
        return *m_store->lastError();
    return m_searchText.isEmpty() ? QStringLiteral("广场还很安静") : QStringLiteral("没有找到相关作品");
}

QString GalleryPageController::latestFailure() const
{
    // While a retry is loading the old error is hidden. With no works this still returns the
    // error, so latestStatus() decides where it shows.
    if (!m_store || m_store->isLoading())
        return {};
    return m_store->lastError().value_or(QString());
}

GalleryPageController::Status GalleryPageController::forYouStatus() const
{
    if (!m_store)
        return Status::None;
    if (m_store->forYouLoading())
        return Status::Loading;
    // This feed has no Failed status: an error without works appears through forYouEmptyText(),
    // and one with works leaves the status None.
    return m_store->forYouWorks().isEmpty() ? Status::Empty : Status::None;
}

QString GalleryPageController::forYouEmptyText() const
{
    if (m_store && m_store->forYouError())
        return *m_store->forYouError();
    return QStringLiteral("暂时没有可推荐的作品");
}

bool GalleryPageController::guestBanner() const
{
    // Without an app state the visitor counts as a guest too.
    return !signedIn();
}

QString GalleryPageController::bannerIcon() const
{
    if (guestBanner())
        return QStringLiteral("person.crop.circle.badge.plus");
    return m_store && m_store->forYouMode() == QLatin1String("forYou") ? QStringLiteral("sparkles")
                                                                       : QStringLiteral("flame.fill");
}

QString GalleryPageController::bannerText() const
{
    // The guest text wins over the store's mode, as it does for the icon.
    if (guestBanner())
        return QStringLiteral("当前为你展示热门作品");
    if (!m_store)
        return {};
    if (m_store->forYouMode() == QLatin1String("forYou"))
        return m_store->forYouSummary().value_or(QStringLiteral("为你推荐"));
    return m_store->forYouHint().value_or(QStringLiteral("当前热门"));
}

QVariantList GalleryPageController::chips() const
{
    // -1 stands for no category, and also for no store, so "全部" is then marked as selected.
    const int selected = m_store ? m_store->categoryValue() : -1;
    QVariantList out;
    out.append(QVariantMap { { "label", QStringLiteral("全部") }, { "value", -1 }, { "selected", selected < 0 } });
    for (int i = 0; i < 7; ++i)
        out.append(QVariantMap { { "label", categoryLabels[i] }, { "value", i }, { "selected", selected == i } });
    return out;
}

QString GalleryPageController::numberText(const GalleryWork& work)
{
    if (!work.num)
        return {};
    const QString digits = QString::number(*work.num);
    // Padding a negative number would put zeros before its sign, so -5 becomes "#-5", while 42
    // becomes "#0042" and 12345 stays "#12345".
    if (*work.num < 0)
        return QStringLiteral("#") + digits;
    return QStringLiteral("#") + digits.rightJustified(4, u'0');
}

QString GalleryPageController::authorText(const GalleryWork& work)
{
    return work.author.value_or(QStringLiteral("匿名创作者"));
}

QUrl GalleryPageController::tileImageUrl(const GalleryWork& work)
{
    // Tiles prefer the small picture, the reverse of the detail, which takes the first image
    // before the thumb.
    std::optional<QString> location = work.thumb;
    if (!location && !work.images.isEmpty())
        location = work.images.first();
    return MediaLocation::urlOf(location);
}

QString GalleryWorkText::numberTextOf(const QVariant& work)
{
    // A value that is not a work gives an empty text, so a tile can bind before its work is set.
    // The two functions below do the same.
    const auto w = workFrom(work);
    return w ? GalleryPageController::numberText(*w) : QString();
}

QString GalleryWorkText::authorTextOf(const QVariant& work)
{
    const auto w = workFrom(work);
    return w ? GalleryPageController::authorText(*w) : QString();
}

QUrl GalleryWorkText::tileImageUrlOf(const QVariant& work)
{
    const auto w = workFrom(work);
    return w ? GalleryPageController::tileImageUrl(*w) : QUrl();
}

void GalleryPageController::start()
{
    m_started = true;
    restartPageTask();
}

void GalleryPageController::restartPageTask()
{
    // Replacing the source cancels the run before, so a quick switch of feeds leaves one page task
    // current.
    m_pageTask = CancelSource {};
    runPageTask(m_pageTask.token());
}

QCoro::Task<> GalleryPageController::runPageTask(CancelToken cancel)
{
    if (!m_store)
        co_return;
    GalleryStore* store = m_store;
    const bool isDemo = demo();
    if (store->tab() == GalleryStore::Tab::Latest) {
        // Works already loaded are kept when the page or feed is shown again; another query or
        // category goes through reload() instead.
        if (store->works().isEmpty())
            co_await store->loadNextPage(isDemo);
    } else {
        // Unlike the latest feed, this one is asked at every showing, without the true that
        // refreshForYou() passes. It is also the one load here that takes the token.
        co_await store->loadForYou(isDemo, false, cancel);
    }
}

void GalleryPageController::selectTab(int tab)
{
    if (!m_store || tab < 0 || tab > 1)
        return;
    // The load is not started here: it follows from the store's tabChanged, once the page has
    // started.
    m_store->setTab(GalleryStore::Tab(tab));
}

void GalleryPageController::selectAll()
{
    if (!m_store)
        return;
    m_store->setCategory(std::nullopt);
    m_store->reload(demo());
}

void GalleryPageController::selectCategory(int category)
{
    // The value -1 of the "全部" chip is refused here; that chip belongs to selectAll().
    if (!m_store || category < 0 || category > 6)
        return;
    m_store->selectCategory(GalleryStore::Category(category), demo());
}

void GalleryPageController::tileAppeared(const QString& workId)
{
    // The emptiness test must precede last(), which needs a non-empty list. Comparing ids lets
    // tiles other than the last one pass without a request.
    if (!m_store || m_store->tab() != GalleryStore::Tab::Latest || !m_store->nextPageMayAskByItself()
        || m_store->works().isEmpty() || m_store->works().last().id != workId)
        return;
    m_store->loadNextPage(demo());
}

void GalleryPageController::retryNextPage()
{
    // nextPageMayAskByItself() is not asked here, since a user's retry is what a failed page waits
    // for.
    if (m_store)
        m_store->loadNextPage(demo());
}

void GalleryPageController::like(const QVariant& value)
{
    const auto work = workFrom(value);
    if (!work || !m_store)
        return;
    // Guests may like demo works; for any other work they get the toast and the store is not
    // called.
    if (!signedIn() && !work->demo.value_or(false)) {
        ToastCenter::shared().show(signInToLikeText, true);
        return;
    }
    m_store->toggleLike(*work, demo(), signedIn());
}

void GalleryPageController::openDetail(const QVariant& value)
{
    const auto work = workFrom(value);
    if (!work)
        return;
    // The page keeps its own copy, so the detail stays open when the feed reloads and the work is
    // gone from it.
    m_detailWork = work;
    Q_EMIT detailWorkChanged();
}

void GalleryPageController::closeDetail()
{
    // Closing twice is harmless: the second call emits nothing.
    if (!m_detailWork)
        return;
    m_detailWork.reset();
    Q_EMIT detailWorkChanged();
}

void GalleryPageController::refreshForYou()
{
    // The true marks a refresh the user asked for, where the page task passes false. No token is
    // given, so leaving the feed does not cancel it from here.
    if (m_store)
        m_store->loadForYou(demo(), true);
}

void GalleryPageController::refreshLatest()
{
    if (m_store)
        m_store->reload(demo());
}

void GalleryPageController::goSignIn()
{
    // This only switches the section; the banner changes later, through userChanged.
    if (m_appState)
        m_appState->setSection(AppSection::Profile);
}

#include "moc_GalleryPageController.cpp"

#pragma once

#include "Core/State/GalleryStore.h"
#include "Shared/APIModels/Gallery.h"
#include "Shared/Cancellation.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

/// The texts and picture of a work for QML tiles (a singleton).
class GalleryWorkText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString numberTextOf(const QVariant& work);
    Q_INVOKABLE static QString authorTextOf(const QVariant& work);
    Q_INVOKABLE static QUrl tileImageUrlOf(const QVariant& work);
};

/// The logic of the gallery page: the feed switcher, the page's load when it
/// is shown and whenever the feed changes, the for-you banner, the search
/// with its debounce, the category chips, paging, likes and the open work.
/// One controller per visit: it starts from its initial state every time.
class GalleryPageController : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(GalleryStore* store READ store WRITE setStore NOTIFY environmentChanged)
    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY environmentChanged)

    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    /// The work whose detail is open (a GalleryWork), or null.
    Q_PROPERTY(QVariant detailWork READ detailWorkValue NOTIFY detailWorkChanged)
    Q_PROPERTY(QString detailWorkId READ detailWorkId NOTIFY detailWorkChanged)

    Q_PROPERTY(Status latestStatus READ latestStatus NOTIFY statusChanged)
    Q_PROPERTY(QString latestEmptyText READ latestEmptyText NOTIFY statusChanged)
    /// Why the latest feed's last page failed, while it waits for "重试"; "" otherwise.
    Q_PROPERTY(QString latestFailure READ latestFailure NOTIFY statusChanged)
    Q_PROPERTY(Status forYouStatus READ forYouStatus NOTIFY statusChanged)
    Q_PROPERTY(QString forYouEmptyText READ forYouEmptyText NOTIFY statusChanged)

    /// The guest form of the banner (nobody signed in).
    Q_PROPERTY(bool guestBanner READ guestBanner NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY bannerChanged)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY bannerChanged)
    Q_PROPERTY(bool canRefreshForYou READ canRefreshForYou NOTIFY bannerChanged)

    /// [{label, value, selected}]: "全部" (value -1), then the seven categories.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY chipsChanged)

public:
    /// What shows under a feed's tiles: nothing, the spinner, the empty
    /// block (alone), or why the next page failed with "重试".
    enum class Status { None, Loading, Empty, Failed };
    Q_ENUM(Status)

    static constexpr int searchDebounceMs = 400;
    static const QString signInToLikeText;

    explicit GalleryPageController(QObject* parent = nullptr);
    ~GalleryPageController() override;

    [[nodiscard]] GalleryStore* store() const { return m_store; }
    void setStore(GalleryStore* store);
    [[nodiscard]] AppState* appState() const { return m_appState; }
    void setAppState(AppState* appState);

    [[nodiscard]] QString searchText() const { return m_searchText; }
    /// A change starts the debounced search.
    void setSearchText(const QString& text);
    [[nodiscard]] const std::optional<GalleryWork>& detailWork() const { return m_detailWork; }
    [[nodiscard]] QVariant detailWorkValue() const;
    [[nodiscard]] QString detailWorkId() const { return m_detailWork ? m_detailWork->id : QString(); }

    [[nodiscard]] Status latestStatus() const;
    [[nodiscard]] QString latestEmptyText() const;
    [[nodiscard]] QString latestFailure() const;
    [[nodiscard]] Status forYouStatus() const;
    [[nodiscard]] QString forYouEmptyText() const;
    [[nodiscard]] bool guestBanner() const;
    [[nodiscard]] QString bannerIcon() const;
    [[nodiscard]] QString bannerText() const;
    [[nodiscard]] bool canRefreshForYou() const { return m_store && !m_store->forYouLoading(); }
    [[nodiscard]] QVariantList chips() const;

    // Texts and locations of one work, for tiles and the detail.
    /// "#" and the number padded to four digits; "" without a number.
    [[nodiscard]] static QString numberText(const GalleryWork& work);
    /// The author, or "匿名创作者".
    [[nodiscard]] static QString authorText(const GalleryWork& work);
    /// The tile's picture: the thumbnail, else the first image.
    [[nodiscard]] static QUrl tileImageUrl(const GalleryWork& work);

    /// Runs the page's load for the current feed; called when the page shows.
    Q_INVOKABLE void start();
    /// The feed switcher: no change, and no load, for the selected feed.
    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void clearSearch() { setSearchText({}); }
    /// "全部": clears the category and reloads, even with none selected.
    Q_INVOKABLE void selectAll();
    /// A category chip; the selected one clears the filter.
    Q_INVOKABLE void selectCategory(int category);
    /// A tile of the latest feed came into view: the last one asks for the
    /// next page, while that feed is the one shown and no failed page waits
    /// for "重试".
    Q_INVOKABLE void tileAppeared(const QString& workId);
    /// "重试" under the latest feed: asks for the page that failed.
    Q_INVOKABLE void retryNextPage();
    /// The heart of a tile.
    Q_INVOKABLE void like(const QVariant& work);
    Q_INVOKABLE void openDetail(const QVariant& work);
    Q_INVOKABLE void closeDetail();
    /// "换一批" and the for-you feed's refresh.
    Q_INVOKABLE void refreshForYou();
    /// The latest feed's refresh.
    Q_INVOKABLE void refreshLatest();
    /// "去登录".
    Q_INVOKABLE void goSignIn();

    /// The page's load for the feed now shown; cancelled by a feed change or
    /// by the page going away.
    QCoro::Task<> runPageTask(CancelToken cancel);
    QCoro::Task<> runDebouncedSearch(QString text, CancelToken cancel);

Q_SIGNALS:
    void environmentChanged();
    void searchTextChanged();
    void detailWorkChanged();
    void statusChanged();
    void bannerChanged();
    void chipsChanged();

private:
    [[nodiscard]] bool demo() const;
    [[nodiscard]] bool signedIn() const;
    void restartPageTask();

    QPointer<GalleryStore> m_store;
    QPointer<AppState> m_appState;
    QString m_searchText;
    std::optional<GalleryWork> m_detailWork;
    CancelSource m_pageTask;
    CancelSource m_searchDebounce;
    bool m_started = false;
};

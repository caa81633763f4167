#pragma once

#include "Shared/APIModels/Gallery.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"
#include "Shared/Pager.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

class AppState;

/// One feed of the gallery as a list model. Rows are appended a page at a
/// time and a like changes one row, found by the work's id; a whole reset is
/// never used, so views keep their place.
class GalleryWorksModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Feeds belong to the gallery store")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        WorkRole = Qt::UserRole + 1, ///< the GalleryWork
        IdRole,
        AspectRatioRole,
    };

    explicit GalleryWorksModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<GalleryWork>& works() const { return m_works; }
    [[nodiscard]] const GalleryWork& at(int row) const { return m_works.at(row); }
    /// Row of the first work with `id`, or -1.
    [[nodiscard]] int rowOf(const QString& id) const { return m_rows.value(id, -1); }
    [[nodiscard]] bool contains(const QString& id) const { return m_rows.contains(id); }
    Q_INVOKABLE QVariant get(int row) const;

    void append(const QList<GalleryWork>& works);
    /// Appends the works whose id is not listed yet (nor repeated in `works`).
    void appendNew(const QList<GalleryWork>& works);
    void clear();
    /// Replaces every row: the old rows are removed and the new ones inserted.
    void replace(const QList<GalleryWork>& works);
    /// Changes the row at `row` and reports that one row.
    void setWork(int row, const GalleryWork& work);

Q_SIGNALS:
    void countChanged();

private:
    QList<GalleryWork> m_works;
    QHash<QString, int> m_rows;
};

/// The public gallery: the for-you feed (one list, replaced as a whole on a
/// new batch) and the latest feed (pages filtered by category and search),
/// with optimistic likes. In demo mode it works on six built-in works and
/// sends nothing. Lives as long as the process, on the main thread.
class GalleryStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gallery store is created by the application")

    Q_PROPERTY(Tab tab READ tab WRITE setTab NOTIFY tabChanged)
    /// The latest feed.
    Q_PROPERTY(GalleryWorksModel* works READ worksModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY hasMoreChanged)
    /// Text of the latest feed's last failure, or null. A page that failed
    /// waits for the person: the feed's end coming into view asks no more.
    Q_PROPERTY(QVariant lastError READ lastErrorValue NOTIFY lastErrorChanged)
    /// A `Category` value, or -1 for all works.
    Q_PROPERTY(int category READ categoryValue NOTIFY categoryChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(GalleryWorksModel* forYouWorks READ forYouModel CONSTANT)
    Q_PROPERTY(bool forYouLoading READ forYouLoading NOTIFY forYouLoadingChanged)
    Q_PROPERTY(bool forYouLoaded READ forYouLoaded NOTIFY forYouLoadedChanged)
    /// Text of the for-you feed's last failure, or null: each feed keeps its
    /// own, so that a reload of one never shows the other's failure as empty.
    Q_PROPERTY(QVariant forYouError READ forYouErrorValue NOTIFY forYouErrorChanged)
    Q_PROPERTY(QString forYouMode READ forYouMode NOTIFY forYouModeChanged)
    Q_PROPERTY(QVariant forYouSummary READ forYouSummaryValue NOTIFY forYouModeChanged)
    Q_PROPERTY(QVariant forYouHint READ forYouHintValue NOTIFY forYouModeChanged)
    Q_PROPERTY(QStringList likingIDs READ likingIDList NOTIFY likingIDsChanged)

public:
    enum class Tab { ForYou, Latest };
    Q_ENUM(Tab)
    enum class Category { Portrait, Animal, Landscape, Architecture, Product, Anime, Design };
    Q_ENUM(Category)

    static const QString loadFailedText;
    static const QString likeFailedText;
    static const QString demoHint;
    static constexpr int pageSize = 12;

    explicit GalleryStore(AppState* appState, QObject* parent = nullptr);

    /// The query value of a category ("portrait", ...).
    [[nodiscard]] static QString categoryRaw(Category category);
    /// The six demo works, in order.
    [[nodiscard]] static QList<GalleryWork> demoWorks();

    [[nodiscard]] Tab tab() const { return m_tab; }
    void setTab(Tab tab);
    [[nodiscard]] GalleryWorksModel* worksModel() { return &m_works; }
    [[nodiscard]] const QList<GalleryWork>& works() const { return m_works.works(); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] const std::optional<QString>& lastError() const { return m_nextPage.failure(); }
    /// Whether the feed's last tile coming into view may ask for the next page.
    [[nodiscard]] bool nextPageMayAskByItself() const { return m_nextPage.mayAskByItself(); }
    [[nodiscard]] QVariant lastErrorValue() const;
    [[nodiscard]] std::optional<Category> category() const { return m_category; }
    [[nodiscard]] int categoryValue() const { return m_category ? int(*m_category) : -1; }
    void setCategory(std::optional<Category> category);
    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString& query);
    [[nodiscard]] GalleryWorksModel* forYouModel() { return &m_forYou; }
    [[nodiscard]] const QList<GalleryWork>& forYouWorks() const { return m_forYou.works(); }
    [[nodiscard]] bool forYouLoading() const { return m_forYouLoading; }
    [[nodiscard]] bool forYouLoaded() const { return m_forYouLoaded; }
    [[nodiscard]] const std::optional<QString>& forYouError() const { return m_forYouError; }
    [[nodiscard]] QVariant forYouErrorValue() const;
    [[nodiscard]] QString forYouMode() const { return m_forYouMode; }
    [[nodiscard]] const std::optional<QString>& forYouSummary() const { return m_forYouSummary; }
    [[nodiscard]] const std::optional<QString>& forYouHint() const { return m_forYouHint; }
    [[nodiscard]] QVariant forYouSummaryValue() const;
    [[nodiscard]] QVariant forYouHintValue() const;
    [[nodiscard]] const QSet<QString>& likingIDs() const { return m_likingIDs; }
    [[nodiscard]] QStringList likingIDList() const;
    Q_INVOKABLE bool isLiking(const QString& id) const { return m_likingIDs.contains(id); }
    /// The seed the next for-you load sends (0 until the first refresh).
    [[nodiscard]] int forYouSeed() const { return m_forYouSeed; }
    /// The query items of the next latest page, in the order they are sent.
    [[nodiscard]] QList<QPair<QString, QString>> nextPageQuery() const;

    /// Loads the next page of the latest feed; nothing while one loads or
    /// when the service said no page is left. Never throws.
    QCoro::Task<> loadNextPage(bool demo);
    /// Empties the latest feed and loads its first page; what was still
    /// loading is dropped. Reports `reloadFinished` unless a newer reload
    /// overtook it. Never throws.
    QCoro::Task<> reload(bool demo);
    /// Picks `category`, or clears it when it is the one picked; then reloads.
    QCoro::Task<> selectCategory(std::optional<Category> category, bool demo);
    /// Fills the for-you feed once, or draws a new batch with `refresh`;
    /// nothing while a load runs. `cancel` is the caller's: a load it stops
    /// changes nothing and leaves the feed unloaded. A failure is kept in
    /// `forYouError` until the next load of the feed succeeds. A load that
    /// runs to its end reports `forYouFinished`. Never throws.
    QCoro::Task<> loadForYou(bool demo, bool refresh, CancelToken cancel = {});
    /// Flips the like of `work` at once and confirms it with the service; a
    /// failure puts it back and says so in a toast. Never throws.
    QCoro::Task<> toggleLike(GalleryWork work, bool demo, bool loggedIn);

    /// The session ended: both feeds, the likes (also those in flight), the
    /// search, the category and the for-you seed go, and no reply of the old
    /// session lands afterwards. The next account starts from nothing.
    void resetForSessionEnd();

    // Fire-and-forget forms for views.
    Q_INVOKABLE void startLoadNextPage(bool demo);
    Q_INVOKABLE void startReload(bool demo);

Q_SIGNALS:
    void tabChanged();
    void isLoadingChanged();
    void hasMoreChanged();
    void lastErrorChanged();
    void categoryChanged();
    void queryChanged();
    void forYouLoadingChanged();
    void forYouLoadedChanged();
    void forYouErrorChanged();
    void forYouModeChanged();
    void likingIDsChanged();
    /// The outcome of `reload` (its first page, or the demo works).
    void reloadFinished(bool ok, QString errorMessage);
    /// The outcome of a for-you load that ran to its end (not one its caller
    /// stopped or the session ended), told before `forYouLoading` drops.
    void forYouFinished(bool ok, QString errorMessage);

private:
    void seedDemoIfNeeded();
    void applyLikeLocal(const QString& workID, bool liked, std::optional<qint64> count);
    /// Puts a failed like back: each list that held the work gets its own earlier count.
    void restoreLike(
        const QString& workID, bool liked, std::optional<qint64> latestCount, std::optional<qint64> forYouCount);
    void setIsLoading(bool on);
    void setHasMore(bool on);
    void setLastError(const std::optional<QString>& error);
    void setForYouLoading(bool on);
    void setForYouLoaded(bool on);
    void setForYouError(const std::optional<QString>& error);
    void setLiking(const QString& id, bool on);

    AppState* m_appState;
    Tab m_tab = Tab::ForYou;
    GalleryWorksModel m_works;
    bool m_isLoading = false;
    bool m_hasMore = true;
    /// The latest feed's failure (`lastError`).
    Pager::NextPage m_nextPage;
    qint64 m_page = 0;
    std::optional<Category> m_category;
    QString m_query;
    GalleryWorksModel m_forYou;
    bool m_forYouLoading = false;
    bool m_forYouLoaded = false;
    std::optional<QString> m_forYouError;
    QString m_forYouMode = QStringLiteral("hot");
    std::optional<QString> m_forYouSummary;
    std::optional<QString> m_forYouHint;
    int m_forYouSeed = 0;
    /// Stops the running latest page; replaced by every reload.
    CancelSource m_feedCancel;
    /// Taken by every reload, bumped at session end: a page of an older feed is dropped.
    LatestReply m_feed;
    /// Bumped at session end: for-you loads and likes of an older session apply nothing.
    LatestReply m_sessions;
    QSet<QString> m_likingIDs;
};

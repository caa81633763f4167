#pragma once

#include "Features/Enterprise/EnterpriseAssetsModel.h"
#include "Shared/APIModels/Enterprise.h"
#include "Shared/CallOutcome.h"
#include "Shared/LatestReply.h"
#include "Shared/Pager.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <optional>

/// The organisation's shared asset space: the assets loaded so far (pages of
/// 24, optionally of one kind), sharing one of the user's works into it, the
/// use call that turns an asset into a recipe, and removal. It has no demo
/// path: it always asks the service.
///
/// Late replies never win: `loadInitial`, `setKindFilter` and `stopAll`
/// advance a generation, and a list reply of an older generation writes
/// nothing (it lowers its busy flag only while the flag is still its own).
/// `stopAll` also starts a new session: share, use and remove replies from
/// before it change nothing and show nothing.
/// A property signals only when its value changes.
class EnterpriseStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The asset library is created by the application")

    Q_PROPERTY(EnterpriseAssetsModel* items READ itemsModel CONSTANT)
    Q_PROPERTY(qint64 total READ total NOTIFY totalChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY loadingMoreChanged)
    /// Why the last further page failed, or null. It waits for `retryMore`:
    /// tiles coming into view ask no more until then.
    Q_PROPERTY(QVariant moreError READ moreErrorValue NOTIFY moreErrorChanged)
    /// Text of the last failed first-page load, or null.
    Q_PROPERTY(QVariant listError READ listErrorValue NOTIFY listErrorChanged)
    Q_PROPERTY(bool noOrg READ noOrg NOTIFY noOrgChanged)
    /// The kind sent with every list request, or null for all kinds.
    Q_PROPERTY(QVariant kindFilter READ kindFilterValue NOTIFY kindFilterChanged)
    Q_PROPERTY(bool sharing READ sharing NOTIFY sharingChanged)
    Q_PROPERTY(QVariant removingID READ removingIDValue NOTIFY removingIDChanged)
    Q_PROPERTY(QVariant usingID READ usingIDValue NOTIFY usingIDChanged)

public:
    static constexpr qint64 pageSize = 24;
    static const QString loadFailedText;
    static const QString sharedText;
    static const QString shareFailedToastText;
    static const QString shareFailedText;
    static const QString removedText;
    static const QString removeFailedText;
    static const QString busyText;

    explicit EnterpriseStore(QObject* parent = nullptr);
    ~EnterpriseStore() override;

    [[nodiscard]] EnterpriseAssetsModel* itemsModel() { return &m_items; }
    [[nodiscard]] const QList<OrgAsset>& items() const { return m_items.assets(); }
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] const std::optional<QString>& myRole() const { return m_myRole; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool loadingMore() const { return m_loadingMore; }
    [[nodiscard]] const std::optional<QString>& listError() const { return m_listError; }
    [[nodiscard]] const std::optional<QString>& moreError() const { return m_more.failure(); }
    [[nodiscard]] bool noOrg() const { return m_noOrg; }
    [[nodiscard]] const std::optional<QString>& kindFilter() const { return m_kindFilter; }
    [[nodiscard]] qint64 page() const { return m_page; }
    [[nodiscard]] bool sharing() const { return m_sharing; }
    [[nodiscard]] const std::optional<QString>& removingID() const { return m_removingID; }
    [[nodiscard]] const std::optional<QString>& usingID() const { return m_usingID; }
    /// Current until `stopAll`: work begun before it belongs to an ended session.
    [[nodiscard]] LatestReply::Ticket sessionTicket() const { return m_sessions.watch(); }

    [[nodiscard]] QVariant listErrorValue() const;
    [[nodiscard]] QVariant moreErrorValue() const;
    [[nodiscard]] QVariant kindFilterValue() const;
    [[nodiscard]] QVariant removingIDValue() const;
    [[nodiscard]] QVariant usingIDValue() const;

    /// (Re)loads the first page under the current filter. The list stays as
    /// it is until the reply replaces it, and after a failure. Never throws.
    QCoro::Task<> loadInitial();
    /// The same filter again does nothing; a new one empties the list and loads.
    QCoro::Task<> setKindFilter(std::optional<QString> kind);
    /// Fetches the next page when `id` is the last asset listed and more
    /// exist, unless a failed one waits for `retryMore`.
    QCoro::Task<> loadMoreIfNeeded(QString id);
    /// Asks again for the further page that failed. Never throws.
    QCoro::Task<> retryMore();
    /// Shares a work; on success toasts and reloads the first page before it
    /// returns. A failure is toasted and is the outcome's error. A share
    /// while one runs is ignored, and one that ends after `stopAll` reports
    /// nothing: both end well.
    QCoro::Task<CallOutcome<void>> share(std::optional<QString> generationId, std::optional<QString> videoTaskId);
    /// The recipe of an asset, or the call's error; "操作进行中" while
    /// another use runs. Shows nothing.
    QCoro::Task<CallOutcome<OrgAssetUseResponse>> useAsset(QString id);
    /// Removes an asset from the space; the outcome is a toast. A removal
    /// while one runs is ignored. Never throws.
    QCoro::Task<> remove(QString id);

    /// Fire-and-forget forms for views.
    Q_INVOKABLE void startLoadInitial();
    Q_INVOKABLE void startSetKindFilter(const QVariant& kind);
    Q_INVOKABLE void startLoadMoreIfNeeded(const QString& id);
    Q_INVOKABLE void startRetryMore();
    Q_INVOKABLE void startRemove(const QString& id);

    /// Returns to the signed-out state (all but the two load flags, which the
    /// requests still on their way lower) and drops every reply still on its
    /// way. Sends nothing.
    Q_INVOKABLE void stopAll();

Q_SIGNALS:
    void totalChanged();
    void loadingChanged();
    void loadingMoreChanged();
    void moreErrorChanged();
    void listErrorChanged();
    void noOrgChanged();
    void kindFilterChanged();
    void sharingChanged();
    void removingIDChanged();
    void usingIDChanged();
    void stopped();

private:
    QCoro::Task<OrgAssetListResponse> fetch(qint64 page);
    /// Whether a further page may be asked for now (not which tile asked).
    [[nodiscard]] bool mayLoadMore() const;
    QCoro::Task<> loadMore();
    void clearMoreError();

    void setTotal(qint64 total);
    void setLoading(bool on);
    void setLoadingMore(bool on);
    void setListError(const std::optional<QString>& text);
    void setNoOrg(bool on);
    void setKindFilterValue(const std::optional<QString>& kind);
    void setSharing(bool on);
    void setRemovingID(const std::optional<QString>& id);
    void setUsingID(const std::optional<QString>& id);

    EnterpriseAssetsModel m_items;
    qint64 m_total = 0;
    std::optional<QString> m_myRole;
    bool m_loading = false;
    bool m_loadingMore = false;
    std::optional<QString> m_listError;
    Pager::NextPage m_more;
    bool m_noOrg = false;
    std::optional<QString> m_kindFilter;
    qint64 m_page = 1;
    bool m_sharing = false;
    std::optional<QString> m_removingID;
    std::optional<QString> m_usingID;

    /// Taken by `loadInitial`, bumped by `setKindFilter` and `stopAll`: pages
    /// of an older load, filter or session are dropped.
    LatestReply m_pages;
    /// Bumped by `stopAll`: what a call of the old session brings is no news.
    LatestReply m_sessions;
    /// Each first-page load takes one; only the newest lowers `loading`.
    LatestReply m_firstPageLoads;
};

#pragma once

#include "Core/State/SectionRefresh.h"
#include "Shared/APIModels/Boards.h"
#include "Shared/Cancellation.h"
#include "Shared/LatestReply.h"

#include <QAbstractListModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

class AppState;

/// The messages loaded so far, page after page, each drawn read when the
/// service says so or when it was marked read on this page.
class NotificationListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TypeBadgeRole,
        TitleRole,
        ContentRole,
        TimeTextRole,
        IsReadRole,
    };

    explicit NotificationListModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] const QList<NRNotificationItem>& items() const { return m_items; }
    [[nodiscard]] bool isRead(int row) const;
    void append(const QList<NRNotificationItem>& items);
    void clear();
    /// Marks one row read on this page; false when it already showed as read.
    bool markLocallyRead(int row);
    /// Marks every loaded message read on this page.
    void markAllLocallyRead();

Q_SIGNALS:
    void countChanged();

private:
    QList<NRNotificationItem> m_items;
    /// Ids marked read on this page; they stay read across reloads of the list.
    QSet<QString> m_localReadIds;
};

/// The notification centre without its pixels: pages appended with
/// "加载更多", the unread figure, and marking one or all messages read at once
/// on the screen while the service is told in the background. The window's
/// refresh command loads the first page again.
class NotificationsController : public QObject, public SectionReloader
{
    Q_OBJECT
    Q_INTERFACES(SectionReloader)
    QML_ELEMENT

    Q_PROPERTY(AppState* appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(int pageSize READ pageSize WRITE setPageSize NOTIFY pageSizeChanged)
    Q_PROPERTY(NotificationListModel* items READ items CONSTANT)
    Q_PROPERTY(qint64 unreadCount READ unreadCount NOTIFY stateChanged)
    Q_PROPERTY(qint64 page READ page NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    /// Why a further page failed, told under the messages shown with "重试"
    /// in place of "加载更多"; "" otherwise.
    Q_PROPERTY(QString moreError READ moreError NOTIFY stateChanged)
    /// "全部已读" or "<n> 条未读".
    Q_PROPERTY(QString statusText READ statusText NOTIFY stateChanged)
    Q_PROPERTY(bool showsMarkAll READ showsMarkAll NOTIFY stateChanged)
    /// What the body shows.
    Q_PROPERTY(Content content READ content NOTIFY stateChanged)

public:
    enum class Content { Loading, Error, Empty, List };
    Q_ENUM(Content)

    static const QString loadFailedText;
    static const QString markAllFailedText;

    explicit NotificationsController(QObject* parent = nullptr);
    ~NotificationsController() override;

    [[nodiscard]] AppState* appState() const;
    void setAppState(AppState* appState);
    [[nodiscard]] int pageSize() const { return m_pageSize; }
    void setPageSize(int size);
    [[nodiscard]] NotificationListModel* items() const { return m_items; }
    [[nodiscard]] qint64 unreadCount() const { return m_unreadCount; }
    [[nodiscard]] qint64 page() const { return m_page; }
    [[nodiscard]] bool hasMore() const { return m_hasMore; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] QString error() const { return m_error; }
    [[nodiscard]] QString moreError() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] bool showsMarkAll() const { return m_unreadCount >= 1; }
    [[nodiscard]] Content content() const;

    /// The three built-in messages of demo mode.
    [[nodiscard]] static QList<NRNotificationItem> demoItems();

    /// Each time the page comes on screen: the list starts over from page 1.
    Q_INVOKABLE void appear();
    Q_INVOKABLE void loadNextPage();
    Q_INVOKABLE void markRead(int row);
    Q_INVOKABLE void markAllRead();

    QCoro::Task<> runLoadNextPage();
    QCoro::Task<> runMarkAllRead();

    /// The refresh command: page 1 again, in place of the list only once it
    /// has come; a failure leaves the messages on screen as they are.
    QCoro::Task<RefreshOutcome> reloadSection() override;

Q_SIGNALS:
    void appStateChanged();
    void pageSizeChanged();
    void stateChanged();

private:
    [[nodiscard]] bool demo() const;
    void seedDemo();
    void setLoading(bool on);
    QCoro::Task<> sendRead(QJsonObject body, bool toastOnFailure);

    QPointer<AppState> m_appState;
    NotificationListModel* m_items;
    int m_pageSize = 20;
    qint64 m_unreadCount = 0;
    qint64 m_page = 0;
    bool m_hasMore = true;
    bool m_isLoading = false;
    QString m_error;
    // Declared before the tickets, so destroyed after them: the page's end
    // outdates its loads before it cancels them, and a cancelled load
    // touches nothing.
    CancelSource m_life;
    /// Bumped each time the list starts over; a page asked for before belongs
    /// to the old list and is dropped.
    LatestReply m_pages;
    /// One page loads at a time (the flag lets no second one start); the
    /// refresh command's load takes over from one still on its way.
    LatestReply m_loads;
};

/*
 * Carries list rows and their paging data from the service's replies to QML. jsonFields() names
 * the reply keys for the decoder in Shared/Json.h, except in ApiKeyItem, which reads itself
 * through fromJson() to tolerate varying shapes. The list responses hold their rows in a QList and
 * hand them out as a QVariantList, while optional members go out as a QVariant. Display texts are
 * worked out from the stored codes on each read and are not part of the decoded data.
 */
#pragma once

// Lists of the account pages: boards, recharge orders, API keys and
// notifications.

#include "Shared/APIModels/ModelSupport.h"
#include "Shared/Json.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// One board as a list row: its identity and times, without its contents. The times are kept as the
// text received, so nothing here checks or reformats them.
struct BoardSummary {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QVariant updatedAt READ updatedAtValue)
public:
    QString id;
    QString name;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;

    static auto jsonFields()
    {
        using B = BoardSummary;
        // Boards without either time are accepted; `id` and `name` have to be there.
        return std::tuple { Json::required("id", &B::id), Json::required("name", &B::name),
            Json::optional("createdAt", &B::createdAt), Json::optional("updatedAt", &B::updatedAt) };
    }

    // BoardsResponse's own comparison rests on this, since two QLists are equal only when their
    // elements are, in the same order.
    bool operator==(const BoardSummary&) const = default;

    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
    [[nodiscard]] QVariant updatedAtValue() const { return ModelSupport::optionalValue(updatedAt); }
};

// The board list reply. The wrapper mirrors the reply, which carries its rows under a key and not
// as a bare array.
struct BoardsResponse {
    Q_GADGET
    Q_PROPERTY(QVariantList boards READ boardsValue)
public:
    QList<BoardSummary> boards;

    static auto jsonFields() { return std::tuple { Json::required("boards", &BoardsResponse::boards) }; }

    bool operator==(const BoardsResponse&) const = default;

    // Returned by value, so a change QML makes to the list does not reach `boards`.
    [[nodiscard]] QVariantList boardsValue() const { return ModelSupport::listValue(boards); }
};

/// One recharge order; money in fen.
struct NROrder {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString channel MEMBER channel)
    Q_PROPERTY(qint64 amountFen MEMBER amountFen)
    Q_PROPERTY(qint64 credits MEMBER credits)
    Q_PROPERTY(QVariant bonusCredits READ bonusCreditsValue)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant paidAt READ paidAtValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QString statusText READ statusText)
public:
    QString id;
    QString channel;
    // Whole fen in an integer, so no rounding creeps in: 1250 stands for 12.50 yuan and has to be
    // divided by 100 for display.
    qint64 amountFen = 0;
    qint64 credits = 0;
    // Kept apart from `credits`; nothing here adds the two. Absent and 0 are different values.
    std::optional<qint64> bonusCredits;
    // The raw code, not the words for it. Logic should test this, as statusText() is meant for
    // display and falls back to the code itself.
    QString status;
    std::optional<QString> paidAt;
    std::optional<QString> createdAt;

    /// The order state in words; unknown codes show as sent.
    [[nodiscard]] QString statusText() const;

    static auto jsonFields()
    {
        using O = NROrder;
        // statusText is a QML property but not a reply key, so it has no entry here. A new order
        // member needs an entry here to be decoded and a Q_PROPERTY to be seen by QML.
        return std::tuple { Json::required("id", &O::id), Json::required("channel", &O::channel),
            Json::required("amountFen", &O::amountFen), Json::required("credits", &O::credits),
            Json::optional("bonusCredits", &O::bonusCredits), Json::required("status", &O::status),
            Json::optional("paidAt", &O::paidAt), Json::optional("createdAt", &O::createdAt) };
    }

    bool operator==(const NROrder&) const = default;

    [[nodiscard]] QVariant bonusCreditsValue() const { return ModelSupport::optionalValue(bonusCredits); }
    [[nodiscard]] QVariant paidAtValue() const { return ModelSupport::optionalValue(paidAt); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
};

// The recharge order list reply, with the rows in the order received; nothing here sorts them.
struct OrdersResponse {
    Q_GADGET
    Q_PROPERTY(QVariantList orders READ ordersValue)
public:
    QList<NROrder> orders;

    static auto jsonFields() { return std::tuple { Json::required("orders", &OrdersResponse::orders) }; }

    bool operator==(const OrdersResponse&) const = default;

    [[nodiscard]] QVariantList ordersValue() const { return ModelSupport::listValue(orders); }
};

/// One API key as listed (only its prefix; the full key is shown once, at
/// creation). `scopes`, `lastUsedAt` and `createdAt` are read leniently: the
/// service has sent them in more than one shape, and a key list must not fail
/// over them.
struct ApiKeyItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString prefix MEMBER prefix)
    Q_PROPERTY(QVariant scopes READ scopesValue)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QVariant lastUsedAt READ lastUsedAtValue)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
public:
    QString id;
    QString name;
    QString prefix;
    // Three states matter: nullopt when the scopes were missing or unreadable, an empty list when
    // they were sent but named none, and otherwise the names. Treating the first two alike would
    // hide that the scopes are unknown.
    std::optional<QStringList> scopes;
    QString status;
    // nullopt covers a missing value as well as one that was not text, so it does not prove that
    // the key was never used.
    std::optional<QString> lastUsedAt;
    std::optional<QString> createdAt;

    // Takes the place of jsonFields(), so a new member has to be read in this function by hand.
    // `id`, `name`, `prefix` and `status` stay strict, and a value that is no object is refused.
    static ApiKeyItem fromJson(const QJsonValue& value);

    bool operator==(const ApiKeyItem&) const = default;

    [[nodiscard]] QVariant scopesValue() const { return ModelSupport::optionalValue(scopes); }
    [[nodiscard]] QVariant lastUsedAtValue() const { return ModelSupport::optionalValue(lastUsedAt); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
};

// The API key list reply. Its rows are decoded by ApiKeyItem::fromJson(), while the `keys` member
// itself is described by a field table.
struct ApiKeysResponse {
    Q_GADGET
    Q_PROPERTY(QVariantList keys READ keysValue)
public:
    QList<ApiKeyItem> keys;

    static auto jsonFields() { return std::tuple { Json::required("keys", &ApiKeysResponse::keys) }; }

    bool operator==(const ApiKeysResponse&) const = default;

    [[nodiscard]] QVariantList keysValue() const { return ModelSupport::listValue(keys); }
};

/// The reply to creating a key: the complete key, returned only here.
struct CreateApiKeyResponse {
    Q_GADGET
    Q_PROPERTY(QString key MEMBER key)
public:
    // The only member: no id or prefix comes with it, so the new key's list entry has to be read
    // through ApiKeysResponse.
    QString key;

    static auto jsonFields() { return std::tuple { Json::required("key", &CreateApiKeyResponse::key) }; }

    bool operator==(const CreateApiKeyResponse&) const = default;
};

/// One notification. (Named with "Item" because `NRNotification` already
/// names the app-wide notification names.)
struct NRNotificationItem {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString scope MEMBER scope)
    Q_PROPERTY(QString type MEMBER type)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString content MEMBER content)
    Q_PROPERTY(QVariant link READ linkValue)
    Q_PROPERTY(bool read MEMBER read)
    Q_PROPERTY(QVariant createdAt READ createdAtValue)
    Q_PROPERTY(QString typeBadge READ typeBadge)
public:
    QString id;
    /// "personal" or "announcement".
    QString scope;
    // An open set of codes: typeBadge() gives an unknown one a general badge, so a new type needs
    // no change here to be shown.
    QString type;
    QString title;
    QString content;
    std::optional<QString> link;
    // Required in the reply, so this default only matters for a record built in code.
    bool read = false;
    std::optional<QString> createdAt;

    /// A two-character badge from the type, or from the scope for unknown types.
    [[nodiscard]] QString typeBadge() const;

    static auto jsonFields()
    {
        using N = NRNotificationItem;
        // Only the link and the time may be missing. `typeBadge` is derived from `type` and
        // `scope` and so is not listed.
        return std::tuple { Json::required("id", &N::id), Json::required("scope", &N::scope),
            Json::required("type", &N::type), Json::required("title", &N::title),
            Json::required("content", &N::content), Json::optional("link", &N::link), Json::required("read", &N::read),
            Json::optional("createdAt", &N::createdAt) };
    }

    bool operator==(const NRNotificationItem&) const = default;

    [[nodiscard]] QVariant linkValue() const { return ModelSupport::optionalValue(link); }
    [[nodiscard]] QVariant createdAtValue() const { return ModelSupport::optionalValue(createdAt); }
};

/// One page of notifications; `page` counts from 1.
struct NotificationsResponse {
    Q_GADGET
    Q_PROPERTY(qint64 unreadCount MEMBER unreadCount)
    Q_PROPERTY(qint64 total MEMBER total)
    Q_PROPERTY(qint64 page MEMBER page)
    Q_PROPERTY(qint64 pageSize MEMBER pageSize)
    Q_PROPERTY(QVariantList items READ itemsValue)
public:
    // Sent by the service and not counted from `items`, which hold one page only. Marking a row as
    // read in `items` leaves this number unchanged.
    qint64 unreadCount = 0;
    qint64 total = 0;
    // As pages count from 1, the 0 here marks a record that has not been filled from a reply.
    qint64 page = 0;
    qint64 pageSize = 0;
    QList<NRNotificationItem> items;

    static auto jsonFields()
    {
        using R = NotificationsResponse;
        return std::tuple { Json::required("unreadCount", &R::unreadCount), Json::required("total", &R::total),
            Json::required("page", &R::page), Json::required("pageSize", &R::pageSize),
            Json::required("items", &R::items) };
    }

    bool operator==(const NotificationsResponse&) const = default;

    // Builds the QML list from `items` on each call, so a binding that reads it repeatedly is
    // better served by keeping the result.
    [[nodiscard]] QVariantList itemsValue() const { return ModelSupport::listValue(items); }
};

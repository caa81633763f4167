/*
 * Checks how boards, orders, API keys and notifications decode, and the display text derived from
 * order statuses and notification types. Small builders give one valid JSON object each, and the
 * tests alter copies of them through edited(), so a case differs from a good reply just where it
 * says. Decoding goes through decodeData when the value matters and through a Decoder when success
 * or failure is enough. The last two tests skip JSON and build the records directly.
 */
#include "TestMain.h"

#include "../fixtures/models/DecodeSupport.h"
#include "Shared/APIModels.h"

// Lets the optional types travel through QVariant as test columns in lenientKeyFields. The macro
// specialises a Qt template, so it has to stay outside the unnamed namespace.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<QStringList>)

using namespace DecodeSupport;

namespace {
// A complete order, including an unknown key that decoding must ignore. Tests that need a faulty
// one edit a fresh copy.
QJsonObject order()
{
    return object(R"({"id":"o1","channel":"alipay","amountFen":2900,"credits":300,"bonusCredits":30,"status":"paid",
        "paidAt":"2026-01-01T00:00:00Z","createdAt":"2026-01-01T00:00:00Z","extra":true})");
}

QJsonObject key()
{
    return object(R"({"id":"k1","name":"脚本","prefix":"sk-ab","scopes":["generate"],"status":"active",
        "lastUsedAt":"2026-01-02T00:00:00Z","createdAt":"2026-01-01T00:00:00Z"})");
}

QJsonObject notification()
{
    return object(R"({"id":"n1","scope":"personal","type":"credits","title":"到账","content":"+10","link":"/l",
        "read":false,"createdAt":"2026-01-01T00:00:00Z"})");
}

// The counts are fixed and need not agree with items: a page with total 40 and an empty list is
// still a valid reply.
QJsonObject notificationPage(const QJsonArray& items)
{
    return QJsonObject { { "unreadCount", 3 }, { "total", 40 }, { "page", 1 }, { "pageSize", 20 }, { "items", items } };
}

// Wraps the key in a one-element list so that it takes the same path as a real keys reply. Nullopt
// means that the reply failed to decode; value(0) would give a default item, not a crash, if the
// list came back empty.
std::optional<ApiKeyItem> decodeKey(const QJsonObject& json)
{
    const auto reply = decodeData<ApiKeysResponse>(QJsonObject { { "keys", QJsonArray { json } } });
    if (!reply)
        return std::nullopt;
    return reply->keys.value(0);
}
} // namespace

class ModelsAccountPagesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void completeRepliesDecode()
    {
        const auto boards
            = decodeData<BoardsResponse>(object(R"({"boards":[{"id":"b","name":"灵感","updatedAt":"u"}]})"));
        QVERIFY(boards);
        QCOMPARE(boards->boards.at(0).name, QStringLiteral("灵感"));
        // The board above has no createdAt, which leaves the optional empty without failing the
        // list.
        QVERIFY(!boards->boards.at(0).createdAt);
        QCOMPARE(boards->boards.at(0).updatedAt, std::optional<QString>(QStringLiteral("u")));
        // An empty list is a valid answer, unlike the missing boards key in rejects_data.
        QVERIFY(decodeData<BoardsResponse>(object(R"({"boards":[]})")));

        const auto orders = decodeData<OrdersResponse>(QJsonObject { { "orders", QJsonArray { order() } } });
        QVERIFY(orders);
        QCOMPARE(orders->orders.at(0).amountFen, 2900);
        QCOMPARE(orders->orders.at(0).bonusCredits, std::optional<qint64>(30));
        // A dropped key and an explicit null are two ways of being absent, and both must leave the
        // optional empty.
        const auto bare
            = decodeData<NROrder>(edited(order(), { { "bonusCredits", dropKey }, { "paidAt", QJsonValue::Null } }));
        QVERIFY(bare && !bare->bonusCredits && !bare->paidAt);

        const auto created = decodeData<CreateApiKeyResponse>(object(R"({"key":"sk-full"})"));
        QVERIFY(created);
        QCOMPARE(created->key, QStringLiteral("sk-full"));

        const auto page = decodeData<NotificationsResponse>(notificationPage({ notification() }));
        QVERIFY(page);
        QCOMPARE(page->unreadCount, 3);
        QCOMPARE(page->items.at(0).link, std::optional<QString>(QStringLiteral("/l")));
        // The optional-looking negation tests the plain value: the fixture sends read as false.
        QVERIFY(!page->items.at(0).read);
        QVERIFY(decodeData<NotificationsResponse>(notificationPage({})));
    }

    // Each row carries its own decoder, so one test body serves several reply types. The fault is
    // placed inside an otherwise acceptable reply.
    void rejects_data()
    {
        QTest::addColumn<Decoder>("decoder");
        QTest::addColumn<QJsonValue>("json");
        // The first board is good and the second lacks a name. The list must fail as a whole, not
        // come back one board short.
        QTest::newRow("board without name fails the list") << Decoder(
            &decodes<BoardsResponse>) << QJsonValue(object(R"({"boards":[{"id":"a","name":"x"},{"id":"b"}]})"));
        QTest::newRow("boards missing") << Decoder(&decodes<BoardsResponse>) << QJsonValue(QJsonObject {});
        QTest::newRow("amount as a string")
            << Decoder(&decodes<OrdersResponse>)
            << QJsonValue(QJsonObject { { "orders", QJsonArray { edited(order(), { { "amountFen", "2900" } }) } } });
        // Amounts are whole numbers, so 29.5 must fail and not be cut to 29.
        QTest::newRow("amount as a fraction")
            << Decoder(&decodes<OrdersResponse>)
            << QJsonValue(QJsonObject { { "orders", QJsonArray { edited(order(), { { "amountFen", 29.5 } }) } } });
        QTest::newRow("order paid time of another type")
            << Decoder(&decodes<OrdersResponse>)
            << QJsonValue(QJsonObject { { "orders", QJsonArray { edited(order(), { { "paidAt", 1 } }) } } });
        // A good key comes first, to show that one bad entry still rejects the list.
        QTest::newRow("key status null fails the list")
            << Decoder(&decodes<ApiKeysResponse>)
            << QJsonValue(
                   QJsonObject { { "keys", QJsonArray { key(), edited(key(), { { "status", QJsonValue::Null } }) } } });
        QTest::newRow("key prefix missing")
            << Decoder(&decodes<ApiKeysResponse>)
            << QJsonValue(QJsonObject { { "keys", QJsonArray { edited(key(), { { "prefix", dropKey } }) } } });
        QTest::newRow("key name as a number")
            << Decoder(&decodes<ApiKeysResponse>)
            << QJsonValue(QJsonObject { { "keys", QJsonArray { edited(key(), { { "name", 7 } }) } } });
        QTest::newRow("key not an object")
            << Decoder(&decodes<ApiKeysResponse>) << QJsonValue(QJsonObject { { "keys", QJsonArray { "k1" } } });
        QTest::newRow("created key missing") << Decoder(&decodes<CreateApiKeyResponse>) << QJsonValue(QJsonObject {});
        QTest::newRow("page without unread count")
            << Decoder(&decodes<NotificationsResponse>)
            << QJsonValue(edited(notificationPage({}), { { "unreadCount", dropKey } }));
        // The text "false" is not taken as a boolean.
        QTest::newRow("notification read as a string")
            << Decoder(&decodes<NotificationsResponse>)
            << QJsonValue(notificationPage({ edited(notification(), { { "read", "false" } }) }));
        QTest::newRow("notification without content")
            << Decoder(&decodes<NotificationsResponse>)
            << QJsonValue(notificationPage({ edited(notification(), { { "content", dropKey } }) }));
    }
    void rejects()
    {
        QFETCH(Decoder, decoder);
        QFETCH(QJsonValue, json);
        QVERIFY(!decoder(json));
    }

    // Scopes, lastUsedAt and createdAt are lenient: a value of the wrong type makes the field
    // absent and the key still decodes. This differs from prefix, status and name, which reject
    // the reply in rejects_data.
    void lenientKeyFields_data()
    {
        QTest::addColumn<QJsonValue>("scopes");
        QTest::addColumn<QJsonValue>("lastUsedAt");
        QTest::addColumn<std::optional<QStringList>>("expectedScopes");
        QTest::addColumn<std::optional<QString>>("expectedLastUsed");
        using Scopes = std::optional<QStringList>;
        using Text = std::optional<QString>;
        // Splitting at the commas gives four pieces: " generate ", a wide space with a tab, "
        // read" with a no-break space, and an empty tail. Trimming empties the second, and empty
        // pieces are dropped, which leaves generate and read.
        QTest::newRow("text with blanks, a blank piece and a trailing comma")
            << QJsonValue(QString::fromUtf16(u" generate ,\u3000\t, read\u00A0,")) << QJsonValue("t")
            << Scopes(QStringList { "generate", "read" }) << Text("t");
        // The newline stays part of the first piece, so trimming here is narrower than
        // QString::trimmed(), which would give "a".
        QTest::newRow("line breaks are not trimmed")
            << QJsonValue("a\n,b") << QJsonValue(QJsonValue::Null) << Scopes(QStringList { "a\n", "b" }) << Text();
        // Empty text is a present but empty list, which differs from the absent list expected in
        // the last three rows.
        QTest::newRow("empty text is an empty list")
            << QJsonValue("") << QJsonValue(QJsonValue::Undefined) << Scopes(QStringList {}) << Text();
        // The number 3 for lastUsedAt reads as absent; it is neither converted to text nor an
        // error.
        QTest::newRow("commas and blanks only")
            << QJsonValue(" , ,") << QJsonValue(3) << Scopes(QStringList {}) << Text();
        // Trimming and dropping of blanks apply to the comma-separated form. A real array keeps "
        // a" and "" as they are.
        QTest::newRow("list kept unchanged") << QJsonValue(QJsonArray { " a", "", "b" }) << QJsonValue(true)
                                             << Scopes(QStringList { " a", "", "b" }) << Text();
        // One entry that is not text makes the whole list absent; "a" is not kept on its own.
        QTest::newRow("list with a number is absent")
            << QJsonValue(QJsonArray { "a", 1 }) << QJsonValue(QJsonArray {}) << Scopes() << Text();
        QTest::newRow("number is absent") << QJsonValue(5) << QJsonValue(QJsonObject {}) << Scopes() << Text();
        // An empty lastUsedAt is still text, so it is present and must not be confused with
        // absent.
        QTest::newRow("missing is absent")
            << QJsonValue(QJsonValue::Undefined) << QJsonValue("") << Scopes() << Text("");
    }
    void lenientKeyFields()
    {
        QFETCH(QJsonValue, scopes);
        QFETCH(QJsonValue, lastUsedAt);
        QFETCH(std::optional<QStringList>, expectedScopes);
        QFETCH(std::optional<QString>, expectedLastUsed);
        // The createdAt of 12 is set in every row, so the check below also covers that field's
        // leniency.
        QJsonObject json = edited(key(), { { "scopes", scopes }, { "lastUsedAt", lastUsedAt }, { "createdAt", 12 } });
        // Undefined stands for a missing key. Removing it after the edits makes sure that the key
        // is really gone before decoding.
        if (scopes.isUndefined())
            json.remove(QStringLiteral("scopes"));
        if (lastUsedAt.isUndefined())
            json.remove(QStringLiteral("lastUsedAt"));
        const auto item = decodeKey(json);
        QVERIFY(item);
        QCOMPARE(item->scopes, expectedScopes);
        QCOMPARE(item->lastUsedAt, expectedLastUsed);
        // These two checks show that a bad optional field empties itself without disturbing the
        // fields beside it.
        QVERIFY(!item->createdAt);
        QCOMPARE(item->status, QStringLiteral("active"));
    }

    void orderStatusText_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("pending") << "pending"
                                 << "待支付";
        QTest::newRow("paid") << "paid"
                              << "已支付";
        QTest::newRow("closed") << "closed"
                                << "已关闭";
        QTest::newRow("refunded") << "refunded"
                                  << "已退款";
        // The match is case-sensitive, so "PAID" is treated like an unknown code and shown
        // unchanged.
        QTest::newRow("capitals shown as sent") << "PAID"
                                                << "PAID";
        QTest::newRow("unknown code") << "expired"
                                      << "expired";
    }
    void orderStatusText()
    {
        QFETCH(QString, status);
        QFETCH(QString, text);
        // Sets the status and leaves the other fields at their defaults, since the text is derived
        // from the status alone in these rows.
        QCOMPARE(NROrder { .status = status }.statusText(), text);
    }

    void typeBadge_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("scope");
        QTest::addColumn<QString>("badge");
        // A known type outranks the scope: the announcement scope would otherwise give 公告.
        QTest::newRow("credits") << "credits"
                                 << "announcement"
                                 << "积分";
        QTest::newRow("generation") << "generation"
                                    << "personal"
                                    << "成像";
        QTest::newRow("social") << "social"
                                << "personal"
                                << "互动";
        QTest::newRow("announcement type") << "announcement"
                                           << "personal"
                                           << "公告";
        // The scope decides once the type is not recognised; with the personal scope the same type
        // falls through to 消息.
        QTest::newRow("unknown type, announcement scope") << "system"
                                                          << "announcement"
                                                          << "公告";
        QTest::newRow("unknown type, personal scope") << "system"
                                                      << "personal"
                                                      << "消息";
        // Capitalised "Credits" is an unknown type, so the personal scope gives the general badge.
        QTest::newRow("type compared exactly") << "Credits"
                                               << "personal"
                                               << "消息";
    }
    void typeBadge()
    {
        QFETCH(QString, type);
        QFETCH(QString, scope);
        QFETCH(QString, badge);
        // Designated initialisers must follow the declaration order of the members, so scope stays
        // before type.
        const NRNotificationItem item { .scope = scope, .type = type };
        QCOMPARE(item.typeBadge(), badge);
    }
};

SORVEX_TEST_MAIN(ModelsAccountPagesTest)
#include "tst_models_account_pages.moc"

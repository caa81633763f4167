/*
 * Checks how the account reply's JSON becomes a MeResponse, and how the two profile replies,
 * UpdateOK and UploadOK, decode. Test JSON is wrapped in a success envelope and passed to
 * APIClient::decodeReply as a RawReply with status 200, so results come back as values and
 * failures as a thrown APIError. Full, minimal and malformed bodies are covered, and the last test
 * reads decoded gadgets through Qt's property system. The tests share no state and do not depend
 * on their order.
 */
#include "TestMain.h"

#include "Shared/APIClient.h"
#include "Shared/APIModels/Account.h"

#include <QMetaProperty>

namespace {
// Compared in full, so the status inside the text has to match the 200 that the tests put in
// RawReply.
const QString kUnrecognised = QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试");

// Splices data in unquoted, so the argument must itself be JSON text: "3" gives
// {"ok":true,"data":3}.
QByteArray envelope(const QByteArray& data)
{
    return R"({"ok":true,"data":)" + data + "}";
}

// A body that does not fit leaves here as an APIError. rejectsBadReply catches it; in the other
// tests it would escape and fail them.
MeResponse decodeMe(const QByteArray& data)
{
    return APIClient::decodeReply<MeResponse>(RawReply { 200, envelope(data) });
}

// Looks the property up by name in the static meta-object. An unknown name gives an invalid
// QVariant, which also counts as null, so names passed to an isNull() check must match declared
// properties exactly.
template<typename Gadget> QVariant readProperty(const Gadget& gadget, const char* name)
{
    const QMetaObject& mo = Gadget::staticMetaObject;
    return mo.property(mo.indexOfProperty(name)).readOnGadget(&gadget);
}
} // namespace

class ModelsAccountTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesCompleteReply()
    {
        // Unknown keys are planted at the top level and inside user, credits and stats, because
        // extra fields must not make a reply fail.
        const MeResponse me = decodeMe(R"({
            "user":{"id":"u1","username":"alice","phone":"13800000000","nickname":"爱丽丝",
                    "avatarUrl":"/media/a.png","email":"a@example.com","role":"admin","extra":1},
            "credits":{"balance":9007199254740993,"frozen":20,"totalEarned":300,"totalSpent":80,"extra":"x"},
            "stats":{"generationCount":42,"extra":[]},
            "demoMode":true,
            "unknown":{"deep":1}})");
        QCOMPARE(me.user.id, QStringLiteral("u1"));
        QCOMPARE(me.user.username, QStringLiteral("alice"));
        QCOMPARE(me.user.phone, QStringLiteral("13800000000"));
        QCOMPARE(me.user.nickname, QStringLiteral("爱丽丝"));
        QCOMPARE(me.user.avatarUrl, QStringLiteral("/media/a.png"));
        QCOMPARE(me.user.email, QStringLiteral("a@example.com"));
        QCOMPARE(me.user.role, QStringLiteral("admin"));
        // Beyond 2^53: balances must not pass through double.
        QCOMPARE(me.credits.balance, Q_INT64_C(9007199254740993));
        QCOMPARE(me.credits.frozen, 20);
        QCOMPARE(me.credits.totalEarned, 300);
        QCOMPARE(me.credits.totalSpent, 80);
        // Has to come before the dereference below: QVERIFY leaves the test when stats is absent.
        QVERIFY(me.stats);
        QCOMPARE(me.stats->generationCount, 42);
        QCOMPARE(me.demoMode, true);
    }

    void decodesMinimalReply()
    {
        // Holds just the required fields. The explicit null for demoMode must read the same as the
        // keys that are left out.
        const MeResponse me = decodeMe(R"({"user":{"id":"u1"},"credits":{"balance":0,"frozen":0},"demoMode":null})");
        QCOMPARE(me.user.id, QStringLiteral("u1"));
        QVERIFY(!me.user.username && !me.user.phone && !me.user.nickname && !me.user.avatarUrl && !me.user.email
            && !me.user.role);
        QVERIFY(!me.credits.totalEarned && !me.credits.totalSpent);
        QVERIFY(!me.stats);
        QVERIFY(!me.demoMode);

        // An empty stats object is still present; it is the count inside it that is absent.
        // Compare the reply above, where the whole of stats is missing.
        const MeResponse emptyStats = decodeMe(R"({"user":{"id":"u1"},"credits":{"balance":0,"frozen":0},"stats":{}})");
        QVERIFY(emptyStats.stats);
        QVERIFY(!emptyStats.stats->generationCount);
    }

    // QTest pairs this with rejectsBadReply by the _data suffix and runs that test once per row,
    // so the two names must change together.
    void rejectsBadReply_data()
    {
        QTest::addColumn<QByteArray>("data");
        // clang-format off
        QTest::newRow("no user") << QByteArray(R"({"credits":{"balance":0,"frozen":0}})");
        QTest::newRow("null credits") << QByteArray(R"({"user":{"id":"u"},"credits":null})");
        QTest::newRow("no id") << QByteArray(R"({"user":{"nickname":"n"},"credits":{"balance":0,"frozen":0}})");
        QTest::newRow("null id") << QByteArray(R"({"user":{"id":null},"credits":{"balance":0,"frozen":0}})");
        // Numbers are not converted to text, even where the text would be obvious.
        QTest::newRow("id a number") << QByteArray(R"({"user":{"id":7},"credits":{"balance":0,"frozen":0}})");
        QTest::newRow("no balance") << QByteArray(R"({"user":{"id":"u"},"credits":{"frozen":0}})");
        QTest::newRow("no frozen") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":0}})");
        QTest::newRow("balance a string") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":"10","frozen":0}})");
        // A fraction is refused, not rounded to 1 or 2.
        QTest::newRow("balance a fraction") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":1.5,"frozen":0}})");
        // Optional means that the key may be missing or null. A value of the wrong type still
        // fails the whole reply, here and in the rows below.
        QTest::newRow("optional totalSpent a string") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":0,"frozen":0,"totalSpent":"5"}})");
        QTest::newRow("optional nickname a number") << QByteArray(R"({"user":{"id":"u","nickname":5},"credits":{"balance":0,"frozen":0}})");
        QTest::newRow("demoMode a string") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":0,"frozen":0},"demoMode":"true"})");
        QTest::newRow("stats not an object") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":0,"frozen":0},"stats":3})");
        QTest::newRow("generationCount a string") << QByteArray(R"({"user":{"id":"u"},"credits":{"balance":0,"frozen":0},"stats":{"generationCount":"3"}})");
        QTest::newRow("data an array") << QByteArray(R"([])");
        // clang-format on
    }

    void rejectsBadReply()
    {
        QFETCH(QByteArray, data);
        try {
            decodeMe(data);
            // Reached when nothing was thrown; without it a reply that wrongly decodes would pass.
            QFAIL("the reply decoded");
        } catch (const APIError& e) {
            QCOMPARE(e.message, kUnrecognised);
            // The status is still 200 because the fault lies in the body, not in the HTTP
            // exchange.
            QCOMPARE(e.status, 200);
        }
    }

    void profileReplies()
    {
        // The nickname update only needs the envelope to carry data, whatever it is.
        APIClient::decodeReply<UpdateOK>(RawReply { 200, envelope("{}") });
        APIClient::decodeReply<UpdateOK>(RawReply { 200, envelope("3") });
        try {
            // Built by hand because envelope() always adds a data key. A missing key has its own
            // message, distinct from kUnrecognised.
            APIClient::decodeReply<UpdateOK>(RawReply { 200, R"({"ok":true})" });
            QFAIL("a reply without data was accepted");
        } catch (const APIError& e) {
            QCOMPARE(e.message, QStringLiteral("服务返回了空数据（HTTP 200），请稍后重试"));
        }

        QCOMPARE(APIClient::decodeReply<UploadOK>(RawReply { 200, envelope(R"({"avatarUrl":"/a.jpg"})") }).avatarUrl,
            QStringLiteral("/a.jpg"));
        try {
            // Data is present here, so the failure comes from the missing avatarUrl and carries
            // the unrecognised message, not the empty-data one.
            APIClient::decodeReply<UploadOK>(RawReply { 200, envelope("{}") });
            QFAIL("an upload reply without avatarUrl was accepted");
        } catch (const APIError& e) {
            QCOMPARE(e.message, kUnrecognised);
        }
    }

    // Absent optionals must surface as null variants, while present ones must hold the plain
    // value, so that toString() gives "n" for the nickname.
    void qmlSeesOptionalsAsNull()
    {
        const MeResponse me = decodeMe(R"({"user":{"id":"u1","nickname":"n"},"credits":{"balance":5,"frozen":1}})");
        QCOMPARE(readProperty(me.user, "id").toString(), QStringLiteral("u1"));
        QCOMPARE(readProperty(me.user, "nickname").toString(), QStringLiteral("n"));
        QVERIFY(readProperty(me.user, "email").isNull());
        QCOMPARE(readProperty(me.credits, "balance").toLongLong(), 5);
        QVERIFY(readProperty(me.credits, "totalSpent").isNull());
        QVERIFY(readProperty(me, "stats").isNull());
        QCOMPARE(readProperty(me, "user").value<NRUser>().id, QStringLiteral("u1"));
    }
};

// The class is declared in a .cpp, so its moc output is included below it, once the class
// definition is complete.
SORVEX_TEST_MAIN(ModelsAccountTest)
#include "tst_models_account.moc"

/*
 * Sends JSON through APIClient::decodeReply and checks the credits, referral and email code
 * records that come out, then the texts a ledger entry derives from its codes. Good and bad
 * replies take one route: envelope wraps the data as a successful reply and decode passes it on
 * with status 200, so a refusal comes from the data itself and arrives as an APIError. The label
 * and badge tests skip JSON and fill a LedgerEntry directly.
 */
#include "TestMain.h"

#include "Shared/APIClient.h"
#include "Shared/APIModels/Credits.h"

#include <QMetaProperty>

namespace {
// Compared whole with APIError::message. The 200 in the text is the status that decode puts into
// its RawReply.
const QString kUnrecognised = QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试");

// The data goes in as raw bytes, so a test can pass any kind of JSON value: [] becomes
// {"ok":true,"data":[]}.
QByteArray envelope(const QByteArray& data)
{
    return R"({"ok":true,"data":)" + data + "}";
}

template<typename T> T decode(const QByteArray& data)
{
    return APIClient::decodeReply<T>(RawReply { 200, envelope(data) });
}

// Stands for the record type in a data column, since a template argument cannot be a table value;
// rejectsBadReply turns it back into a decode call.
enum class Record { Credits, Referral, EmailCode };
} // namespace
// QFETCH needs the type known to QMetaType, and the macro must stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Record)

class ModelsCreditsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decodesLedgerPage()
    {
        // The extra keys on the page and in the first entry must not cause a refusal. The second
        // entry shows that id, amount and type are enough.
        const auto page = decode<CreditsResponse>(R"({"balance":120,"frozen":15,"total":31,"page":2,"pageSize":20,
            "hasMore":true,"extra":0,"ledger":[
              {"id":"e1","amount":-15,"type":"GENERATION_FREEZE","balanceAfter":120,"frozenAfter":15,
               "remark":"生成","createdAt":"2026-01-15T10:00:00Z","source":"org","extra":"x"},
              {"id":"e2","amount":100,"type":"RECHARGE"}]})");
        QCOMPARE(page.balance, 120);
        QCOMPARE(page.frozen, 15);
        QCOMPARE(page.total, 31);
        QCOMPARE(page.page, 2);
        QCOMPARE(page.pageSize, 20);
        QCOMPARE(page.hasMore, true);
        QCOMPARE(page.ledger.size(), 2);
        const LedgerEntry& first = page.ledger[0];
        QCOMPARE(first.id, QStringLiteral("e1"));
        QCOMPARE(first.amount, -15);
        QCOMPARE(first.balanceAfter, 120);
        QCOMPARE(first.frozenAfter, 15);
        QCOMPARE(first.remark, QStringLiteral("生成"));
        QCOMPARE(first.createdAt, QStringLiteral("2026-01-15T10:00:00Z"));
        QCOMPARE(first.source, QStringLiteral("org"));
        const LedgerEntry& second = page.ledger[1];
        QVERIFY(!second.balanceAfter && !second.frozenAfter && !second.remark && !second.createdAt && !second.source);

        // An empty array is a valid ledger; a missing one is refused in rejectsBadReply.
        const auto bare = decode<CreditsResponse>(R"({"balance":0,"frozen":0,"ledger":[]})");
        QVERIFY(bare.ledger.isEmpty());
        QVERIFY(!bare.total && !bare.page && !bare.pageSize && !bare.hasMore);
    }

    void decodesReferralAndEmailCode()
    {
        // The raw string keeps the backslashes, so the JSON parser has to undo the escape: i\/AB12
        // becomes i/AB12.
        const auto full = decode<ReferralStats>(
            R"({"referralCode":"AB12","inviteUrl":"https:\/\/x\/i\/AB12","invitedCount":3,"bonusTotal":150,"bonusPerSide":50})");
        QCOMPARE(full.referralCode, QStringLiteral("AB12"));
        QCOMPARE(full.inviteUrl, QStringLiteral("https://x/i/AB12"));
        QCOMPARE(full.invitedCount, 3);
        QCOMPARE(full.bonusTotal, 150);
        QCOMPARE(full.bonusPerSide, 50);
        // None of the five fields is required, so an empty object decodes, while an empty array is
        // refused below.
        const auto empty = decode<ReferralStats>("{}");
        QVERIFY(
            !empty.referralCode && !empty.inviteUrl && !empty.invitedCount && !empty.bonusTotal && !empty.bonusPerSide);

        const auto code = decode<SendEmailCodeResponse>(R"({"sent":true,"demo":true,"devCode":"123456"})");
        QVERIFY(code.sent);
        QCOMPARE(code.demo, true);
        QCOMPARE(code.devCode, QStringLiteral("123456"));
        const auto plain = decode<SendEmailCodeResponse>(R"({"sent":false})");
        QVERIFY(!plain.sent && !plain.demo && !plain.devCode);
    }

    void rejectsBadReply_data()
    {
        QTest::addColumn<Record>("record");
        QTest::addColumn<QByteArray>("data");
        const auto C = Record::Credits;
        // clang-format off
        QTest::newRow("page without ledger") << C << QByteArray(R"({"balance":0,"frozen":0})");
        QTest::newRow("page without balance") << C << QByteArray(R"({"frozen":0,"ledger":[]})");
        // JSON types are not converted: 1 is not read as true, nor "3" as 3 in the next row.
        QTest::newRow("hasMore a number") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":[],"hasMore":1})");
        QTest::newRow("total a string") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":[],"total":"3"})");
        // Entry a is complete and b lacks its type. The page must fail as a whole, not come back
        // with a alone.
        QTest::newRow("one entry without type") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":[{"id":"a","amount":1,"type":"X"},{"id":"b","amount":1}]})");
        QTest::newRow("entry amount a string") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":[{"id":"a","amount":"1","type":"X"}]})");
        // source may be absent, but a value of the wrong type is an error and does not count as
        // absent.
        QTest::newRow("entry source a number") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":[{"id":"a","amount":1,"type":"X","source":1}]})");
        QTest::newRow("ledger an object") << C << QByteArray(R"({"balance":0,"frozen":0,"ledger":{}})");
        QTest::newRow("invitedCount a string") << Record::Referral << QByteArray(R"({"invitedCount":"3"})");
        QTest::newRow("referral an array") << Record::Referral << QByteArray(R"([])");
        QTest::newRow("code without sent") << Record::EmailCode << QByteArray(R"({"devCode":"1"})");
        QTest::newRow("sent a string") << Record::EmailCode << QByteArray(R"({"sent":"true"})");
        QTest::newRow("devCode a number") << Record::EmailCode << QByteArray(R"({"sent":true,"devCode":123456})");
        // clang-format on
    }

    void rejectsBadReply()
    {
        QFETCH(Record, record);
        QFETCH(QByteArray, data);
        try {
            // A Record without a case here would decode nothing and run into QFAIL, so a new value
            // needs its own case.
            switch (record) {
            case Record::Credits:
                decode<CreditsResponse>(data);
                break;
            case Record::Referral:
                decode<ReferralStats>(data);
                break;
            case Record::EmailCode:
                decode<SendEmailCodeResponse>(data);
                break;
            }
            QFAIL("the reply decoded");
        } catch (const APIError& e) {
            QCOMPARE(e.message, kUnrecognised);
        }
    }

    void typeText_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        // clang-format off
        QTest::newRow("register") << "REGISTER_BONUS" << "注册赠送";
        QTest::newRow("recharge") << "RECHARGE" << "充值入账";
        QTest::newRow("admin") << "ADMIN_ADJUST" << "管理员调整";
        QTest::newRow("freeze") << "GENERATION_FREEZE" << "生成冻结";
        QTest::newRow("settle") << "GENERATION_SETTLE" << "生成实扣";
        QTest::newRow("release") << "GENERATION_RELEASE" << "失败退回";
        QTest::newRow("referral") << "REFERRAL_BONUS" << "邀请奖励";
        QTest::newRow("checkin") << "CHECKIN" << "每日签到";
        QTest::newRow("milestone") << "CHECKIN_MILESTONE" << "签到里程碑";
        QTest::newRow("enterprise") << "ENTERPRISE_BONUS" << "企业赠送";
        QTest::newRow("newbie") << "NEWBIE_TASK" << "新手任务";
        QTest::newRow("trial") << "TRIAL_BONUS" << "体验赠送";
        // The lookup is exact: a code that differs in case, is unknown or has a leading space
        // comes back unchanged as its own label.
        QTest::newRow("other case shown as sent") << "recharge" << "recharge";
        QTest::newRow("unknown code shown as sent") << "GIFT" << "GIFT";
        QTest::newRow("padded code shown as sent") << " RECHARGE" << " RECHARGE";
        // clang-format on
    }

    void typeText()
    {
        QFETCH(QString, type);
        QFETCH(QString, label);
        LedgerEntry entry;
        entry.type = type;
        QCOMPARE(entry.typeText(), label);
    }

    void sourceBadge_data()
    {
        QTest::addColumn<QVariant>("source"); // null: absent
        QTest::addColumn<QVariant>("badge"); // null: no badge
        QTest::newRow("org") << QVariant("org") << QVariant("企业池");
        QTest::newRow("personal") << QVariant("personal") << QVariant(QStringLiteral("企业池不足 \u00B7 回落个人"));
        QTest::newRow("capitals") << QVariant("ORG") << QVariant();
        QTest::newRow("other") << QVariant("team") << QVariant();
        QTest::newRow("absent") << QVariant() << QVariant();
    }

    void sourceBadge()
    {
        QFETCH(QVariant, source);
        QFETCH(QVariant, badge);
        LedgerEntry entry;
        // A null cell leaves source unset; assigning its toString() would store empty text
        // instead.
        if (!source.isNull())
            entry.source = source.toString();
        // Presence comes first: a failed QCOMPARE leaves the function, so the dereference below is
        // reached only when there is a badge.
        QCOMPARE(entry.sourceBadge().has_value(), !badge.isNull());
        if (!badge.isNull())
            QCOMPARE(*entry.sourceBadge(), badge.toString());
        // What QML reads: the same badge, or null.
        const QMetaObject& mo = LedgerEntry::staticMetaObject;
        // Looks the property up by name, so renaming it breaks this step even if the direct calls
        // above still work. Only presence is compared here; the text was checked above.
        const QVariant seen = mo.property(mo.indexOfProperty("sourceBadge")).readOnGadget(&entry);
        QCOMPARE(seen.isNull(), badge.isNull());
    }
};

// The .moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
SORVEX_TEST_MAIN(ModelsCreditsTest)
#include "tst_models_credits.moc"

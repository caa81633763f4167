/*
 * Checks how many guest sessions GuestSessionArchive counts in the value stored under its
 * preferences key, and the notice and "asked" flag that go with them. A data table supplies stored
 * values, well formed and broken, and one test body stores each and compares the count.
 */
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"

class GuestSessionArchiveTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::WithPreferences };

private Q_SLOTS:
    // QtTest runs this pair around every data row, not just once per test function.
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void localSessionCount_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: nothing stored
        QTest::addColumn<int>("count");
        // clang-format off
        // A record as the assistant stores it, with the given messages.
        const auto rec = [](const char* messages) {
            // The messages text is pasted in unescaped, so a row can put any JSON there, even an
            // object where an array belongs.
            return QByteArray(R"({"id":"A","title":"t","archived":false,"updatedAt":"2026-01-01T00:00:00.000Z","messages":)") + messages + '}';
        };
        const auto list = [](std::initializer_list<QByteArray> records) {
            QByteArrayList parts(records);
            // The variant holds a QByteArray, and that type matters: the "text, not bytes" row
            // stores such a list as a string and expects 0.
            return QVariant('[' + parts.join(',') + ']');
        };
        QTest::newRow("nothing stored") << QVariant() << 0;
        // The second record reads well but has no messages, so it does not count.
        QTest::newRow("one with messages") << list({ rec(R"([{"role":"user","content":"hi"}])"), rec("[]") }) << 1;
        // An empty content string still makes a message; only a missing content member drops it,
        // as a later row shows.
        QTest::newRow("extra members ignored") << list({ rec(R"([{"id":"m","role":"user","content":"hi","actions":[],"voice":{"path":"x"},"extra":1}])"),
            rec(R"([{"role":"assistant","content":""}])") }) << 2;
        // The second record has no id, title or other members, and the third has text where
        // "archived" takes a boolean. Neither spoils the first, so the count is 1.
        QTest::newRow("a record that does not read is skipped") << list({ rec(R"([{"role":"user","content":"hi"}])"),
            R"({"messages":[{"role":"user","content":"hi"}]})", R"({"id":"B","title":"t","archived":"no","updatedAt":"x","messages":[{"role":"user","content":"a"}]})" }) << 1;
        // Skipping works per message: the first record keeps its good one and counts, while the
        // second is left with none and does not.
        QTest::newRow("a message without content is skipped") << list({ rec(R"([{"role":"user","content":"hi"},{"role":"user"}])"),
            rec(R"([{"role":"user"}])") }) << 1;
        QTest::newRow("role a number") << list({ rec(R"([{"role":1,"content":"hi"}])") }) << 0;
        QTest::newRow("messages an object") << list({ rec("{}") }) << 0;
        QTest::newRow("an object, not an array") << QVariant(QByteArray(R"({"messages":[]})")) << 0;
        QTest::newRow("not JSON") << QVariant(QByteArray("[{")) << 0;
        QTest::newRow("text, not bytes") << QVariant(QString::fromUtf8(list({ rec(R"([{"role":"user","content":"hi"}])") }).toByteArray())) << 0;
        QTest::newRow("a boolean") << QVariant(true) << 0;
        // clang-format on
    }

    void localSessionCount()
    {
        QFETCH(QVariant, stored);
        // The null row leaves the key absent instead of storing a null value.
        if (!stored.isNull())
            fixture.prefs().setValue(GuestSessionArchive::sessionsKey, stored);
        QTEST(GuestSessionArchive::localSessionCount(), "count");
    }

    void noticeTexts()
    {
        QCOMPARE(GuestSessionArchive::noticeTitle(), QStringLiteral("发现本地会话"));
        QCOMPARE(GuestSessionArchive::noticeButton(), QStringLiteral("知道了"));
        QVERIFY(GuestSessionArchive::noticeMessage(3).startsWith(
            QStringLiteral("检测到你游客时期在本设备留有 3 个阿澜会话。")));
        QVERIFY(GuestSessionArchive::noticeMessage(3).endsWith(QStringLiteral("新对话将保存到云端，多端同步。")));
        // The flag has to read false before it is set, so this test relies on preferences in which
        // nothing has set it yet.
        QVERIFY(!GuestSessionArchive::migrationAsked());
        GuestSessionArchive::setMigrationAsked();
        QVERIFY(GuestSessionArchive::migrationAsked());
    }
};

SORVEX_TEST_MAIN(GuestSessionArchiveTest)
#include "tst_guestsessionarchive.moc"

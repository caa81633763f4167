#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"

class GuestSessionArchiveTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture { ServiceFixture::WithPreferences };

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void localSessionCount_data()
    {
        QTest::addColumn<QVariant>("stored"); // null: nothing stored
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("nothing stored") << QVariant() << 0;
        QTest::newRow("one with messages") << QVariant(QByteArray(R"([{"messages":[{"role":"user","content":"hi"}]},{"messages":[]},{}])")) << 1;
        QTest::newRow("null messages not counted") << QVariant(QByteArray(R"([{"messages":null},{"messages":[{"role":"assistant","content":""}]}])")) << 1;
        QTest::newRow("extra members ignored") << QVariant(QByteArray(R"([{"id":"s1","title":"t","archived":false,"updatedAt":"2026-01-01T00:00:00Z",
            "messages":[{"id":"m","role":"user","content":"hi","actions":[],"voice":{"path":"x"}}]},{"id":"s2","messages":[{"role":"user","content":"a"}]}])")) << 2;
        QTest::newRow("message without content") << QVariant(QByteArray(R"([{"messages":[{"role":"user","content":"hi"}]},{"messages":[{"role":"user"}]}])")) << 0;
        QTest::newRow("role a number") << QVariant(QByteArray(R"([{"messages":[{"role":1,"content":"hi"}]}])")) << 0;
        QTest::newRow("messages an object") << QVariant(QByteArray(R"([{"messages":{}}])")) << 0;
        QTest::newRow("an object, not an array") << QVariant(QByteArray(R"({"messages":[]})")) << 0;
        QTest::newRow("not JSON") << QVariant(QByteArray("[{")) << 0;
        QTest::newRow("text, not bytes") << QVariant(QStringLiteral(R"([{"messages":[{"role":"user","content":"hi"}]}])")) << 0;
        QTest::newRow("a boolean") << QVariant(true) << 0;
        // clang-format on
    }

    void localSessionCount()
    {
        QFETCH(QVariant, stored);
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
        QVERIFY(!GuestSessionArchive::migrationAsked());
        GuestSessionArchive::setMigrationAsked();
        QVERIFY(GuestSessionArchive::migrationAsked());
    }
};

SORVEX_TEST_MAIN(GuestSessionArchiveTest)
#include "tst_guestsessionarchive.moc"

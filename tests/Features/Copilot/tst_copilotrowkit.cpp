#include "TestMain.h"

#include "Features/Copilot/CopilotRowKit.h"

#include <QTest>

// What a message row shows: its layout, the own-model label, its menu, the
// caret and typing dots as functions of the time, and its accessible name.
class CopilotRowKitTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowLayout_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("layout");
        QTest::newRow("system") << "system"
                                << "system";
        QTest::newRow("user") << "user"
                              << "user";
        QTest::newRow("assistant") << "assistant"
                                   << "assistant";
        QTest::newRow("empty") << ""
                               << "assistant";
        QTest::newRow("unknown") << "tool"
                                 << "assistant";
        QTest::newRow("capital user") << "User"
                                      << "assistant";
    }
    void rowLayout()
    {
        QFETCH(QString, role);
        QFETCH(QString, layout);
        QCOMPARE(CopilotRowKit::layoutOf(role), layout);
    }

    void engineLabel_data()
    {
        QTest::addColumn<QVariant>("engineVia");
        QTest::addColumn<bool>("shown");
        QTest::newRow("byok") << QVariant("byok") << true;
        QTest::newRow("capitals") << QVariant("BYOK") << false;
        QTest::newRow("spaces") << QVariant(" byok ") << false;
        QTest::newRow("other") << QVariant("platform") << false;
        QTest::newRow("none") << QVariant() << false;
    }
    void engineLabel()
    {
        QFETCH(QVariant, engineVia);
        QFETCH(bool, shown);
        QCOMPARE(CopilotRowKit::showsEngineLabel(engineVia), shown);
    }

    void rowMenu_data()
    {
        QTest::addColumn<bool>("canRetry");
        QTest::addColumn<bool>("canTranscribe");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("plain") << false << false << QStringList { "复制", "分享" };
        QTest::newRow("retry") << true << false << QStringList { "复制", "重试", "分享" };
        QTest::newRow("voice") << false << true << QStringList { "复制", "转文字", "分享" };
        QTest::newRow("all") << true << true << QStringList { "复制", "转文字", "重试", "分享" };
    }
    void rowMenu()
    {
        QFETCH(bool, canRetry);
        QFETCH(bool, canTranscribe);
        QFETCH(QStringList, titles);
        QStringList got;
        for (const QVariant& e : CopilotRowKit::menuEntries(canRetry, canTranscribe))
            got << e.toMap().value("title").toString();
        QCOMPARE(got, titles);
    }

    // Caret and dots are functions of the time; reduce motion holds them still.
    void phases_data()
    {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<double>("opacity");
        QTest::addColumn<int>("dot");
        QTest::newRow("start") << 1000.0 << false << 1.0 << int(qint64(1000 / 0.45) % 3);
        QTest::newRow("odd half") << 1000.6 << false << 0.15 << int(qint64(1000.6 / 0.45) % 3);
        QTest::newRow("next dot") << 0.5 << false << 0.15 << 1;
        QTest::newRow("third dot") << 0.95 << false << 0.15 << 2;
        QTest::newRow("reduce motion") << 1000.6 << true << 1.0 << -1;
    }
    void phases()
    {
        QFETCH(double, seconds);
        QFETCH(bool, reduceMotion);
        QFETCH(double, opacity);
        QFETCH(int, dot);
        QCOMPARE(CopilotRowKit::cursorOpacity(seconds, reduceMotion), opacity);
        QCOMPARE(CopilotRowKit::activeDot(seconds, reduceMotion), dot);
    }

    // A row is named by its message, a long one by its beginning: cut at a
    // word's edge (between two characters in one long word, never inside
    // one), with "…".
    void accessibleText_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("name");
        const qsizetype most = CopilotRowKit::accessibleChars;
        const QString full(most, u'x');
        const QString ellipsis = QStringLiteral("…");
        QTest::newRow("short") << "你好"
                               << "你好";
        QTest::newRow("up to the bound") << full << full;
        QTest::newRow("words, cut between two")
            << QStringLiteral("word ").repeated(100) << QStringLiteral("word ").repeated(60).trimmed() + ellipsis;
        QTest::newRow("words, the last one cut off")
            << QStringLiteral("abcdefg ").repeated(100) << QStringLiteral("abcdefg ").repeated(37).trimmed() + ellipsis;
        QTest::newRow("Chinese") << QStringLiteral("汉").repeated(2 * most)
                                 << QStringLiteral("汉").repeated(most) + ellipsis;
        QTest::newRow("one long word") << QString(2 * most, u'x') << full + ellipsis;
        QTest::newRow("a pair across the bound")
            << QStringLiteral("a") + QStringLiteral("😀").repeated(most)
            << QStringLiteral("a") + QStringLiteral("😀").repeated((most - 2) / 2) + ellipsis;
        QTest::newRow("an accent across the bound")
            << QStringLiteral("a") + QStringLiteral("e\u0301").repeated(most)
            << QStringLiteral("a") + QStringLiteral("e\u0301").repeated((most - 2) / 2) + ellipsis;
    }
    void accessibleText()
    {
        QFETCH(QString, content);
        QFETCH(QString, name);
        QCOMPARE(CopilotRowKit::accessibleText(content), name);
    }
};

SORVEX_TEST_MAIN(CopilotRowKitTest)
#include "tst_copilotrowkit.moc"

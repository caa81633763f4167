/*
 * Pins how nrIsLikelyEngineFailure tells engine trouble from other failures by its message text. A
 * missing or empty message counts as engine failure, while other text has to contain a known
 * keyword. Qt Test runs keywords() once for each row of keywords_data(), and the rows fix both the
 * keywords and how strictly they match.
 */
#include "TestMain.h"

#include "Core/Models/EngineFailure.h"

class EngineFailureTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void absentOrEmptyCountsAsEngineFailure()
    {
        QVERIFY(nrIsLikelyEngineFailure(std::nullopt));
        QVERIFY(nrIsLikelyEngineFailure(QString()));
        QVERIFY(nrIsLikelyEngineFailure(QStringLiteral("")));
    }

    void keywords_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("engine");
        // A blank is not empty: the message is not trimmed, so a lone space needs a keyword like
        // other text and finds none.
        QTest::newRow("one space") << " " << false;
        QTest::newRow("Timeout") << "Upstream Timeout" << true;
        QTest::newRow("timed out is no keyword") << "upstream timed out" << false;
        QTest::newRow("all-caps timeout") << "TIMEOUT" << false;
        QTest::newRow("status 503") << "HTTP/1.1 503" << true;
        QTest::newRow("502 and 504") << "gateway 502" << true;
        // 15040 contains 504, so status codes match as plain substrings, without a digit boundary.
        QTest::newRow("504 inside a number") << "job 15040" << true;
        QTest::newRow("moderation text") << "内容违规，请修改提示词" << false;
        QTest::newRow("busy") << "服务繁忙，请稍后" << true;
        QTest::newRow("ENGINE_ERROR") << "ENGINE_ERROR" << true;
        QTest::newRow("engine inside a word") << "engineering" << true;
        // "engine", "Engine" and "ENGINE_ERROR" match but this does not, so matching that ignores
        // case would break the row.
        QTest::newRow("mixed-case engine") << "eNgine" << false;
        QTest::newRow("Chinese engine") << "引擎异常" << true;
        QTest::newRow("Chinese timeout") << "生成超时" << true;
        QTest::newRow("unavailable") << "模型不可用" << true;
        QTest::newRow("upstream") << "上游错误" << true;
        QTest::newRow("throttled") << "已限流" << true;
        QTest::newRow("provider") << "provider error" << true;
        QTest::newRow("Provider") << "Provider error" << true;
        QTest::newRow("all-caps provider") << "PROVIDER" << false;
        QTest::newRow("timeout lower-case") << "read timeout" << true;
        QTest::newRow("Engine") << "Engine down" << true;
        QTest::newRow("500 is no keyword") << "HTTP 500" << false;
    }
    void keywords()
    {
        QFETCH(QString, message);
        QFETCH(bool, engine);
        QCOMPARE(nrIsLikelyEngineFailure(message), engine);
    }
};

SORVEX_TEST_MAIN(EngineFailureTest)
#include "tst_engine_failure.moc"

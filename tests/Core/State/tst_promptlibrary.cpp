/*
 * Checks the ready-made prompt cards against a fake service, and the height the preview gives a
 * picture. Qt Test calls a slot once for every row its _data partner adds, with init() and
 * cleanup() around each call. A demo fetch turns the jobs handed in into cards and must send no
 * request. A live fetch sends one request and takes the two local cards when the answer can't be
 * used. The toast center outlives a single row, so it is cleared before each.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/PromptLibrary.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

/// A finished job of the image engine with one picture.
Generation job(const QString& id, const QString& status)
{
    Generation g;
    g.id = id;
    g.status = status;
    g.model = QStringLiteral("seedream-pro");
    g.prompt = QStringLiteral("灯塔 ") + id;
    g.size = QStringLiteral("1024x1024");
    g.n = 1;
    // A failed job gets a picture too, so when the demo leaves it out, its status is the reason
    // and not a missing image. Id "0" gives "/img/0.png", the thumb expected further down.
    g.images = { QStringLiteral("/img/") + id + QStringLiteral(".png") };
    return g;
}

// Keeps the order of the cards, so comparing the result checks their order and number as well as
// their ids.
QStringList cardIds(const QList<PromptCard>& cards)
{
    QStringList out;
    for (const PromptCard& card : cards)
        out << card.id;
    return out;
}

PromptCard sized(const QString& size)
{
    PromptCard card;
    card.id = QStringLiteral("c");
    card.prompt = QStringLiteral("p");
    card.size = size;
    return card;
}

} // namespace

// The ready-made prompt cards: the service's, the ones made on the machine,
// and the preview's picture height.
class PromptLibraryTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Must stay below fixture: members are initialised in the order of declaration, and this
    // reference binds to a part of it.
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast center is shared by the whole process. A toast left by an earlier row would
        // fail the check for silence in serviceLibrary().
        ToastCenter::shared().dismiss();
    }

    void cleanup() { fixture.end(); }

    void demoLibraryCards_data()
    {
        QTest::addColumn<QStringList>("statuses");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("one succeeded") << QStringList { "succeeded", "failed" } << QStringList { "seed-0" };
        QTest::newRow("none succeeded") << QStringList { "failed" } << QStringList { "seed-local-1", "seed-local-2" };
        QTest::newRow("no jobs") << QStringList {} << QStringList { "seed-local-1", "seed-local-2" };
    }
    void demoLibraryCards()
    {
        QFETCH(QStringList, statuses);
        QFETCH(QStringList, ids);
        QList<Generation> jobs;
        for (int i = 0; i < statuses.size(); ++i)
            jobs << job(QString::number(i), statuses.at(i));
        const QList<PromptCard> cards = awaitTask(PromptLibrary::fetch(true, jobs));
        QCOMPARE(cardIds(cards), ids);
        for (const PromptCard& card : cards)
            QCOMPARE(card.author, std::optional<QString>(QStringLiteral("Sorvex创作者")));
        // Takes the first id without a check, so a row must expect at least one card.
        if (ids.first() == QLatin1String("seed-0")) {
            QCOMPARE(cards.first().thumb, std::optional<QString>(QStringLiteral("/img/0.png")));
            QCOMPARE(cards.first().engine, std::optional<QString>(QStringLiteral("Sorvex·Veyl Pro")));
        } else {
            QCOMPARE(cards.first().displayTitle(), QStringLiteral("霓虹企鹅飞行员"));
            QCOMPARE(cards.last().displayTitle(), QStringLiteral("酸橙冰山"));
        }
        QVERIFY(fixture.sync());
        QVERIFY(service.requests().isEmpty());
    }

    void serviceLibrary_data()
    {
        QTest::addColumn<QByteArray>("reply"); // ok, empty, failed, unreadable, dropped
        QTest::addColumn<QStringList>("ids");
        const QStringList local { "seed-local-1", "seed-local-2" };
        QTest::newRow("cards") << QByteArray("ok") << QStringList { "p1" };
        // A valid answer without prompts is a result of its own and must not bring in the local
        // cards, which stand in for failed loads.
        QTest::newRow("empty list stays empty") << QByteArray("empty") << QStringList {};
        QTest::newRow("service error") << QByteArray("failed") << local;
        QTest::newRow("no hasMore") << QByteArray("unreadable") << local;
        QTest::newRow("no network") << QByteArray("dropped") << local;
    }
    void serviceLibrary()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, ids);
        QJsonArray prompts;
        if (reply == "ok")
            prompts.append(QJsonObject { { "id", "p1" }, { "prompt", "x" }, { "model", "m" }, { "size", "1x1" } });
        QJsonObject data { { "total", prompts.size() }, { "page", 1 }, { "pageSize", 8 }, { "hasMore", false },
            { "prompts", prompts } };
        FakeReply answer = FakeReply::ok(data);
        if (reply == "failed")
            answer = FakeReply::fail(500, "服务繁忙");
        if (reply == "unreadable") {
            // The other fields stay valid, so the missing hasMore alone makes the reply
            // unreadable.
            data.remove("hasMore");
            answer = FakeReply::ok(data);
        }
        // The reply cut off here would carry an empty list. Expecting the local cards shows that
        // it is not taken for one.
        if (reply == "dropped")
            answer.dropMidReply = true;
        service.route("GET", "/api/prompts", answer);
        const QList<PromptCard> cards = awaitTask(PromptLibrary::fetch(false, {}));
        QCOMPARE(cardIds(cards), ids);
        const QList<RecordedRequest> sent = service.requestsTo("GET", "/api/prompts");
        // Holds for the failing rows too: a failed load is not tried a second time.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().rawPath, QByteArray("/api/prompts?pageSize=8"));
        // Falling back to the local cards is silent, whatever went wrong.
        QVERIFY(!ToastCenter::shared().active());
    }

    void previewImageHeight_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<double>("height");
        QTest::newRow("square") << "1024x1024" << 240.0;
        // 300 × 1080 / 1920 is 168.75. The same sum gives 300 for the square and 525 for the tall
        // size, where 240 is expected, so the height stops there.
        QTest::newRow("16:9") << "1920x1080" << 168.75;
        QTest::newRow("tall") << "768x1344" << 240.0;
        QTest::newRow("unreadable") << "big" << 240.0;
    }
    void previewImageHeight()
    {
        QFETCH(QString, size);
        QFETCH(double, height);
        QCOMPARE(PromptCardActions::previewImageHeight(sized(size)), height);
    }
};

SORVEX_TEST_MAIN(PromptLibraryTest)
#include "tst_promptlibrary.moc"

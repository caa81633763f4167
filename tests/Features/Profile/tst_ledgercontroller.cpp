/*
 * Tests the paged credit ledger: the row of page numbers, the texts and counts, and how loading
 * copes with failures, quick page changes and demo mode. Most tests script replies to
 * /api/credits, start a load, wait for the loading flag to fall and then read the controller.
 * Entry ids carry their page number, so a test can tell which reply the rows came from. Each test
 * has its own AppState, declared before the controller that points to it and so destroyed after
 * it.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Features/Profile/LedgerController.h"

#include <QJsonArray>
#include <QJsonObject>

// Lets the failure tests keep a whole scripted reply in a data column.
Q_DECLARE_METATYPE(FakeReply)

namespace {

QJsonObject entryJson(const QString& id, qint64 amount)
{
    return QJsonObject { { "id", id }, { "amount", amount }, { "type", "CHECKIN" } };
}

// A page of `rows` entries named after the page, out of `total`.
QJsonObject pageJson(int pageNumber, int rows, const QJsonValue& total)
{
    QJsonArray ledger;
    // Page 2 gives p2-0, p2-1 and so on, which is how firstId() shows whose rows are on screen.
    for (int i = 0; i < rows; ++i)
        ledger.append(entryJson(QStringLiteral("p%1-%2").arg(pageNumber).arg(i), 1));
    QJsonObject reply { { "balance", 10 }, { "frozen", 0 }, { "ledger", ledger } };
    // Only an undefined value leaves the key out. A default QJsonValue() is null, not undefined,
    // and goes in as a null total.
    if (!total.isUndefined())
        reply.insert("total", total);
    return reply;
}

// Gives an empty string for no rows, so it can be called at any point of a load.
QString firstId(const LedgerController& ledger)
{
    const QVariantList rows = ledger.rows();
    return rows.isEmpty() ? QString() : rows.first().toMap().value("id").toString();
}

} // namespace

class LedgerControllerTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    // At most seven numbers are offered, with the current page in the middle where there is room.
    // Near either end the window is shifted, not shortened.
    void pageNumbers_data()
    {
        QTest::addColumn<qint64>("page");
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QList<qint64>>("numbers");
        QTest::newRow("20 pages, page 1") << qint64(1) << qint64(20) << QList<qint64> { 1, 2, 3, 4, 5, 6, 7 };
        QTest::newRow("20 pages, page 2") << qint64(2) << qint64(20) << QList<qint64> { 1, 2, 3, 4, 5, 6, 7 };
        // Three on each side: 10 - 3 = 7 up to 10 + 3 = 13.
        QTest::newRow("20 pages, page 10") << qint64(10) << qint64(20) << QList<qint64> { 7, 8, 9, 10, 11, 12, 13 };
        // Centred, the window would run to 23, so it moves back by three and ends at 20.
        QTest::newRow("20 pages, page 20") << qint64(20) << qint64(20) << QList<qint64> { 14, 15, 16, 17, 18, 19, 20 };
        QTest::newRow("8 pages, page 8") << qint64(8) << qint64(8) << QList<qint64> { 2, 3, 4, 5, 6, 7, 8 };
        // With fewer than seven pages, just the existing ones are listed.
        QTest::newRow("2 pages") << qint64(2) << qint64(2) << QList<qint64> { 1, 2 };
    }
    void pageNumbers()
    {
        QFETCH(qint64, page);
        QFETCH(qint64, count);
        QTEST(LedgerController::pageNumbers(page, count), "numbers");
    }

    void amountText_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("gain") << qint64(1) << "+1";
        // Zero takes no sign, although it is coloured like a gain.
        QTest::newRow("zero") << qint64(0) << "0";
        QTest::newRow("loss") << qint64(-1) << "-1";
    }
    void amountText()
    {
        QFETCH(qint64, amount);
        QTEST(LedgerController::amountText(amount), "text");
        // Zero counts with the gains: lime, not secondary.
        LedgerEntry entry;
        entry.amount = amount;
        QCOMPARE(LedgerController::rowOf(entry).value("negative").toBool(), amount < 0);
    }

    // Demo mode pages through the 46 built-in entries without a request.
    void demoPages()
    {
        AppState state;
        state.enterDemoMode();
        LedgerController ledger;
        ledger.setAppState(&state);
        // In demo mode the rows are there when load() returns, so nothing is awaited before the
        // checks.
        ledger.load();
        QCOMPARE(ledger.countText(), "共 46 条");
        // 46 entries at 20 a page make pages of 20, 20 and 6.
        QCOMPARE(ledger.pageCount(), 3);
        QCOMPARE(ledger.rows().size(), 20);
        // The newest entry comes first: #46 opens page 1 and #1 closes page 3.
        QCOMPARE(ledger.rows().first().toMap().value("remark").toString(), "注册赠送 · #46");
        ledger.goToPage(2);
        QCOMPARE(ledger.rows().size(), 20);
        ledger.goToPage(3);
        const QVariantList last = ledger.rows();
        QCOMPARE(last.size(), 6);
        QCOMPARE(last.last().toMap().value("remark").toString(), "注册赠送 · #1");
        QVERIFY(!ledger.loading());
        QCOMPARE(ledger.balance(), 999);
        QCOMPARE(ledger.frozen(), 0);
        // A request sent by mistake could still be on its way, so the service is synced before the
        // count of zero is trusted.
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    // Page 0, the current page and one past the end send nothing.
    void outOfRangeSendsNothing()
    {
        // 21 entries are the smallest total that needs a second page, so page 3 is the first one
        // out of range.
        service.route("GET", "/api/credits", FakeReply::ok(pageJson(1, 20, 21)));
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        ledger.load();
        QTRY_VERIFY(!ledger.loading());
        QCOMPARE(ledger.pageCount(), 2);
        QCOMPARE(ledger.pageNumbers(), QList<qint64>({ 1, 2 }));
        const RecordedRequest first = service.requests().first();
        QCOMPARE(first.rawPath, "/api/credits?page=1&pageSize=20");
        // Page 1 is the one shown, so asking for it again is ignored just like 0 and 3.
        for (qint64 n : { 0, 1, 3 })
            ledger.goToPage(n);
        QVERIFY(fixture.sync());
        // The one request is the first load.
        QCOMPARE(service.count("GET", "/api/credits"), 1);
        QCOMPARE(ledger.page(), 1);
    }

    void recordCount_data()
    {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("count");
        QTest::addColumn<qint64>("pages");
        QTest::addColumn<int>("rows");
        // The page holds 20 rows, but the count is the service's 45, and (45 - 1) / 20 + 1 = 3
        // pages.
        QTest::newRow("total counts, not the page") << pageJson(1, 20, 45) << "共 45 条" << qint64(3) << 20;
        // With a null total the rows received are counted instead.
        QTest::newRow("no total: the rows") << pageJson(1, 12, QJsonValue()) << "共 12 条" << qint64(1) << 12;
        // An empty ledger still has one page, and its count is a known 0, not an empty text.
        QTest::newRow("total 0, nothing") << pageJson(1, 0, 0) << "共 0 条" << qint64(1) << 0;
        // The page count must be worked out as (total - 1) / 20 + 1; the usual total + 19 would
        // overflow at the largest qint64.
        QTest::newRow("huge total saturates nothing") << pageJson(1, 1, std::numeric_limits<qint64>::max())
                                                      << QString("共 %1 条").arg(std::numeric_limits<qint64>::max())
                                                      << (std::numeric_limits<qint64>::max() - 1) / 20 + 1 << 1;
    }
    void recordCount()
    {
        QFETCH(QJsonObject, reply);
        service.route("GET", "/api/credits", FakeReply::ok(reply));
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        ledger.load();
        // This wait relies on load() having raised the flag by the time it returns; otherwise it
        // would pass before the reply.
        QTRY_VERIFY(!ledger.loading());
        QTEST(ledger.countText(), "count");
        QTEST(ledger.pageCount(), "pages");
        QTEST(int(ledger.rows().size()), "rows");
        QCOMPARE(ledger.error(), QString());
    }

    // Quick page changes: page 2 answering after page 3 leaves page 3's rows
    // under "3", and the spinner stays until page 3 answers.
    void lateReplyOfAnotherPageIsDropped()
    {
        // A total of 100 makes five pages, so pages 2 and 3 are both within range.
        service.route("GET", "/api/credits", FakeReply::ok(pageJson(1, 20, 100)));
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        ledger.load();
        QTRY_VERIFY(!ledger.loading());

        service.reset();
        service.routeHandler("GET", "/api/credits", [](const RecordedRequest& request) {
            // Answers with the page that was asked for and holds it back, so the test decides when
            // each reply leaves.
            const int n = request.query.queryItemValue("page").toInt();
            return FakeReply::ok(pageJson(n, 20, 100)).heldBack();
        });
        ledger.goToPage(2);
        // Page 2's request must have arrived before page 3 is asked for, or the order of the held
        // replies would be left to chance.
        QVERIFY(service.waitForHeld("GET", "/api/credits", 1));
        ledger.goToPage(3);
        QVERIFY(service.waitForHeld("GET", "/api/credits", 2));
        QCOMPARE(ledger.page(), 3);
        QVERIFY(ledger.loading());

        // Held replies go out in arrival order: page 2 first.
        QVERIFY(service.release("GET", "/api/credits"));
        // Gives the dropped reply time to reach the client, so the checks below would notice if it
        // had been taken.
        QVERIFY(fixture.sync());
        QVERIFY(ledger.loading());
        // The rows are still those of page 1, although page() already says 3: the number changes
        // at the click, the rows with the answer.
        QCOMPARE(firstId(ledger), "p1-0");
        QVERIFY(service.release("GET", "/api/credits"));
        QTRY_VERIFY(!ledger.loading());
        QCOMPARE(firstId(ledger), "p3-0");
        QCOMPARE(ledger.page(), 3);
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("error");
        // Valid JSON with status 200, but the balance is text where a number belongs, so decoding
        // the reply fails.
        QTest::newRow("unreadable reply")
            << FakeReply::ok(QJsonObject { { "balance", "x" } }) << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
        QTest::newRow("service message") << FakeReply::fail(500, "账本维护中") << "账本维护中";
    }
    // A failed page keeps the last good figures and its asked-for number.
    void failures()
    {
        QFETCH(FakeReply, reply);
        service.route("GET", "/api/credits", FakeReply::ok(pageJson(1, 20, 60)));
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        ledger.load();
        QTRY_VERIFY(!ledger.loading());
        // Replaces the good route after page 1 is shown, so there are earlier figures to keep.
        service.route("GET", "/api/credits", reply);
        ledger.goToPage(2);
        QTRY_VERIFY(!ledger.loading());
        QTEST(ledger.error(), "error");
        // Page 2 stays selected, so trying again would ask for page 2 and not go back to page 1.
        QCOMPARE(ledger.page(), 2);
        QCOMPARE(ledger.countText(), "共 60 条");
        QCOMPARE(ledger.pageCount(), 3);
    }

    // A first load that fails shows its text and no count: the account's
    // entries are unknown, not none. Trying again ("重试", or the window's
    // refresh command) loads the page shown, and the count comes with it.
    void firstLoadFailureThenRecovery_data()
    {
        QTest::addColumn<FakeReply>("failure");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("byRefresh");
        FakeReply dropped = FakeReply::ok(pageJson(1, 20, 27));
        // The connection breaks in the middle of a good reply, which gives the network text and
        // not the one for unreadable data.
        dropped.dropMidReply = true;
        const QString network = QStringLiteral("网络连接失败，请检查网络后重试");
        QTest::newRow("dropped, retry") << dropped << network << false;
        QTest::newRow("dropped, refresh") << dropped << network << true;
        QTest::newRow("500, refresh") << FakeReply::fail(500, "账本维护中") << "账本维护中" << true;
        // Cut off inside a value, so it is a complete HTTP reply that does not parse.
        QTest::newRow("bad JSON, retry") << FakeReply::json(200, "{\"ok\": tr")
                                         << "服务返回了无法识别的数据（HTTP 200），请稍后重试" << false;
    }
    void firstLoadFailureThenRecovery()
    {
        QFETCH(FakeReply, failure);
        QFETCH(QString, error);
        QFETCH(bool, byRefresh);
        service.route("GET", "/api/credits", failure);
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        // An empty text stands for "not known"; a ledger known to be empty would say "共 0 条".
        QCOMPARE(ledger.countText(), QString()); // nothing known while the first page loads
        ledger.load();
        QTRY_VERIFY(!ledger.loading());
        QCOMPARE(ledger.error(), error);
        QCOMPARE(ledger.countText(), QString());

        // Still failing: the refresh reports it, and still no count.
        if (byRefresh) {
            // The outcome carries the same text as error(), so the refresh command and the page
            // tell the user the same thing.
            QCOMPARE(awaitTask(ledger.reloadSection()), RefreshOutcome::failed(error));
            QCOMPARE(ledger.countText(), QString());
        }

        // From here on the service answers, and the same action that failed before has to clear
        // the error.
        service.route("GET", "/api/credits", FakeReply::ok(pageJson(1, 20, 27)));
        if (byRefresh) {
            QCOMPARE(awaitTask(ledger.reloadSection()), RefreshOutcome::done());
        } else {
            ledger.load();
            QTRY_VERIFY(!ledger.loading());
        }
        QCOMPARE(ledger.error(), QString());
        QCOMPARE(ledger.countText(), "共 27 条");
        QCOMPARE(int(ledger.rows().size()), 20);
        const QList<RecordedRequest> asked = service.requestsTo("GET", "/api/credits");
        // The failure left the page number at 1, and the retry asks for that page.
        QCOMPARE(asked.last().query.queryItemValue("page"), "1");
    }

    // The refresh command reloads the page shown, not page 1, and sends
    // nothing in demo mode.
    void refreshReloadsThePageShown()
    {
        service.routeHandler("GET", "/api/credits", [](const RecordedRequest& request) {
            return FakeReply::ok(pageJson(request.query.queryItemValue("page").toInt(), 20, 60));
        });
        AppState state;
        LedgerController ledger;
        ledger.setAppState(&state);
        // The cast succeeds only if the controller declares the interface to Qt's meta-object
        // system; inheriting from it is not enough.
        QVERIFY(qobject_cast<SectionReloader*>(&ledger));
        ledger.load();
        QTRY_VERIFY(!ledger.loading());
        ledger.goToPage(2);
        QTRY_VERIFY(!ledger.loading());
        QCOMPARE(awaitTask(ledger.reloadSection()), RefreshOutcome::done());
        QCOMPARE(service.requestsTo("GET", "/api/credits").last().query.queryItemValue("page"), "2");
        // The id shows that the rows on screen are page 2's, beyond the request having asked for
        // it.
        QCOMPARE(firstId(ledger), "p2-0");

        // Forgets the requests made so far, so the zero below speaks for demo mode alone.
        service.reset();
        state.enterDemoMode();
        // Reports success even though nothing was fetched, so a refresh in demo mode shows no
        // failure.
        QCOMPARE(awaitTask(ledger.reloadSection()), RefreshOutcome::done());
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }
};

SORVEX_TEST_MAIN(LedgerControllerTest)
#include "tst_ledgercontroller.moc"

/*
 * Checks the drama projects page controller and the list state behind it against a scripted HTTP
 * service. The fixture is begun and ended around each test; a test sets routes, starts a load
 * through the page or the state, waits for it, and compares the visible content, error text and
 * number of requests. Data flows from the service into DramaStore's list, and DramaListState turns
 * that into Empty, Loaded or Failed. The page needs its AppState and store set before start().
 */
#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Features/Drama/DramaListState.h"
#include "Features/Drama/DramaProjectsController.h"
#include "Features/Drama/DramaStore.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The reply for the signed-in user; refreshMe() needs it to give the AppState a user, without
// which the page loads nothing.
QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 10 }, { "frozen", 0 } } }, { "demoMode", false } };
}

} // namespace

class DramaProjectsTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers into the fixture, so it has to be declared after it: members are initialised in order
    // of declaration.
    FakeService& service = fixture.service;

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void goCreate_data()
    {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("tab");
        QTest::newRow("from the profile, image tab") << int(AppSection::Profile) << int(CreateTab::Image);
        QTest::newRow("from the gallery, works tab") << int(AppSection::Gallery) << int(CreateTab::Works);
        QTest::newRow("already there") << int(AppSection::Create) << int(CreateTab::Drama);
    }
    // Both "去创作" buttons lead to the create section's drama tab.
    void goCreate()
    {
        QFETCH(int, section);
        QFETCH(int, tab);
        AppState state;
        state.setSection(AppSection(section));
        state.setCreateTab(CreateTab(tab));
        DramaProjectsController page;
        page.setAppState(&state);
        page.goCreate();
        QCOMPARE(state.section(), AppSection::Create);
        QCOMPARE(state.createTab(), CreateTab::Drama);
    }

    // Without a user nothing loads; a failed reload over cards keeps them and
    // shows no error, while over an empty list it shows the message.
    void failedReloadKeepsCards()
    {
        AppState state;
        DramaStore store;
        DramaProjectsController page;
        page.setAppState(&state);
        page.setStore(&store);
        page.start();
        QVERIFY(fixture.sync());
        // start() without a user does not even send the request, and the page counts as empty, not
        // as failed.
        QCOMPARE(service.requests().size(), 0);
        QCOMPARE(page.content(), DramaListState::Content::Empty);

        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(state.refreshMe());
        QVERIFY(state.user().has_value());
        service.route("GET", "/api/drama/projects",
            FakeReply::ok(QJsonObject { { "projects", QJsonArray { FakeService::dramaProjectJson("p1") } } }));
        page.start();
        QTRY_COMPARE(page.content(), DramaListState::Content::Loaded);

        service.route("GET", "/api/drama/projects", FakeReply::fail(500, "漫剧服务维护中"));
        page.start();
        QTRY_VERIFY(!store.list()->listLoading());
        QVERIFY(fixture.sync());
        // One request from the good load and one from the failing one. This proves the reload
        // really went out, so the cards are there despite its failure and not for lack of it.
        QCOMPARE(service.count("GET", "/api/drama/projects"), 2);
        QCOMPARE(page.content(), DramaListState::Content::Loaded);

        // A second store has no cards to fall back on. The failing route is still in place, so the
        // same failure now becomes visible.
        DramaStore empty;
        DramaProjectsController other;
        other.setAppState(&state);
        other.setStore(&empty);
        other.start();
        QTRY_COMPARE(other.content(), DramaListState::Content::Failed);
        QCOMPARE(other.errorText(), "漫剧服务维护中");
    }

    // The state both drama list pages share: whichever load answers last, the
    // newest one's outcome shows, and after a failure nothing stays loading.
    void listStateShowsTheNewestLoad_data()
    {
        // The older reply holds one project and the newer two, so the number of cards tells which
        // reply won; 2 is the count expected when the newer one succeeds.
        addLateReplyRows(
            FakeReply::ok(QJsonObject { { "projects", QJsonArray { FakeService::dramaProjectJson("old") } } }),
            FakeReply::ok(QJsonObject { { "projects",
                QJsonArray { FakeService::dramaProjectJson("a"), FakeService::dramaProjectJson("b") } } }),
            2);
    }
    void listStateShowsTheNewestLoad()
    {
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        QFETCH(int, shown);
        QFETCH(QString, error);
        DramaStore store;
        DramaListState state;
        state.setList(store.list());
        // The loads go through state.load(), so the state's own handling of overlapping loads is
        // tested together with the store's.
        loadOverlapping(service, "GET", "/api/drama/projects", older, newer, overlapping, [&] { return state.load(); });
        QCOMPARE(int(store.list()->projectList().size()), shown);
        // No row expects an empty but successful list, so 0 cards here stands for a failed load.
        QCOMPARE(state.content(), shown > 0 ? DramaListState::Content::Loaded : DramaListState::Content::Failed);
        QCOMPARE(state.errorText(), error);
        QVERIFY(!store.list()->listLoading());
    }
};

SORVEX_TEST_MAIN(DramaProjectsTest)
#include "tst_dramaprojects.moc"

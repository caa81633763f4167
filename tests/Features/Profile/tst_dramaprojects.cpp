/*
 * Checks the profile's drama projects page: its way to the create section, and what it shows when
 * loading is skipped, succeeds or fails. DramaProjectsController takes the user from AppState and
 * its list from a DramaStore, so a test sets both before start(). The store holds the cards, and
 * what it already has decides whether a failure becomes visible.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/State/AppState.h"
#include "Features/Drama/DramaStore.h"
#include "Features/Profile/DramaProjectsController.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// The account reply that gives the state a user, with demo mode off so that projects are requested
// from the service.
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
        QCOMPARE(service.requests().size(), 0);
        // Skipped loading reads as an empty list, not as an error.
        QCOMPARE(page.content(), DramaStore::ListContent::Empty);

        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        // start() needs the user, so the account is awaited before the page starts again.
        awaitTask(state.refreshMe());
        QVERIFY(state.user().has_value());
        service.route("GET", "/api/drama/projects",
            FakeReply::ok(QJsonObject { { "projects", QJsonArray { FakeService::dramaProjectJson("p1") } } }));
        page.start();
        QTRY_COMPARE(page.content(), DramaStore::ListContent::List);

        service.route("GET", "/api/drama/projects", FakeReply::fail(500, "漫剧服务维护中"));
        page.start();
        QTRY_VERIFY(!store.listLoading());
        QVERIFY(fixture.sync());
        // The content is List before and after, so only the count of 2 shows that a second request
        // was really made.
        QCOMPARE(service.count("GET", "/api/drama/projects"), 2);
        QCOMPARE(page.content(), DramaStore::ListContent::List);

        // A fresh store without cards, under the same user and the same failing route: the only
        // difference is that there is nothing to keep, so the message must show.
        DramaStore empty;
        DramaProjectsController other;
        other.setAppState(&state);
        other.setStore(&empty);
        other.start();
        QTRY_COMPARE(other.content(), DramaStore::ListContent::Error);
        QCOMPARE(other.errorText(), "漫剧服务维护中");
    }
};

SORVEX_TEST_MAIN(DramaProjectsTest)
#include "tst_dramaprojects.moc"

#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/AccountListController.h"
#include "Features/Profile/ApiKeysController.h"
#include "Features/Profile/OverviewController.h"
#include "Features/Settings/ServiceStatusStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <vector>

// The loaders of the account pages when their loads overlap: only the newest
// load's outcome shows, whichever answers last, and a failed load leaves no
// busy flag up.

namespace {

enum class Loader { ApiKeys, Boards, CheckIn, ServiceStatus };
enum class Case {
    StaleSuccess, // an older load succeeds after a newer one failed
    StaleFailure, // an older load fails after a newer one succeeded
    Failure, // the only load fails
};

QJsonObject keys(const QString& name)
{
    return QJsonObject { { "keys",
        QJsonArray {
            QJsonObject { { "id", name }, { "name", name }, { "prefix", "nrk_" + name }, { "status", "active" },
                { "scopes", QJsonArray { "generate" } }, { "createdAt", "2026-01-05T06:30:00Z" } } } } };
}

QJsonObject boards(const QString& name)
{
    return QJsonObject { { "boards",
        QJsonArray { QJsonObject { { "id", name }, { "name", name }, { "updatedAt", "2026-01-05T06:30:00Z" } } } } };
}

QJsonObject checkin(const QString& name)
{
    // The name is told by the streak: "old" 3 days, "new" 9.
    return QJsonObject { { "today", "2026-03-01" }, { "todayChecked", false }, { "streak", name == "old" ? 3 : 9 },
        { "totalCheckIns", 20 }, { "totalCredits", 200 }, { "dailyCredits", 10 } };
}

QJsonObject engines(const QString& name)
{
    return QJsonObject { { "engines", QJsonArray { QJsonObject { { "engine", name }, { "ok", true } } } } };
}

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 50 }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

QString firstTitle(const QVariantList& rows, const char* key)
{
    return rows.isEmpty() ? QStringLiteral("(none)") : rows.first().toMap().value(key).toString();
}

} // namespace

Q_DECLARE_METATYPE(Loader)
Q_DECLARE_METATYPE(Case)

class LateRepliesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

    /// One loader under test, seen through what its page shows.
    struct Subject {
        QString path;
        std::function<QJsonObject(const QString&)> data;
        std::function<void()> load;
        /// The visible state: the rows' first title, or the error text.
        std::function<QString()> shown;
        /// Whether a busy flag (spinner) is up.
        std::function<bool()> busy;
        /// Waits until every reply the service sent has been taken in.
        std::function<void()> settle;
    };

    std::unique_ptr<AppState> state;
    std::unique_ptr<ApiKeysController> apiKeys;
    std::unique_ptr<AccountListController> boardList;
    std::unique_ptr<OverviewController> overview;
    std::unique_ptr<ServiceStatusStore> status;
    std::vector<QCoro::Task<>> refreshes;

    Subject subject(Loader loader)
    {
        const auto sync = [this] { QVERIFY(fixture.sync()); };
        state = std::make_unique<AppState>();
        switch (loader) {
        case Loader::ApiKeys:
            apiKeys = std::make_unique<ApiKeysController>();
            apiKeys->setAppState(state.get());
            return { "/api/keys", keys, [this] { apiKeys->load(); },
                [this] { return apiKeys->error().isEmpty() ? firstTitle(apiKeys->rows(), "name") : apiKeys->error(); },
                [this] { return apiKeys->isLoading(); }, sync };
        case Loader::Boards:
            boardList = std::make_unique<AccountListController>();
            boardList->setAppState(state.get());
            return { "/api/boards", boards, [this] { boardList->load(); },
                [this] {
                    return boardList->error().isEmpty() ? firstTitle(boardList->rows(), "title") : boardList->error();
                },
                [this] { return boardList->loading(); }, sync };
        case Loader::CheckIn:
            // The page's start refreshes the session, then loads the check-in state.
            service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
            overview = std::make_unique<OverviewController>();
            overview->setAppState(state.get());
            return { "/api/checkin", checkin, [this] { overview->start(); },
                [this] {
                    if (!overview->checkin())
                        return QStringLiteral("(none)");
                    return overview->checkin()->streak == 3 ? QStringLiteral("old") : QStringLiteral("new");
                },
                [this] { return overview->checking(); }, sync };
        case Loader::ServiceStatus:
            status = std::make_unique<ServiceStatusStore>();
            // Its own network manager: the refreshes themselves say when they are done.
            return { "/api/status", engines, [this] { refreshes.push_back(status->refresh()); },
                [this] {
                    if (status->phase() == ServiceStatusStore::Phase::Failed)
                        return status->message();
                    return status->status().engines.isEmpty() ? QStringLiteral("(none)")
                                                              : status->status().engines.first().engine;
                },
                [this] { return status->phase() == ServiceStatusStore::Phase::Loading; },
                [this] {
                    for (QCoro::Task<>& refresh : refreshes)
                        awaitTask(std::move(refresh));
                    refreshes.clear();
                } };
        }
        return {};
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        ToastCenter::shared().dismiss();
    }
    void cleanup()
    {
        refreshes.clear();
        apiKeys.reset();
        boardList.reset();
        overview.reset();
        status.reset();
        state.reset();
        fixture.end();
    }

    void onlyTheNewestLoadShows_data()
    {
        QTest::addColumn<Loader>("loader");
        QTest::addColumn<Case>("kase");
        const QList<std::pair<const char*, Loader>> loaders { { "api keys", Loader::ApiKeys },
            { "boards", Loader::Boards }, { "check-in", Loader::CheckIn },
            { "service status", Loader::ServiceStatus } };
        for (const auto& [name, loader] : loaders) {
            QTest::addRow("%s: stale success", name) << loader << Case::StaleSuccess;
            QTest::addRow("%s: stale failure", name) << loader << Case::StaleFailure;
            QTest::addRow("%s: failure lowers every flag", name) << loader << Case::Failure;
        }
    }
    void onlyTheNewestLoadShows()
    {
        QFETCH(Loader, loader);
        QFETCH(Case, kase);
        const Subject page = subject(loader);
        // The check-in card shows nothing for a failed load; the others show its text.
        const QString failed = loader == Loader::CheckIn ? QStringLiteral("(none)") : QStringLiteral("新的失败");

        if (kase == Case::Failure) {
            service.route("GET", page.path, FakeReply::fail(500, "新的失败"));
            page.load();
            QTRY_COMPARE(service.count("GET", page.path), 1);
            QTRY_COMPARE(page.shown(), failed);
            page.settle();
            QVERIFY(!page.busy());
            QCOMPARE(page.shown(), failed);
            return;
        }

        const bool staleSucceeds = kase == Case::StaleSuccess;
        const FakeReply stale
            = (staleSucceeds ? FakeReply::ok(page.data("old")) : FakeReply::fail(500, "旧的失败")).heldBack();
        const FakeReply newer = staleSucceeds ? FakeReply::fail(500, "新的失败") : FakeReply::ok(page.data("new"));
        const QString expected = staleSucceeds ? failed : QStringLiteral("new");
        service.routeSequence("GET", page.path, { stale, newer });

        page.load();
        QVERIFY(service.waitForHeld("GET", page.path));
        page.load();
        QTRY_COMPARE(service.count("GET", page.path), 2);
        QTRY_VERIFY(!page.busy());
        QVERIFY(fixture.sync()); // the check-in card has no spinner to wait for
        QCOMPARE(page.shown(), expected);

        QVERIFY(service.release("GET", page.path));
        page.settle();
        QCOMPARE(page.shown(), expected);
        QVERIFY(!page.busy());
    }
};

SORVEX_TEST_MAIN(LateRepliesTest)
#include "tst_latereplies.moc"

/*
 * Runs six different loaders through one shared check of overlapping loads. For each, subject()
 * builds a fresh state and a single controller and wraps them in a LoaderSubject: the path, a
 * reply builder, and functions that start a load, read what is shown, read the busy flag and wait
 * for the end. Replies are built from a name such as "old" or "new", and the reading function
 * gives that name back, so the check can tell whose reply won without knowing the controller. The
 * functions work on members of the test object, which cleanup() releases after each row.
 */
#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/AccountListController.h"
#include "Features/Profile/ApiKeysController.h"
#include "Features/Profile/LedgerController.h"
#include "Features/Profile/NotificationsController.h"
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

// Each value selects one branch of subject(); a new loader needs a value, a branch, a reset in
// cleanup() and a row in the data function.
enum class Loader { ApiKeys, Boards, CheckIn, ServiceStatus, Ledger, Notifications };

// The name stands as both id and name of the one key, so the first row on the page tells which
// load it came from.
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

// Any name but "old" gives 9, and subject() turns the streak back into a name, so the two places
// must agree on the number 3.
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

// Here the entry's id carries the name, as subject() reads the "id" value of the first row.
QJsonObject ledger(const QString& name)
{
    return QJsonObject { { "balance", 10 }, { "frozen", 0 }, { "total", 1 },
        { "ledger", QJsonArray { QJsonObject { { "id", name }, { "amount", 1 }, { "type", "CHECKIN" } } } } };
}

QJsonObject notifications(const QString& name)
{
    return QJsonObject { { "unreadCount", 1 }, { "total", 1 }, { "page", 1 }, { "pageSize", 20 },
        { "items",
            QJsonArray { QJsonObject { { "id", name }, { "scope", "personal" }, { "type", "generation" },
                { "title", name }, { "content", "内容" }, { "read", false } } } } };
}

// Answers the session refresh that comes before the check-in request in the overview page's start.
QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 50 }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

// The marker keeps an empty list apart from a row that lacks the key, which would give an empty
// string. The key differs by page: "name", "title" or "id".
QString firstTitle(const QVariantList& rows, const char* key)
{
    return rows.isEmpty() ? QStringLiteral("(none)") : rows.first().toMap().value(key).toString();
}

} // namespace

// Stands outside the unnamed namespace because the macro specialises a Qt template, which has to
// be done at global scope.
Q_DECLARE_METATYPE(Loader)

class LateRepliesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;

    // Stands above the controllers that are handed a pointer to it, so it is also destroyed after
    // them.
    std::unique_ptr<AppState> state;
    std::unique_ptr<ApiKeysController> apiKeys;
    std::unique_ptr<AccountListController> boardList;
    std::unique_ptr<OverviewController> overview;
    std::unique_ptr<ServiceStatusStore> status;
    std::unique_ptr<LedgerController> ledgerPage;
    std::unique_ptr<NotificationsController> centre;
    // Keeps the tasks of status refreshes until they are awaited; load functions of the other
    // loaders return nothing to keep.
    std::vector<QCoro::Task<>> refreshes;

    // Creates the controller as a member and not as a local, because the returned functions reach
    // it through this long after subject() has returned.
    LoaderSubject subject(Loader loader)
    {
        // QVERIFY returns without a value, so it fits in this void lambda but not in subject()
        // itself. A failure is recorded and leaves just the lambda.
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
        case Loader::CheckIn: {
            // The page's start refreshes the session, then loads the check-in state.
            service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
            overview = std::make_unique<OverviewController>();
            overview->setAppState(state.get());
            LoaderSubject page { "/api/checkin", checkin, [this] { overview->start(); },
                [this] {
                    // There is nothing to read until a load has succeeded, so this is asked before
                    // the streak.
                    if (!overview->checkin())
                        return QStringLiteral("(none)");
                    return overview->checkin()->streak == 3 ? QStringLiteral("old") : QStringLiteral("new");
                },
                [this] { return overview->checking(); }, sync };
            page.failed = QStringLiteral("(none)"); // the card shows nothing for a failed load
            return page;
        }
        case Loader::ServiceStatus:
            status = std::make_unique<ServiceStatusStore>();
            // Its own network manager: the refreshes themselves say when they are done.
            return { "/api/status", engines, [this] { refreshes.push_back(status->refresh()); },
                [this] {
                    // In the failed phase the message is what shows, even if engines from an
                    // earlier load are still held.
                    if (status->phase() == ServiceStatusStore::Phase::Failed)
                        return status->message();
                    return status->status().engines.isEmpty() ? QStringLiteral("(none)")
                                                              : status->status().engines.first().engine;
                },
                [this] { return status->phase() == ServiceStatusStore::Phase::Loading; },
                [this] {
                    // Awaits each refresh started so far, in order of start. The tasks are moved
                    // from by this, so the list is cleared before more are added.
                    for (QCoro::Task<>& refresh : refreshes)
                        awaitTask(std::move(refresh));
                    refreshes.clear();
                } };
        case Loader::Ledger:
            ledgerPage = std::make_unique<LedgerController>();
            ledgerPage->setAppState(state.get());
            return { "/api/credits", ledger, [this] { ledgerPage->load(); },
                [this] {
                    return ledgerPage->error().isEmpty() ? firstTitle(ledgerPage->rows(), "id") : ledgerPage->error();
                },
                [this] { return ledgerPage->loading(); }, sync };
        case Loader::Notifications: {
            centre = std::make_unique<NotificationsController>();
            centre->setAppState(state.get());
            // Agrees with the pageSize of 20 in the scripted reply.
            centre->setPageSize(20);
            // For this page appear() is the load; calling it again starts the overlapping one.
            LoaderSubject page { "/api/notifications", notifications, [this] { centre->appear(); },
                [this] {
                    if (!centre->error().isEmpty())
                        return centre->error();
                    const QList<NRNotificationItem> items = centre->items()->items();
                    return items.isEmpty() ? QStringLiteral("(none)") : items.first().title;
                },
                [this] { return centre->isLoading(); }, sync };
            page.asksAfterOlder = true;
            return page;
        }
        }
        // Each enumerator returns inside the switch; this gives the function a value on the path
        // after it.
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
        // The refreshes were started on the status store, so they go before it. Resetting a
        // controller that the row never created does nothing, and the state goes after the
        // controllers that point to it.
        refreshes.clear();
        apiKeys.reset();
        boardList.reset();
        overview.reset();
        status.reset();
        ledgerPage.reset();
        centre.reset();
        state.reset();
        fixture.end();
    }

    void onlyTheNewestLoadShows_data()
    {
        // Crosses each loader with the late cases, so one row is one loader in one order of
        // answers. It has to supply the "loader" and "kase" columns fetched below.
        addLateCaseRows<Loader>({ { "api keys", Loader::ApiKeys }, { "boards", Loader::Boards },
            { "check-in", Loader::CheckIn }, { "service status", Loader::ServiceStatus }, { "ledger", Loader::Ledger },
            { "notifications", Loader::Notifications } });
    }
    void onlyTheNewestLoadShows()
    {
        QFETCH(Loader, loader);
        QFETCH(LateCase, kase);
        // The routes for the loader's path are set by the shared check; subject() sets one only
        // for the session refresh that the overview page needs on the way.
        checkOnlyTheNewestLoadShows(
            service, [this] { return fixture.sync(); }, subject(loader), kase);
    }
};

SORVEX_TEST_MAIN(LateRepliesTest)
#include "tst_latereplies.moc"

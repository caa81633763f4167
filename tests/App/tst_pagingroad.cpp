/*
 * Walks one app run per appearance row through three paged lists and makes the second page of each
 * fail in its own way. The gallery and notification handlers read one local flag at every request,
 * so flipping it changes the next reply without new routes; the library fails because the service
 * is taken down. After each failure the test clock jumps ahead and the recorded requests are
 * counted, and then a click on the footer's retry has to bring the page.
 */
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Features/Enterprise/EnterpriseStore.h"
#include "Features/Profile/ProfileController.h"
#include "Shared/APIError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
constexpr int kWait = SORVEX_TEST_WAIT_MS;
const QString kAssets = QStringLiteral("/api/enterprise/assets");
const QString kNotifications = QStringLiteral("/api/notifications");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", 2400 }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

// The numbering runs on across pages: the first work of page 2 gets (2 - 1) * 12 + 0 + 1 = 13,
// with the id w2-0. Page 3 is the first to report that nothing follows.
QJsonObject galleryPage(int number)
{
    QJsonArray works;
    for (int i = 0; i < 12; ++i)
        works.append(QJsonObject { { "id", QStringLiteral("w%1-%2").arg(number).arg(i) },
            { "num", (number - 1) * 12 + i + 1 }, { "prompt", QStringLiteral("雨夜霓虹街角的第 %1 张").arg(i) },
            { "model", "seedream-pro" }, { "size", "1024x1024" }, { "likeCount", i } });
    return QJsonObject { { "total", 36 }, { "page", number }, { "pageSize", 12 }, { "hasMore", number < 3 },
        { "works", works } };
}

// Page 2 starts at id a24 with title number 25, so no id repeats one of page 1. Two pages make 48
// of the 60 announced.
QJsonObject assetPage(int number)
{
    QJsonArray items;
    for (int i = 0; i < 24; ++i)
        items.append(FakeService::enterpriseAssetJson(QStringLiteral("a%1").arg((number - 1) * 24 + i), "image",
            QStringLiteral("素材 %1").arg((number - 1) * 24 + i + 1)));
    return FakeService::enterprisePageJson(items, 60, number);
}

// Rows 0 to 2 are unread, which on page 1 agrees with the unread count of 3. After two pages 40 of
// 45 are loaded, so there is still more to ask for.
QJsonObject notificationPage(int number)
{
    QJsonArray items;
    for (int i = 0; i < 20; ++i)
        items.append(QJsonObject { { "id", QStringLiteral("n%1-%2").arg(number).arg(i) }, { "scope", "personal" },
            { "type", "generation" }, { "title", QStringLiteral("你的图片已成像 %1").arg(i) },
            { "content", "「雨夜霓虹」已完成，点击查看大图。" }, { "read", i > 2 } });
    return QJsonObject { { "unreadCount", 3 }, { "total", 45 }, { "page", number }, { "pageSize", 20 },
        { "items", items } };
}

// Counts the GET requests the service has recorded for one page of a path. A request without a
// page parameter reads as page 0, so it does not count towards page 2.
int pagesAsked(const FakeService& service, const QString& path, int page)
{
    int n = 0;
    for (const RecordedRequest& request : service.requestsTo("GET", path))
        n += request.query.queryItemValue("page").toInt() == page;
    return n;
}

QString footerFailure(QQuickWindow* window)
{
    QQuickItem* text = findVisible(window, "pageFooterFailure");
    return text ? text->property("text").toString() : QString();
}

/// Scrolls the view of that name to its end, as a user does to page on.
void scrollToEnd(QQuickWindow* window, const char* name)
{
    // The item is looked up again after the wait, because the wait runs the event loop. On a
    // timeout the macro returns from this helper only, and the caller goes on.
    QTRY_VERIFY_WITH_TIMEOUT(findVisible(window, name), kWait);
    QMetaObject::invokeMethod(findVisible(window, name), "positionViewAtEnd");
}
} // namespace

// Lists that page, through the real window, when a later page fails: the
// gallery's latest feed (the service answering 500), the enterprise library
// (the service gone, then back) and the notification centre (bad JSON). Each
// says why under the list with "重试", asks nothing more while nobody acts or
// once its page is left, and "重试" brings the page. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every failed page.
class PagingRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    RoadShots shots { QStringLiteral("paging-") };

    /// Nobody acts for ten minutes; then what was sent has arrived.
    void nobodyActs()
    {
        // The clock moves before the sync rounds, so that a request set off by a timer falling due
        // can still be counted by the caller.
        fixture.clock().advance(10 * 60 * 1000);
        for (int i = 0; i < 3; ++i)
            QVERIFY(fixture.sync());
    }

private Q_SLOTS:
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void failedPages_data() { addAppearanceRows(); }
    void failedPages()
    {
        QFETCH(QString, appearance);
        bool fails = true;
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        service.route("GET", "/api/referral/stats", FakeReply::fail(404, "无"));
        service.route("GET", "/api/gallery/for-you",
            FakeReply::ok(QJsonObject { { "mode", "hot" }, { "works", QJsonArray {} } }));
        // Page 1 succeeds whatever the flag says, so the list has rows before its second page
        // fails.
        service.routeHandler("GET", "/api/gallery", [&fails](const RecordedRequest& request) {
            const int number = request.query.queryItemValue("page").toInt();
            return number > 1 && fails ? FakeReply::fail(500, QStringLiteral("服务繁忙，请稍后重试"))
                                       : FakeReply::ok(galleryPage(number));
        });
        service.routeHandler("GET", kAssets, [](const RecordedRequest& request) {
            return FakeReply::ok(assetPage(request.query.queryItemValue("page").toInt()));
        });
        // A cut-off body under status 200: the request itself succeeds and only parsing can fail.
        // The message checked later names that status.
        service.routeHandler("GET", kNotifications, [&fails](const RecordedRequest& request) {
            const int number = request.query.queryItemValue("page").toInt();
            return number > 1 && fails ? FakeReply::json(200, R"({"ok": tr)") : FakeReply::ok(notificationPage(number));
        });

        RoadRun run;
        SorvexApplication::Options options;
        options.section = AppSection::Gallery;
        QVERIFY(run.start(appearance, options));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        GalleryStore* gallery = run.app->galleryStore();

        // The gallery's latest feed: page 2 fails once, and says so.
        clickVisible(run.window, "feedTab1");
        QTRY_COMPARE_WITH_TIMEOUT(gallery->works().size(), 12, kWait);
        scrollToEnd(run.window, "latestFeed");
        QTRY_COMPARE_WITH_TIMEOUT(footerFailure(run.window), QStringLiteral("服务繁忙，请稍后重试"), kWait);
        // The failure text shows up after the first scroll, so a second one brings it into view
        // for the shot. The count below covers this scroll too: it must not ask for page 2 again.
        scrollToEnd(run.window, "latestFeed");
        shots.take(run, "gallery-failed-page");
        nobodyActs();
        QCOMPARE(pagesAsked(service, "/api/gallery", 2), 1);
        // Left for other sections, nothing asks either.
        run.app->appState()->setSection(AppSection::Profile);
        run.app->appState()->setSection(AppSection::Home);
        nobodyActs();
        QCOMPARE(pagesAsked(service, "/api/gallery", 2), 1);
        // Back in the gallery, "重试" brings the page.
        fails = false;
        run.app->appState()->setSection(AppSection::Gallery);
        QVERIFY(RoadShots::settle(run.window));
        scrollToEnd(run.window, "latestFeed");
        // The click needs a view at rest after the section change and the scroll.
        QVERIFY(RoadShots::settle(run.window));
        clickVisible(run.window, "pageFooterRetry");
        // At least 24, not exactly: page 3 answers as well by now, and a list standing at its end
        // may already have gone on to 36.
        QTRY_VERIFY_WITH_TIMEOUT(gallery->works().size() >= 24, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(footerFailure(run.window).isEmpty(), kWait);

        // The enterprise library: the service is gone when page 2 is asked for.
        run.app->appState()->setSection(AppSection::Profile);
        auto* profile = run.window->findChild<ProfileController*>();
        QVERIFY(profile);
        profile->select(ProfileController::routeForPage(QStringLiteral("enterprise")));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->enterpriseStore()->items().size(), 24, kWait);
        service.goAway();
        scrollToEnd(run.window, "enterpriseGrid");
        QTRY_COMPARE_WITH_TIMEOUT(footerFailure(run.window), APIError::networkFailureText, kWait);
        scrollToEnd(run.window, "enterpriseGrid");
        shots.take(run, "enterprise-failed-page");
        // The service is back before the quiet time starts, so an unasked retry would reach it and
        // be counted.
        QVERIFY(service.comeBack());
        nobodyActs();
        // Zero here against one for the gallery: the failed request found no service and was never
        // recorded, while a request answered with 500 is.
        QCOMPARE(pagesAsked(service, kAssets, 2), 0);
        QCOMPARE(run.app->enterpriseStore()->items().size(), 24);
        clickVisible(run.window, "pageFooterRetry");
        QTRY_COMPARE_WITH_TIMEOUT(run.app->enterpriseStore()->items().size(), 48, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(footerFailure(run.window).isEmpty(), kWait);

        // The notification centre: page 2 comes as bad JSON.
        fails = true;
        // The flag is up before the page opens, yet page 1 still loads, as the handler fails only
        // later pages.
        profile->select(ProfileController::routeForPage(QStringLiteral("notifications")));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "notificationsLoadMore"), kWait);
        clickVisible(run.window, "notificationsLoadMore");
        QTRY_COMPARE_WITH_TIMEOUT(
            footerFailure(run.window), QStringLiteral("服务返回了无法识别的数据（HTTP 200），请稍后重试"), kWait);
        QVERIFY(!findVisible(run.window, "notificationsLoadMore"));
        scrollToEnd(run.window, "notificationsList");
        shots.take(run, "notifications-failed-page");
        nobodyActs();
        QCOMPARE(pagesAsked(service, kNotifications, 2), 1);
        fails = false;
        clickVisible(run.window, "pageFooterRetry");
        // The button returns because 5 of the 45 notifications are still to come.
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "notificationsLoadMore"), kWait);
        QVERIFY(footerFailure(run.window).isEmpty());
        QCOMPARE(pagesAsked(service, kNotifications, 2), 2);
        service.reset(); // the handlers hold this function's locals
        run.expectNoWarnings();
    }
};

SORVEX_TEST_MAIN(PagingRoadTest)
#include "tst_pagingroad.moc"

/*
 * Drives the gallery page's controller, its grid model and the detail controller against a
 * scripted service and a clock moved by hand, then checks which requests went out and what the
 * controllers show. Requests travel from page to store to service, and answers come back as store
 * state that the page turns into a status, a text or a banner. init() routes both feeds to default
 * answers, so a test that needs another answer must route it before the call that fetches.
 * Arrivals are polled for; where nothing should be sent, the test syncs with the service before it
 * counts.
 */
#include "TestMain.h"

#include "Await.h"
#include "FailingPages.h"
#include "ImageFixtures.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GalleryStore.h"
#include "Features/Gallery/GalleryDetailController.h"
#include "Features/Gallery/GalleryGridRows.h"
#include "Features/Gallery/GalleryPageController.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

namespace {

// total and page stay 1 however many ids are given, and also when the reply serves as a second
// page. Only hasMore is varied, to say whether another page follows.
QJsonObject pageJson(const QStringList& ids, bool hasMore = true)
{
    QJsonArray works;
    for (const QString& id : ids)
        works.append(QJsonObject { { "id", id }, { "prompt", "p" }, { "model", "m" }, { "size", "1024x1024" } });
    return QJsonObject { { "total", 1 }, { "page", 1 }, { "pageSize", 12 }, { "hasMore", hasMore },
        { "works", works } };
}

// Leaves num, author, thumb and images unset, so that a test about one of them sets just that
// field. The size is 2:3, taller than wide.
GalleryWork work(const QString& id)
{
    GalleryWork w;
    w.id = id;
    w.prompt = QStringLiteral("雾中城市");
    w.model = QStringLiteral("seedream-pro");
    w.size = QStringLiteral("1024x1536");
    return w;
}

// Decodes fully so that Chinese text compares equal to what was typed. A request without a q item
// yields an empty string, the same as one with an empty q.
QStringList queriesOf(FakeService& service)
{
    QStringList out;
    for (const RecordedRequest& request : service.requestsTo("GET", "/api/gallery"))
        out << request.query.queryItemValue("q", QUrl::FullyDecoded);
    return out;
}

} // namespace

// Qt Test runs init() and cleanup() around each data row, not just around each function, so
// request counts start from zero in every row and no store state carries over.
class GalleryPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Borrowed from the fixture, so it is valid only between init() and cleanup().
    FakeService* service = nullptr;
    // Built with a pointer to appState although declared before it. Implicit member destruction
    // would drop appState first, which is why cleanup() resets the objects by hand.
    std::unique_ptr<GalleryStore> store;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<GalleryPageController> page;

    // Signs in by way of the account request, so appState ends up with a user as read from JSON. A
    // failed check returns from this helper only; the failure is recorded and the calling test
    // runs on.
    void signIn()
    {
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 10 }, { "frozen", 0 } } }, { "demoMode", false } };
        service->route("GET", "/api/auth/me", FakeReply::ok(me));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->user().has_value());
    }

private Q_SLOTS:
    void init()
    {
        fixture = std::make_unique<ServiceFixture>();
        fixture->begin();
        service = &fixture->service;
        // The toast centre is shared by the whole process, so a toast left by an earlier row would
        // show up in this row's text checks.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        store = std::make_unique<GalleryStore>(appState.get());
        page = std::make_unique<GalleryPageController>();
        page->setStore(store.get());
        page->setAppState(appState.get());
        // One work with hasMore true for the latest feed, and an empty but successful answer for
        // the for-you feed. The empty one still counts as loaded, which tabsLoadWhatIsMissing()
        // relies on.
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a" })));
        service->route("GET", "/api/gallery/for-you",
            FakeReply::ok(QJsonObject { { "mode", "hot" }, { "works", QJsonArray {} } }));
    }

    // The page goes first because it was handed pointers to the store and the app state, then the
    // store, which was built on the app state. The fixture ends last, when nothing is left that
    // could still use it. A test may have reset the page already; resetting an empty pointer does
    // nothing.
    void cleanup()
    {
        page.reset();
        store.reset();
        appState.reset();
        fixture->end();
        service = nullptr;
        fixture.reset();
    }

    // The search reaches the store once, 0.4 s after the last change.
    void searchIsDebounced_data()
    {
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("five quick keystrokes")
            << QStringList { "猫", "猫咪", "猫咪在", "猫咪在睡", "猫咪在睡觉" } << "猫咪在睡觉";
        // The text ends where it began, yet one request is still expected, with an empty query.
        QTest::newRow("typed and erased") << QStringList { "a", "ab", "a", "" } << "";
    }
    // Each change restarts the wait. Five keystrokes 300 ms apart span well over 400 ms without a
    // request, which a timer counting from the first key would not allow. After the last change
    // 300 + 99 = 399 ms pass in silence, and one more millisecond sends the search.
    void searchIsDebounced()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, sent);
        for (const QString& text : typed) {
            page->setSearchText(text);
            fixture->clock().advance(300);
        }
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/gallery"), 0);
        fixture->clock().advance(99);
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/gallery"), 0);
        fixture->clock().advance(1);
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 1);
        QCOMPARE(queriesOf(*service), QStringList { sent });
        QCOMPARE(store->query(), sent);
        // Long enough for many more waits of 0.4 s, so a timer that repeated instead of firing
        // once would raise the count.
        fixture->clock().advance(5000);
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/gallery"), 1);
    }

    // Chip 0 stands for no category and is selected exactly when no other choice is in force.
    // Choosing the selected category again clears it, and each of the three steps reloads, even
    // the first, which changes nothing.
    void chipsReloadAndToggle()
    {
        QVariantList chips = page->chips();
        QCOMPARE(chips.size(), 8);
        QCOMPARE(chips.first().toMap().value("label").toString(), QStringLiteral("全部"));
        QVERIFY(chips.first().toMap().value("selected").toBool());
        QCOMPARE(chips.at(6).toMap().value("label").toString(), QStringLiteral("二次元"));

        page->selectAll(); // reloads with nothing selected
        // Each step waits for its own request before the next one, so that the list read at the
        // end lines up with the steps: index 0 is the plain reload, 1 the landscape one, 2 the
        // cleared one.
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 1);
        page->selectCategory(int(GalleryStore::Category::Landscape));
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 2);
        QVERIFY(page->chips().at(3).toMap().value("selected").toBool());
        QVERIFY(!page->chips().first().toMap().value("selected").toBool());
        page->selectCategory(int(GalleryStore::Category::Landscape)); // again: cleared
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 3);
        QVERIFY(page->chips().first().toMap().value("selected").toBool());
        const QList<RecordedRequest> sent = service->requestsTo("GET", "/api/gallery");
        // With no category the parameter is left out altogether, not sent empty.
        QVERIFY(!sent.at(0).query.hasQueryItem("category"));
        QCOMPARE(sent.at(1).query.queryItemValue("category"), QStringLiteral("landscape"));
        QVERIFY(!sent.at(2).query.hasQueryItem("category"));
    }

    void latestStatusTexts_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("text");
        QTest::newRow("quiet") << "" << false << "广场还很安静";
        QTest::newRow("nothing found") << "猫" << false << "没有找到相关作品";
        // The search text is set here too, so this row shows that the error takes precedence over
        // the nothing-found text.
        QTest::newRow("error wins") << "猫" << true << "服务繁忙";
    }
    // An empty list has three possible texts, picked by error first, then by whether there is
    // search text. The rows run through all three with the same steps.
    void latestStatusTexts()
    {
        QFETCH(QString, search);
        QFETCH(bool, fails);
        QFETCH(QString, text);
        // heldBack() applies to the successful reply only, since it binds to that branch of the
        // conditional. The Loading check below therefore runs only when the request does not fail.
        service->route("GET", "/api/gallery",
            fails ? FakeReply::fail(500, "服务繁忙") : FakeReply::ok(pageJson({}, false)).heldBack());
        // The tab is set on the store before start(), so that start() loads the latest feed; left
        // alone, it would load the for-you feed.
        store->setTab(GalleryStore::Tab::Latest);
        page->start();
        if (!fails) {
            QVERIFY(service->waitForHeld("GET", "/api/gallery"));
            QCOMPARE(page->latestStatus(), GalleryPageController::Status::Loading); // the spinner alone
            service->release("GET", "/api/gallery");
        }
        // A first page that fails also ends as Empty, because there are no tiles to show. Failed
        // is the status of a later page, as laterPageFailureWaitsForRetry() checks.
        QTRY_COMPARE(page->latestStatus(), GalleryPageController::Status::Empty);
        // The clock is not advanced after this, so the delayed search cannot run and the text must
        // follow from the typed words alone.
        page->setSearchText(search); // shown before the search runs
        QCOMPARE(page->latestEmptyText(), text);
        // A failed first page offers "重试" under its words, which asks for it again.
        QCOMPARE(page->latestFailure(), fails ? text : QString());
        if (fails) {
            service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a" }, false)));
            page->retryNextPage();
            QTRY_COMPARE(store->works().size(), 1);
            QCOMPARE(page->latestFailure(), QString());
        }
    }

    // A later page that fails keeps the tiles and is told under them; it
    // waits for "重试": the last tile coming into view again and again, and
    // time passing, ask nothing more, even once the service is back.
    void laterPageFailureWaitsForRetry_data() { addFailingPageRows(); }
    // The rows tell two kinds of failure apart: with gone false the service answers page 2 with an
    // error, with gone true it is taken down after page 1, so the request never reaches it. Both
    // must leave the two tiles in place and wait for the retry.
    void laterPageFailureWaitsForRetry()
    {
        const FakeReply failing = failingPageReply();
        QFETCH(bool, gone);
        QFETCH(QString, told);
        bool secondPageFails = true;
        // The handler picks its reply when a request comes in, so clearing secondPageFails later
        // turns the same route from failing to working without a new one being set.
        service->routeHandler("GET", "/api/gallery", [&](const RecordedRequest& request) {
            if (request.query.queryItemValue("page") == "1")
                return FakeReply::ok(pageJson({ "a", "b" }));
            return secondPageFails ? failing : FakeReply::ok(pageJson({ "c" }, false));
        });
        // Both pages are asked for at the same path, so a plain request count would mix them; only
        // the page parameter tells them apart.
        const auto secondPages = [this] {
            int n = 0;
            for (const RecordedRequest& request : service->requestsTo("GET", "/api/gallery"))
                n += request.query.queryItemValue("page") == "2";
            return n;
        };
        store->setTab(GalleryStore::Tab::Latest);
        page->start();
        QTRY_COMPARE(store->works().size(), 2);
        // The works can be in before the loading flag drops, and a tile that appears during a load
        // asks for nothing. Without this wait the next step could be ignored.
        QTRY_VERIFY(!store->isLoading());
        if (gone)
            service->goAway();
        page->tileAppeared(QStringLiteral("b"));
        QTRY_COMPARE(page->latestStatus(), GalleryPageController::Status::Failed);
        QCOMPARE(page->latestFailure(), told);
        QCOMPARE(store->works().size(), 2);

        // Nobody acts, also once the service is back: the last tile comes
        // into view again and again, minutes pass.
        if (gone)
            QVERIFY(service->comeBack());
        // From here on any request for page 2 would succeed and add a third tile, so an unwanted
        // retry could not pass unnoticed.
        secondPageFails = false;
        for (int i = 0; i < 20; ++i) {
            page->tileAppeared(QStringLiteral("b"));
            // Gives work queued by the call a chance to run before the tile appears again.
            QCoreApplication::processEvents();
        }
        fixture->clock().advance(10 * 60 * 1000);
        for (int i = 0; i < 3; ++i)
            QVERIFY(fixture->sync());
        // The failed attempt is counted only if the service was up to receive it: 1 when it
        // answered with an error, 0 when it was gone. The retry below adds one to either, giving 2
        // and 1.
        QCOMPARE(secondPages(), gone ? 0 : 1);
        QCOMPARE(page->latestFailure(), told);
        QVERIFY(!store->isLoading());

        // "重试" asks for the same page, which now arrives.
        page->retryNextPage();
        QTRY_COMPARE(store->works().size(), 3);
        QTRY_COMPARE(page->latestStatus(), GalleryPageController::Status::None);
        QCOMPARE(page->latestFailure(), QString());
        QCOMPARE(secondPages(), gone ? 1 : 2);
        service->reset(); // the handler holds this function's locals
    }

    // Only the feed shown pages: the latest feed's last tile, laid out
    // behind the for-you feed, asks for nothing.
    void hiddenFeedAsksNothing()
    {
        service->route("GET", "/api/gallery", FakeReply::ok(pageJson({ "a", "b" })));
        store->setTab(GalleryStore::Tab::Latest);
        page->start();
        QTRY_COMPARE(store->works().size(), 2);
        QTRY_VERIFY(!store->isLoading());
        page->selectTab(int(GalleryStore::Tab::ForYou));
        // This is the last tile and the answer said that more pages follow, so with the latest
        // feed shown the same call would ask for page 2.
        page->tileAppeared(QStringLiteral("b"));
        QVERIFY(fixture->sync());
        // The for-you feed has a path of its own and is counted separately, so the one request
        // here is the first page of the latest feed.
        QCOMPARE(service->count("GET", "/api/gallery"), 1);
        QVERIFY(!store->isLoading());
    }

    // Three conditions must hold before a tile brings the next page: it is the last one, no load
    // is running, and the service said there is more. Each is broken once here, by a, by the
    // second b and by c.
    void onlyTheLastTilePages()
    {
        service->routeSequence(
            "GET", "/api/gallery", { FakeReply::ok(pageJson({ "a", "b" })), FakeReply::ok(pageJson({ "c" }, false)) });
        store->setTab(GalleryStore::Tab::Latest);
        page->start();
        QTRY_COMPARE(store->works().size(), 2);
        QTRY_VERIFY(!store->isLoading());
        page->tileAppeared(QStringLiteral("a"));
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/gallery"), 1);
        page->tileAppeared(QStringLiteral("b"));
        page->tileAppeared(QStringLiteral("b")); // out of view and back while loading
        QTRY_COMPARE(store->works().size(), 3);
        QTRY_VERIFY(!store->isLoading());
        page->tileAppeared(QStringLiteral("c")); // no page left
        QVERIFY(fixture->sync());
        // One request for the first page and one for the two appearances of b; neither a nor c
        // adds any.
        QCOMPARE(service->count("GET", "/api/gallery"), 2);
    }

    // The two feeds decide differently whether a visit needs a load: the for-you feed goes by its
    // loaded flag, so an empty answer is not asked for again, while the latest feed goes by
    // whether its list is empty.
    void tabsLoadWhatIsMissing()
    {
        page->start(); // for you, seed 0
        QTRY_VERIFY(store->forYouLoaded());
        QCOMPARE(service->count("GET", "/api/gallery/for-you"), 1);
        page->selectTab(int(GalleryStore::Tab::Latest));
        QTRY_COMPARE(service->count("GET", "/api/gallery"), 1);
        QTRY_VERIFY(!store->isLoading());
        page->selectTab(int(GalleryStore::Tab::Latest)); // already selected: nothing
        page->selectTab(int(GalleryStore::Tab::ForYou)); // loaded: nothing
        page->selectTab(int(GalleryStore::Tab::Latest)); // list not empty: nothing
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/gallery/for-you"), 1);
        QCOMPARE(service->count("GET", "/api/gallery"), 1);
    }

    void leavingDuringTheFirstForYouLoad_data()
    {
        QTest::addColumn<bool>("leavePage");
        QTest::newRow("switch to latest") << false;
        QTest::newRow("leave the page") << true;
    }
    // The reply is held back and never released, so the loading flag can only fall because leaving
    // gave up the request. Giving up must look neither like a failure nor like a finished load: no
    // error is set and the feed stays unloaded.
    void leavingDuringTheFirstForYouLoad()
    {
        QFETCH(bool, leavePage);
        service->route("GET", "/api/gallery/for-you",
            FakeReply::ok(QJsonObject { { "mode", "hot" }, { "works", QJsonArray {} } }).heldBack());
        page->start();
        QVERIFY(service->waitForHeld("GET", "/api/gallery/for-you"));
        QCOMPARE(page->forYouStatus(), GalleryPageController::Status::Loading);
        // Destroying the controller has to stop the load as well as a tab switch does, while the
        // store lives on and is checked afterwards.
        if (leavePage)
            page.reset();
        else
            page->selectTab(int(GalleryStore::Tab::Latest));
        QTRY_VERIFY(!store->forYouLoading());
        QCOMPARE(store->forYouError(), std::nullopt);
        QVERIFY(!store->forYouLoaded());
    }

    void bannerForms_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QJsonValue>("summary");
        QTest::addColumn<QJsonValue>("hint");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("text");
        // Sent as an explicit JSON null, so the rows without a summary or hint check that null
        // falls back to the default text.
        const QJsonValue none = QJsonValue::Null;
        // The answer is personal and carries a summary, yet the guest banner shows: being signed
        // out is looked at before the mode.
        QTest::newRow("guest, even personal")
            << false << "forYou" << QJsonValue("爱猫") << none << "person.crop.circle.badge.plus"
            << "当前为你展示热门作品";
        QTest::newRow("personal, summary") << true << "forYou" << QJsonValue("爱猫") << none << "sparkles"
                                           << "爱猫";
        QTest::newRow("personal, no summary") << true << "forYou" << none << none << "sparkles"
                                              << "为你推荐";
        QTest::newRow("hot, hint") << true << "hot" << none << QJsonValue("多生成") << "flame.fill"
                                   << "多生成";
        QTest::newRow("hot, no hint") << true << "hot" << none << none << "flame.fill"
                                      << "当前热门";
    }
    // The banner follows from the user, then the mode, then the optional text that belongs to that
    // mode: the summary for a personal feed, the hint for a hot one. The feed is loaded through
    // the store directly, so the page need not be started.
    void bannerForms()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, mode);
        QFETCH(QJsonValue, summary);
        QFETCH(QJsonValue, hint);
        QFETCH(QString, icon);
        QFETCH(QString, text);
        // Signing in comes before the load, so that the feed is fetched with the user already in
        // place.
        if (signedIn)
            signIn();
        service->route("GET", "/api/gallery/for-you",
            FakeReply::ok(QJsonObject { { "mode", mode }, { "profileSummary", summary }, { "profileHint", hint },
                { "works", QJsonArray {} } }));
        awaitTask(store->loadForYou(false, false));
        QCOMPARE(page->guestBanner(), !signedIn);
        QCOMPARE(page->bannerIcon(), icon);
        QCOMPARE(page->bannerText(), text);
        QCOMPARE(page->forYouEmptyText(), QStringLiteral("暂时没有可推荐的作品"));
        page->goSignIn();
        QCOMPARE(appState->section(), AppSection::Profile);
    }

    void likeWithoutUser_data()
    {
        QTest::addColumn<bool>("demoWork");
        QTest::newRow("real work") << false;
        QTest::newRow("fixture work") << true;
    }
    // Without a user a real work is refused with an error toast, whereas a fixture work takes the
    // like in the store and shows no toast.
    void likeWithoutUser()
    {
        QFETCH(bool, demoWork);
        GalleryWork w = work(QStringLiteral("w"));
        if (demoWork) {
            // Replaces the hand-made work with one the store itself holds, since the check below
            // reads the like back from the store's list.
            awaitTask(store->reload(true));
            w = store->works().at(0);
        }
        page->like(QVariant::fromValue(w));
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("POST", "/api/gallery/w/like"), 0);
        if (demoWork) {
            QVERIFY(store->works().at(0).likedByMe);
            QVERIFY(!ToastCenter::shared().active());
        } else {
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("登录后可喜欢作品"));
            QVERIFY(ToastCenter::shared().isError());
        }
    }

    void workTexts_data()
    {
        // The columns are variants so that a row can leave a field unset: an invalid variant means
        // no value, while an empty string is a value.
        QTest::addColumn<QVariant>("num");
        QTest::addColumn<QVariant>("author");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("shownAuthor");
        // Numbers are padded with zeros to four digits, so 7 gives #0007, and longer ones are kept
        // whole, so 12345 gives #12345.
        QTest::newRow("padded") << QVariant(7) << QVariant("小林") << "#0007"
                                << "小林";
        QTest::newRow("long number") << QVariant(12345) << QVariant() << "#12345"
                                     << "匿名创作者";
        // An author set to an empty string is shown as it is; only an unset author gets the
        // anonymous name, as in the row above. A missing number gives an empty text, without a
        // lone #.
        QTest::newRow("no number") << QVariant() << QVariant("") << ""
                                   << "";
    }
    void workTexts()
    {
        QFETCH(QVariant, num);
        QFETCH(QVariant, author);
        QFETCH(QString, number);
        QFETCH(QString, shownAuthor);
        GalleryWork w = work(QStringLiteral("w"));
        if (num.isValid())
            w.num = num.toLongLong();
        if (author.isValid())
            w.author = author.toString();
        QCOMPARE(GalleryPageController::numberText(w), number);
        QCOMPARE(GalleryPageController::authorText(w), shownAuthor);
    }

    // Which stored location the tile, the detail and the download use.
    void picturePaths_data()
    {
        // The last three columns hold the expected location without a leading slash;
        // picturePaths() puts the service's base address in front. The tile prefers the thumb, the
        // detail and the download prefer the first image, and each falls back to the other kind.
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QVariant>("thumb");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("media");
        QTest::newRow("both") << QStringList { "/i/1.png", "/i/2.png" } << QVariant("/t/1.jpg") << false << "t/1.jpg"
                              << "i/1.png"
                              << "i/1.png";
        QTest::newRow("thumb only") << QStringList {} << QVariant("t/1.jpg") << false << "t/1.jpg"
                                    << "t/1.jpg"
                                    << "t/1.jpg";
        // The one case where detail and download part: a demo work with only a thumb has no detail
        // picture, but the thumb can still be downloaded.
        QTest::newRow("thumb only, demo") << QStringList {} << QVariant("t/1.jpg") << true << "t/1.jpg"
                                          << ""
                                          << "t/1.jpg";
        QTest::newRow("images only") << QStringList { "https://cdn.example/x.png" } << QVariant() << false
                                     << "https://cdn.example/x.png"
                                     << "https://cdn.example/x.png"
                                     << "https://cdn.example/x.png";
        QTest::newRow("nothing") << QStringList {} << QVariant() << false << ""
                                 << ""
                                 << "";
    }
    void picturePaths()
    {
        QFETCH(QStringList, images);
        QFETCH(QVariant, thumb);
        QFETCH(bool, demo);
        QFETCH(QString, tile);
        QFETCH(QString, detail);
        QFETCH(QString, media);
        // Builds the expected address: an empty path stays empty, an absolute one is kept, and
        // anything else is joined to the base with one slash. Stored "/t/1.jpg" and "t/1.jpg" thus
        // come out the same.
        const auto resolved = [this](const QString& path) {
            if (path.isEmpty() || path.startsWith("http"))
                return path;
            return service->baseUrl().toString() + "/" + path;
        };
        GalleryWork w = work(QStringLiteral("w"));
        w.images = images;
        if (thumb.isValid())
            w.thumb = thumb.toString();
        w.demo = demo;
        GalleryDetailController controller;
        controller.setWork(w);
        QCOMPARE(GalleryPageController::tileImageUrl(w).toString(), resolved(tile));
        QCOMPARE(controller.detailImageUrl().toString(), resolved(detail));
        QCOMPARE(controller.mediaUrl().toString(), resolved(media));
    }

    // A work without a model gets the general label, and the lookup ignores case: the upper-case
    // id still finds its model's name.
    void engineLabel()
    {
        GalleryDetailController controller;
        GalleryWork w = work(QStringLiteral("w"));
        w.model.clear();
        controller.setWork(w);
        QCOMPARE(controller.engineLabel(), QStringLiteral("Sorvex引擎"));
        w.model = QStringLiteral("SEEDREAM-PRO");
        controller.setWork(w);
        QCOMPARE(controller.engineLabel(), QStringLiteral("Sorvex·Veyl Pro"));
    }

    void replicateFillsTheDraftAndCloses()
    {
        CreateDraft draft;
        // Starts from another section and another tab than replicate() should end on, so that both
        // checks at the end prove a move.
        appState->setSection(AppSection::Gallery);
        appState->setCreateTab(CreateTab::Video);
        page->openDetail(QVariant::fromValue(work(QStringLiteral("w"))));
        GalleryDetailController controller;
        controller.setAppState(appState.get());
        controller.setDraft(&draft);
        // detailWork() is an optional, filled by openDetail() above; it must be open before it is
        // dereferenced.
        controller.setWork(*page->detailWork());
        // The detail controller does not close itself but asks for it. This connection is what
        // empties the page's detailWork() during replicate().
        connect(&controller, &GalleryDetailController::closeRequested, page.get(), &GalleryPageController::closeDetail);
        controller.replicate();
        QCOMPARE(draft.prompt(), QStringLiteral("雾中城市"));
        QCOMPARE(draft.model(), QStringLiteral("seedream-pro"));
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(appState->section(), AppSection::Create);
        QVERIFY(!page->detailWork());
    }

    void download_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("panelAnswers");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("isError");
        QTest::addColumn<int>("panels");
        QTest::newRow("saved") << 200 << true << "已保存到文件" << false << 1;
        // A closed panel returns quietly, as on every page that saves.
        QTest::newRow("panel cancelled") << 200 << false << "" << false << 1;
        // No panel is opened here: the picture is fetched before the user is asked for a place, so
        // a failed fetch never bothers them with a dialog.
        QTest::newRow("error status") << 404 << true << "保存失败，请重试" << true << 0;
    }
    // Runs the whole save: fetch, ask for a target, write the file, show a toast. The file may
    // exist only if both the fetch and the panel succeeded.
    void download()
    {
        QFETCH(int, status);
        QFETCH(bool, panelAnswers);
        QFETCH(QString, toast);
        QFETCH(bool, isError);
        QFETCH(int, panels);
        const QByteArray jpeg = ImageFixtures::encode(ImageFixtures::halves(8, 8), "jpeg");
        service->route("GET", "/media/w.jpg", FakeReply::text(status, jpeg, "image/jpeg"));
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("out.jpg"));
        ScopedFilePanels scoped;
        // With no answer scripted, the panel acts as if it had been closed.
        if (panelAnswers)
            scoped.panels.saveScript = { target };
        GalleryWork w = work(QStringLiteral("w"));
        w.images = QStringList { QStringLiteral("/media/w.jpg") };
        GalleryDetailController controller;
        controller.setWork(w);
        ToastCenter::shared().dismiss();
        QSignalSpy saving(&controller, &GalleryDetailController::savingChanged);
        awaitTask(controller.runDownload(controller.mediaUrl()));
        // Two changes, on and off, in every row: the cancelled and the failed download must also
        // clear the saving flag.
        QCOMPARE(saving.count(), 2);
        QVERIFY(!controller.saving());
        QCOMPARE(ToastCenter::shared().text(), toast);
        QCOMPARE(ToastCenter::shared().isError(), isError);
        QCOMPARE(scoped.panels.requests().size(), panels);
        QCOMPARE(QFile::exists(target), status == 200 && panelAnswers);
    }

    void dragToDismiss_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("vy");
        QTest::addColumn<bool>("dismisses");
        QTest::addColumn<double>("offsetWhileDragging");
        // Distance alone is enough at 131, in either direction, but 100 at a low speed is not. A
        // speed of 1500 makes up for a distance of only 60.
        QTest::newRow("131 down") << 0.0 << 131.0 << 0.0 << true << 131.0;
        QTest::newRow("131 up") << 10.0 << -131.0 << 0.0 << true << -131.0;
        QTest::newRow("slow 100") << 0.0 << 100.0 << 50.0 << false << 100.0;
        QTest::newRow("fast flick") << 0.0 << 60.0 << 1500.0 << true << 60.0;
        // A drag that goes further sideways than down is not taken as a dismissal, so the picture
        // does not move at all, though 80 is well past the 12 needed to start.
        QTest::newRow("sideways") << 100.0 << 80.0 << 0.0 << false << 0.0;
        QTest::newRow("under 12") << 0.0 << 10.0 << 0.0 << false << 0.0;
    }
    void dragToDismiss()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, vy);
        QFETCH(bool, dismisses);
        QFETCH(double, offsetWhileDragging);
        GalleryDetailController controller;
        controller.dragChanged(dx, dy);
        QCOMPARE(controller.dragOffset(), offsetWhileDragging);
        QCOMPARE(controller.dragEnded(dx, dy, vy), dismisses);
        // A drag that falls short puts the picture back; the offset after a dismissal is not
        // checked.
        if (!dismisses)
            QCOMPARE(controller.dragOffset(), 0.0);
        // Starts a second drag on the same controller, so the result also shows that the first
        // one, dismissed or not, left nothing behind.
        controller.dragChanged(0, 315);
        QCOMPARE(controller.backdropFactor(), 0.25);
    }

    // New works must extend the grid in place. A model reset would make a view rebuild its rows,
    // so appended pages may only insert rows or change the partly filled last one.
    void gridRowsAppendWithoutReset()
    {
        GalleryWorksModel works;
        GalleryGridRows rows;
        // Watches the model's signals and contents from here on and reports a broken model rule as
        // a test failure. It is attached before the source so that the first rows are covered too.
        QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::QtTest);
        rows.setSource(&works);
        // The width is 720 + 24 + 100 = 844. A fourth column of 240 would need 4 * 240 + 3 * 12 =
        // 996, so three remain and share what the two gaps leave: 820 / 3, about 273.3 each.
        rows.setWidth(3 * 240 + 2 * 12 + 100); // three columns, widened
        QCOMPARE(rows.columns(), 3);
        QCOMPARE(rows.columnWidth(), (844.0 - 24) / 3);
        QSignalSpy resets(&rows, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
        // Four works fill one row of three and start a second with a single tile, which leaves two
        // places for the next append.
        QList<GalleryWork> page1;
        for (int i = 0; i < 4; ++i)
            page1 << work(QString::number(i));
        page1[1].size = QStringLiteral("512x1024"); // a tall one among squares
        works.append(page1);
        QCOMPARE(rows.rowCount(), 2);
        // The row's pictures share the mean height: no hole under the squares.
        double natural = 0;
        // Adds up the height each picture would have at the column's width. A third of that sum,
        // rounded up to a whole unit, is what the row must give all three.
        for (int i = 0; i < 3; ++i)
            natural += rows.columnWidth() / page1[i].aspectRatio();
        const double shared = std::ceil(natural / 3);
        QVERIFY(shared < rows.columnWidth() * 2); // shorter than the tall one
        QCOMPARE(rows.pictureHeight(0), shared);
        QCOMPARE(rows.data(rows.index(0), GalleryGridRows::PictureHeightRole).toDouble(), shared);
        QCOMPARE(rows.rowHeight(0), shared + GalleryGridRows::textBlockHeight);
        works.append({ work("4"), work("5") });
        QCOMPARE(rows.rowCount(), 2);
        // Works 4 and 5 fit into the second row, so the row count stays at 2 and one change signal
        // covers both.
        QCOMPARE(changed.count(), 1); // the partial row took the new tiles
        QCOMPARE(rows.data(rows.index(1), GalleryGridRows::WorksRole).toList().size(), 3);
        // Checked before the width changes again, because that regroups the tiles into other rows.
        QVERIFY(resets.isEmpty());
        // Two columns would need 2 * 240 + 12 = 492, so one is left. It stops at 320 instead of
        // taking all 330, and the six works now make six rows.
        rows.setWidth(330); // one column at its widest, centred
        QCOMPARE(rows.columns(), 1);
        QCOMPARE(rows.columnWidth(), 320.0);
        QCOMPARE(rows.gridWidth(), 320.0);
        QCOMPARE(rows.rowCount(), 6);
    }
};

SORVEX_TEST_MAIN(GalleryPageTest)
#include "tst_gallerypage.moc"

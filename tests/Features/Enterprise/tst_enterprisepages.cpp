/*
 * Drives the enterprise controllers through the same calls a page makes and checks what they
 * expose, which requests they send and what lands in the drafts, toasts and clipboard. init()
 * builds new state objects for each test and data row, so only process-wide state such as the
 * toast centre and the clipboard can carry over. A typical test scripts a reply with
 * service.route(), signs in or fills the store, acts on a controller, then waits with a QTRY_
 * macro or awaitTask(). A reply marked heldBack() waits for release(), which lets a test look at
 * the state while the request is still running. Routes are set before the action that needs them.
 */
#include "Await.h"
#include "ImageFixtures.h"
#include "ScriptedLinkOpener.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Enterprise/EnterpriseAssetDetailController.h"
#include "Features/Enterprise/EnterpriseLibraryController.h"
#include "Features/Enterprise/EnterpriseReplicate.h"
#include "Features/Enterprise/EnterpriseSharePickerController.h"
#include "Features/Enterprise/EnterpriseStore.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace {
using Content = EnterpriseLibraryController::Content;
// Base of the paths used here: GET lists assets and POST shares a work. With an id appended it is
// the DELETE path, and with "/use" after the id it is the replicate path.
const QString kAssets = QStringLiteral("/api/enterprise/assets");

// Account body for "/api/auth/me", enough for signIn() to find the app signed in.
QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

// `total` is passed apart from `items` so that a page can claim more than it carries:
// libraryStates() sends one item with a total of 37 and expects the count text to say 37.
FakeReply assetPage(const QJsonArray& items, qint64 total)
{
    return FakeReply::ok(FakeService::enterprisePageJson(items, total));
}

// Gives a null string when no toast is up, so isEmpty() on the result also proves that nothing was
// announced.
QString toastText()
{
    const auto& t = ToastCenter::shared().current();
    return t ? t->text : QString();
}

// `thumbUrl` has two distinct empty cases. Left at Undefined, the key is missing from the object;
// passed as "", the key is there with an empty value. The picker test needs both, since a missing
// thumbnail falls back to the first picture and an empty one does not.
QJsonObject generationJson(const QString& id, const QString& status, const QJsonArray& images,
    const QJsonValue& thumbUrl = QJsonValue::Undefined)
{
    QJsonObject g { { "id", id }, { "status", status }, { "prompt", "p-" + id }, { "model", "seedream-lite" },
        { "size", "1024x1024" }, { "n", 1 }, { "images", images } };
    if (!thumbUrl.isUndefined())
        g.insert("thumbUrl", thumbUrl);
    return g;
}

// As with generationJson(), a missing `videoUrl` differs from an empty one: a succeeded video with
// "" is listed by the picker, one without the key is not.
QJsonObject videoJson(const QString& id, const QString& status, const QJsonValue& videoUrl = QJsonValue::Undefined)
{
    QJsonObject t { { "id", id }, { "status", status }, { "prompt", "v-" + id }, { "model", "seedance-2.0" },
        { "mode", "text2video" }, { "duration", 5 }, { "ratio", "16:9" }, { "resolution", "720p" } };
    if (!videoUrl.isUndefined())
        t.insert("videoUrl", videoUrl);
    return t;
}
} // namespace

// Lets FakeReply be a test data column, which replicateFailures() fetches. The macro has to stand
// outside the anonymous namespace, at global scope.
Q_DECLARE_METATYPE(FakeReply)

// The library, share picker and asset detail controllers, and the replicate
// coordinator, with real stores against the fake service.
class EnterprisePagesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound from `fixture`, so it must stay declared after it: members are initialised in
    // declaration order.
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<EnterpriseStore> store;
    std::unique_ptr<EnterpriseLibraryController> library;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<VideoDraft> videoDraft;

    // The route is set first because refreshMe() asks for it. Can be called again after a logout,
    // as signingInLoadsOnlyAnEmptyList() does.
    void signIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    /// A store holding `items`, loaded through the service.
    void loaded(const QJsonArray& items)
    {
        // The new page replaces what the store held, so loaded({}) is also how detailStates()
        // takes an asset out of the list.
        service.route("GET", kAssets, assetPage(items, items.size()));
        awaitTask(store->loadInitial());
    }

    // Puts a detail page on screen the way the tests need it: the store and drafts first, then the
    // asset id, then pageShown(). The caller owns the controller, and destroying it stands for
    // leaving the page.
    std::unique_ptr<EnterpriseAssetDetailController> detailOf(const QString& id)
    {
        auto detail = std::make_unique<EnterpriseAssetDetailController>();
        detail->setStore(store.get());
        // These properties are set by name, so a misspelt name still compiles: QObject would just
        // add a dynamic property and the controller would run without the object.
        detail->setProperty("appState", QVariant::fromValue(appState.get()));
        detail->setProperty("draft", QVariant::fromValue(draft.get()));
        detail->setProperty("videoDraft", QVariant::fromValue(videoDraft.get()));
        detail->setAssetID(id);
        detail->pageShown();
        return detail;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again for each data row, so rows don't see
    // each other's stores or drafts.
    void init()
    {
        fixture.begin();
        // The toast centre outlives a test. Without this, a toast from the previous row could
        // satisfy a toastText() check or break the one that expects no toast.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        store = std::make_unique<EnterpriseStore>();
        library = std::make_unique<EnterpriseLibraryController>();
        library->setAppState(appState.get());
        library->setStore(store.get());
        draft = std::make_unique<CreateDraft>();
        videoDraft = std::make_unique<VideoDraft>();
    }
    // The library was given raw pointers to the store and the app state, so it goes before both.
    // The fixture ends last, once the objects that talk to its service are gone.
    void cleanup()
    {
        library.reset();
        store.reset();
        draft.reset();
        videoDraft.reset();
        appState.reset();
        fixture.end();
    }

    // The library page --------------------------------------------------------------

    void libraryStates_data()
    {
        QTest::addColumn<QString>("reply"); // signedOut, 403, 500, empty, some
        // Held as int, with the enum cast in each row, so that Content needs no metatype
        // declaration to be a column.
        QTest::addColumn<int>("content");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shareButton");
        QTest::newRow("signed out") << "signedOut" << int(Content::SignedOut) << "登录后查看企业素材库" << false;
        // A 403 is told apart from other failures: it shows the text about the enterprise plan
        // instead of the service's message, and hides the share button. The 500 row below keeps
        // the button and shows the message it was sent.
        QTest::newRow("no organisation") << "403" << int(Content::NoOrganisation) << "企业素材库是企业版权益" << false;
        QTest::newRow("failed") << "500" << int(Content::LoadFailed) << "服务繁忙" << true;
        QTest::newRow("empty") << "empty" << int(Content::Empty) << "企业空间还没有素材" << true;
        QTest::newRow("grid") << "some" << int(Content::Grid) << "" << true;
    }
    void libraryStates()
    {
        QFETCH(QString, reply);
        QFETCH(int, content);
        QFETCH(QString, text);
        QFETCH(bool, shareButton);
        if (reply == QLatin1String("403"))
            service.route("GET", kAssets, FakeReply::fail(403, "未加入企业"));
        else if (reply == QLatin1String("500"))
            service.route("GET", kAssets, FakeReply::fail(500, "服务繁忙"));
        else if (reply == QLatin1String("some"))
            service.route("GET", kAssets, assetPage({ FakeService::enterpriseAssetJson("a1") }, 37));
        else
            service.route("GET", kAssets, assetPage({}, 0));
        // Signing in comes before pageShown(), the reverse of signingInLoadsOnlyAnEmptyList(). In
        // both orders a single load is expected.
        if (reply != QLatin1String("signedOut"))
            signIn();
        library->pageShown();
        QTRY_VERIFY(!store->loading());
        QCOMPARE(int(library->content()), content);
        QCOMPARE(library->shareButtonShown(), shareButton);
        // Pairs each state with the getter the page would show for it, so one comparison below
        // covers all rows. The grid has no text of its own, hence the null string.
        const QMap<int, QString> texts { { Content::SignedOut, library->signedOutText() },
            { Content::NoOrganisation, library->noOrgTitle() }, { Content::LoadFailed, library->errorText() },
            { Content::Empty, library->emptyText() }, { Content::Grid, QString() } };
        QCOMPARE(texts.value(content), text);
        // The count comes from the reply's total, not from the single item loaded, and stays blank
        // in all other states, an empty library included.
        QCOMPARE(library->countText(), reply == QLatin1String("some") ? QStringLiteral("共 37 条") : QString());
        // Synchronises before counting, so that a request sent by mistake shows up in the count.
        // This matters most for the signed-out row, which expects none.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kAssets), reply == QLatin1String("signedOut") ? 0 : 1);
    }

    void firstLoadShowsSpinnerOnlyOverAnEmptyList()
    {
        signIn();
        loaded({ FakeService::enterpriseAssetJson("a1") });
        // Held back so that the reload is certainly still running when the content is first
        // compared.
        service.route("GET", kAssets, FakeReply::fail(500, "x").heldBack());
        library->reload();
        QCOMPARE(library->content(), Content::Grid);
        QVERIFY(service.waitForHeld("GET", kAssets));
        QVERIFY(service.release("GET", kAssets));
        QTRY_VERIFY(!store->loading());
        QCOMPARE(library->content(), Content::Grid); // the error is not shown over items
        // Stopping the store also clears its list, which makes the next reload a first load again.
        store->stopAll();
        service.route("GET", kAssets, assetPage({}, 0).heldBack());
        library->reload();
        // Compared without a turn of the event loop after reload(), so the store has to enter its
        // loading state inside the call, not when the reply arrives.
        QCOMPARE(library->content(), Content::FirstLoad);
        QVERIFY(service.waitForHeld("GET", kAssets));
        QVERIFY(service.release("GET", kAssets));
        QTRY_COMPARE(library->content(), Content::Empty);
    }

    void signingInLoadsOnlyAnEmptyList()
    {
        service.route("GET", kAssets, assetPage({ FakeService::enterpriseAssetJson("a1") }, 1));
        library->pageShown();
        signIn();
        // Showing the page while signed out must send nothing: the one request counted here comes
        // from signing in.
        QTRY_COMPARE(service.count("GET", kAssets), 1);
        QTRY_COMPARE(library->content(), Content::Grid);
        // Signed in again with items present: nothing is loaded.
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        QVERIFY(!appState->signedIn());
        signIn();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kAssets), 1);
    }

    void chipsAndLearnMore()
    {
        // Catches links that would be handed to the system, so learnMore() can be checked by its
        // URL.
        ScopedLinkOpener links;
        signIn();
        loaded({});
        QVariantList chips = library->filters();
        QCOMPARE(chips.size(), 3);
        QVERIFY(chips.at(0).toMap().value("selected").toBool());
        QCOMPARE(chips.at(2).toMap().value("title").toString(), QStringLiteral("视频"));
        // Takes the position of the chip in filters(), so 2 is the video chip checked above.
        library->chooseFilter(2);
        QTRY_VERIFY(!store->loading());
        QVERIFY(library->filters().at(2).toMap().value("selected").toBool());
        // Looks at the last request because loaded() already sent one without this filter. The
        // leading "&" means the kind follows other query parameters.
        QVERIFY(service.requestsTo("GET", kAssets).last().rawPath.endsWith("&kind=video"));

        library->learnMore();
        QCOMPARE(links.opener.handedOver.size(), 1);
        QCOMPARE(links.opener.handedOver.first(), QUrl(service.baseUrl().toString() + "/enterprise"));
    }

    void tiles_data()
    {
        QTest::addColumn<QJsonObject>("asset");
        // The expected path without the service's base URL; empty stands for the placeholder. A
        // `thumbUrl` that is present wins even when empty, `resultUrl` is used only when there is
        // no `thumbUrl`, and a path without a leading slash gets one: "t/a.png" becomes
        // "/t/a.png".
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("owner");
        QJsonObject base = FakeService::enterpriseAssetJson("t1");
        QJsonObject emptyThumb = base;
        emptyThumb.insert("thumbUrl", "");
        emptyThumb.insert("resultUrl", "/r.png");
        QJsonObject resultOnly = base;
        resultOnly.insert("resultUrl", "/r.png");
        QJsonObject slash = base;
        slash.insert("thumbUrl", "/t/a.png");
        QJsonObject noSlash = base;
        noSlash.insert("thumbUrl", "t/a.png");
        // An owner object without a nickname gets the same "left member" name as an asset with no
        // owner at all.
        noSlash.insert("owner", QJsonObject { { "id", "u2" } });
        QJsonObject noOwner = base;
        noOwner.remove("owner");
        QTest::newRow("empty thumb with result: placeholder") << emptyThumb << ""
                                                              << "小林";
        QTest::newRow("result when no thumb") << resultOnly << "/r.png"
                                              << "小林";
        QTest::newRow("leading slash") << slash << "/t/a.png"
                                       << "小林";
        QTest::newRow("no slash, no nickname") << noSlash << "/t/a.png"
                                               << "已退出成员";
        QTest::newRow("no owner") << noOwner << ""
                                  << "已退出成员";
    }
    void tiles()
    {
        QFETCH(QJsonObject, asset);
        QFETCH(QString, thumb);
        QFETCH(QString, owner);
        loaded({ asset });
        const QModelIndex row = store->itemsModel()->index(0);
        const QString source = row.data(EnterpriseAssetsModel::ThumbSourceRole).toString();
        // The model gives absolute addresses, so the base URL is put in front, except for the
        // placeholder, where the source must be empty rather than the bare base URL.
        QCOMPARE(source, thumb.isEmpty() ? QString() : service.baseUrl().toString() + thumb);
        QCOMPARE(row.data(EnterpriseAssetsModel::OwnerNameRole).toString(), owner);
        QVERIFY(row.data(EnterpriseAssetsModel::AccessibleNameRole).toString().endsWith(owner + "分享"));
    }

    // The share picker ---------------------------------------------------------------

    void pickerListsFinishedWorksAndRefreshesOnlyEmptyStores()
    {
        signIn();
        GenerationStore images(appState.get());
        VideoStore videos(appState.get());
        // Only g1 and g4 should be listed: g2 succeeded but has no pictures, and g3 has a picture
        // but failed. A work needs both a succeeded status and something to show.
        service.route("GET", "/api/generate",
            FakeReply::ok(QJsonObject { { "total", 1 },
                { "generations",
                    QJsonArray { generationJson("g1", "succeeded", { "/i1.png" }),
                        generationJson("g2", "succeeded", QJsonArray {}), generationJson("g3", "failed", { "/i.png" }),
                        generationJson("g4", "succeeded", { "/i4.png" }, "") } } }));
        // Only v1 should be listed: v2 succeeded without a `videoUrl` key, and v3 has an address
        // but is still processing. The empty address of v1 still counts as present.
        service.route("GET", "/api/video",
            FakeReply::ok(QJsonObject { { "total", 1 },
                { "videoTasks",
                    QJsonArray { videoJson("v1", "succeeded", ""), videoJson("v2", "succeeded"),
                        videoJson("v3", "processing", "/v.mp4") } } }));
        EnterpriseSharePickerController picker;
        picker.setProperty("appState", QVariant::fromValue(appState.get()));
        picker.setProperty("store", QVariant::fromValue(store.get()));
        picker.setGenerationStore(&images);
        picker.setVideoStore(&videos);
        QCOMPARE(picker.content(), EnterpriseSharePickerController::Empty);
        picker.sheetShown();
        // Waits on the video request because it is the later of the two, as the order check below
        // confirms. The image request can then be counted without waiting.
        QTRY_COMPARE(service.count("GET", "/api/video"), 1);
        QTRY_VERIFY(!videos.isLoading());
        QCOMPARE(service.count("GET", "/api/generate"), 1);
        QStringList order;
        for (const RecordedRequest& r : service.requests())
            if (r.path == "/api/generate" || r.path == "/api/video")
                order << r.path;
        QCOMPARE(order, (QStringList { "/api/generate", "/api/video" }));

        EnterpriseShareWorksModel* list = picker.images();
        QCOMPARE(list->count(), 2);
        // g1 carries no thumbnail key, so its tile falls back to its first picture.
        QCOMPARE(list->workId(0), QStringLiteral("g1"));
        QCOMPARE(list->index(0, 0).data(EnterpriseShareWorksModel::ThumbSourceRole).toString(),
            service.baseUrl().toString() + "/i1.png");
        // An empty thumbnail wins over the pictures: placeholder.
        QCOMPARE(list->index(1, 0).data(EnterpriseShareWorksModel::ThumbSourceRole).toString(), QString());
        QCOMPARE(picker.videos()->count(), 1);
        QCOMPARE(picker.videos()->workId(0), QStringLiteral("v1"));
        // Switches to the videos, so the rows passed to shareRow() from here on count in the video
        // list and row 0 is v1. The empty text follows the tab even while works are shown.
        picker.setTab(1);
        QCOMPARE(picker.emptyText(), QStringLiteral("还没有已完成的视频作品"));
        QCOMPARE(picker.content(), EnterpriseSharePickerController::Works);

        // Both stores hold jobs: another showing refreshes nothing.
        picker.sheetShown();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", "/api/generate"), 1);
        QCOMPARE(service.count("GET", "/api/video"), 1);

        // A share disables every cell, sends exactly the video id and closes after the reload.
        service.route("POST", kAssets, FakeReply::okEmpty());
        // The reload that follows the share is held back, which opens a gap between the accepted
        // POST and the `shared` signal. The signal must wait for the reload, so it is still at
        // zero until release().
        service.route("GET", kAssets, assetPage({ FakeService::enterpriseAssetJson("v1", "video") }, 1).heldBack());
        QSignalSpy shared(&picker, &EnterpriseSharePickerController::shared);
        picker.shareRow(0);
        // Set within shareRow() itself, which is what lets the second tap on the next line be
        // turned away.
        QCOMPARE(picker.sharingID(), std::optional<QString>(QStringLiteral("v1")));
        picker.shareRow(0); // ignored while one runs
        QVERIFY(service.waitForHeld("GET", kAssets));
        QCOMPARE(service.count("POST", kAssets), 1);
        QCOMPARE(service.requestsTo("POST", kAssets).first().jsonBody(), (QJsonObject { { "videoTaskId", "v1" } }));
        QCOMPARE(shared.size(), 0);
        QVERIFY(service.release("GET", kAssets));
        QTRY_COMPARE(shared.size(), 1);
        QVERIFY(!picker.sharingID());

        // A failure keeps the sheet and enables the cells again.
        service.route("POST", kAssets, FakeReply::fail(500, "分享失败了"));
        picker.shareRow(0);
        QTRY_VERIFY(!picker.sharingID());
        // Still 1 from the earlier success: a failed share must not emit `shared`, since that is
        // what closes the sheet.
        QCOMPARE(shared.size(), 1);
        QCOMPARE(toastText(), QStringLiteral("分享失败了"));

        // A share the store runs already (begun elsewhere) is not taken for this tap's.
        service.route("POST", kAssets, FakeReply::okEmpty().heldBack());
        // Goes straight to the store, past the picker, and is held so that the store is busy when
        // the picker is tapped.
        store->share(QStringLiteral("g1"), std::nullopt);
        QVERIFY(service.waitForHeld("POST", kAssets));
        picker.shareRow(0);
        QVERIFY(!picker.sharingID());
        QVERIFY(fixture.sync());
        QCOMPARE(shared.size(), 1);
        // The three are the share of v1, the failed one and the store's own share of g1. The tap
        // on the busy store added none.
        QCOMPARE(service.count("POST", kAssets), 3);
        // Gives the reload after this share a reply that isn't held, so the store can finish once
        // the POST is released.
        service.route("GET", kAssets, assetPage({}, 0));
        QVERIFY(service.release("POST", kAssets));
        QTRY_VERIFY(!store->sharing());
        // The share of g1 succeeded, but the picker did not start it and so must not report it as
        // its own.
        QCOMPARE(shared.size(), 1);
    }

    // The detail page ----------------------------------------------------------------

    void detailStates()
    {
        QJsonObject a = FakeService::enterpriseAssetJson("a1", "image", "海报");
        loaded({ a });
        // An id the page has never seen in the list has nothing to keep a snapshot from, so it is
        // Gone rather than Snapshot.
        const auto gone = detailOf("zz");
        QCOMPARE(gone->state(), EnterpriseAssetDetailController::Gone);
        QCOMPARE(gone->title(), QStringLiteral("素材详情"));
        QCOMPARE(gone->goneText(), QStringLiteral("素材已不在企业空间中"));

        const auto detail = detailOf("a1");
        QCOMPARE(detail->state(), EnterpriseAssetDetailController::Live);
        QVERIFY(detail->canDelete());
        // The asset leaves the list: read-only snapshot with the old title.
        loaded({});
        QCOMPARE(detail->state(), EnterpriseAssetDetailController::Snapshot);
        QCOMPARE(detail->title(), QStringLiteral("海报"));
        QVERIFY(!detail->canDelete());
        QCOMPARE(detail->readOnlyBanner(), QStringLiteral("该素材已被移出企业空间，以下为留存快照（只读）"));
        // A snapshot isn't final: when the asset returns to the list, the same controller goes
        // live again without being shown anew.
        loaded({ a });
        QCOMPARE(detail->state(), EnterpriseAssetDetailController::Live);
    }

    void detailInfo_data()
    {
        // Laid over the standard asset key by key, so a row names only what it changes.
        // QJsonValue::Null leaves the key in place with an explicit null.
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("promptCard");
        QTest::addColumn<bool>("video");
        QTest::newRow("lite engine") << QJsonObject { { "model", "seedream-lite" } } << "分享人：小林"
                                     << "引擎：Sorvex·Skarn Lite" << true << false;
        // An empty prompt hides the prompt card, while the blank one in the next row keeps it: the
        // text isn't trimmed. An empty or unknown model gets the general engine name, and only a
        // null model leaves the engine line out.
        QTest::newRow("empty model") << QJsonObject { { "model", "" }, { "prompt", "" } } << "分享人：小林"
                                     << "引擎：Sorvex引擎" << false << false;
        QTest::newRow("unknown model, blank prompt")
            << QJsonObject { { "model", "zzz" }, { "prompt", "  " } } << "分享人：小林"
            << "引擎：Sorvex引擎" << true << false;
        QTest::newRow("no model, owner gone")
            << QJsonObject { { "model", QJsonValue::Null }, { "owner", QJsonValue::Null } } << "分享人：已退出成员"
            << "" << true << false;
        // An empty nickname is shown as it is, leaving just the label. The "left member" name is
        // for a missing owner, as in the row above.
        QTest::newRow("empty nickname, video")
            << QJsonObject { { "owner", QJsonObject { { "nickname", "" } } }, { "kind", "video" } } << "分享人："
            << "引擎：Sorvex·Skarn Lite" << true << true;
        // The kind is matched with case, and anything other than "video" is treated as an image.
        QTest::newRow("capital Video is an image") << QJsonObject { { "kind", "Video" } } << "分享人：小林"
                                                   << "引擎：Sorvex·Skarn Lite" << true << false;
    }
    void detailInfo()
    {
        QFETCH(QJsonObject, changes);
        QJsonObject a = FakeService::enterpriseAssetJson("a1");
        for (auto it = changes.begin(); it != changes.end(); ++it)
            a.insert(it.key(), it.value());
        loaded({ a });
        const auto detail = detailOf("a1");
        QTEST(detail->ownerText(), "owner");
        QTEST(detail->engineText(), "engine");
        // The card depends on the prompt being null, not merely empty. QTEST compares with the
        // named column of the current row, so only `changes` has to be fetched.
        QTEST(!detail->prompt().isNull(), "promptCard");
        QTEST(detail->isVideo(), "video");
    }

    void removalClosesWhateverTheOutcome_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("removed") << true;
        QTest::newRow("failed") << false;
    }
    void removalClosesWhateverTheOutcome()
    {
        QFETCH(bool, succeeds);
        loaded({ FakeService::enterpriseAssetJson("a1") });
        service.route("DELETE", kAssets + "/a1", succeeds ? FakeReply::okEmpty() : FakeReply::fail(500, "不行"));
        const auto detail = detailOf("a1");
        QSignalSpy closed(detail.get(), &EnterpriseAssetDetailController::closeRequested);
        // Removal takes two steps: requestRemove() only raises the question, and confirmRemove()
        // takes it down at once, before the service has answered.
        detail->requestRemove();
        QVERIFY(detail->confirmingRemove());
        detail->confirmRemove();
        QVERIFY(!detail->confirmingRemove());
        QTRY_COMPARE(closed.size(), 1);
        // On failure the asset stays in the store and the toast carries the service's message, yet
        // the page closes all the same.
        QCOMPARE(store->items().isEmpty(), succeeds);
        QCOMPARE(toastText(), succeeds ? QStringLiteral("已移出企业空间") : QStringLiteral("不行"));
    }

    void playerMadeOnFirstTapAndDroppedOnLeaving()
    {
        QJsonObject withResult = FakeService::enterpriseAssetJson("v1", "video");
        withResult.insert("resultUrl", "/v.mp4");
        // v2 has no result address, so play() on it must leave the player inactive.
        loaded({ withResult, FakeService::enterpriseAssetJson("v2", "video") });
        const auto detail = detailOf("v1");
        QVERIFY(!detail->playerActive());
        detail->play();
        QVERIFY(detail->playerActive());
        detail->pageHidden();
        QVERIFY(!detail->playerActive());
        const auto noResult = detailOf("v2");
        noResult->play();
        QVERIFY(!noResult->playerActive());
    }

    void shareCopiesTheLink()
    {
        QJsonObject a = FakeService::enterpriseAssetJson("a1");
        a.insert("resultUrl", "/r/a.png");
        loaded({ a });
        // The controller is a temporary that dies at the end of this statement, so the link has to
        // reach the clipboard within the call.
        detailOf("a1")->shareLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), service.baseUrl().toString() + "/r/a.png");
    }

    // Replicate --------------------------------------------------------------------------

    void replicateImage_data()
    {
        // Whether the page is destroyed while the request runs. Both rows expect the same filled
        // draft, so the work must not depend on the controller staying alive.
        QTest::addColumn<bool>("leaveFirst");
        QTest::newRow("page open") << false;
        QTest::newRow("page left first") << true;
    }
    void replicateImage()
    {
        QFETCH(bool, leaveFirst);
        signIn();
        loaded({ FakeService::enterpriseAssetJson("a1") });
        // Held back so that the busy title and disabled button can be checked, and so that the
        // page can be left with the request still open.
        service.route("POST", kAssets + "/a1/use",
            FakeReply::ok(QJsonObject { { "kind", "image" }, { "prompt", "复刻的咒语" }, { "model", "seedream-pro" },
                              { "params", QJsonObject { { "size", "1024x1024" } } } })
                .heldBack());
        auto detail = detailOf("a1");
        QSignalSpy closed(detail.get(), &EnterpriseAssetDetailController::closeRequested);
        detail->replicate();
        QVERIFY(detail->replicating());
        QCOMPARE(detail->replicateTitle(), QStringLiteral("复刻中"));
        QVERIFY(!detail->replicateEnabled());
        QVERIFY(service.waitForHeld("POST", kAssets + "/a1/use"));
        QCOMPARE(service.requestsTo("POST", kAssets + "/a1/use").first().jsonBody(), QJsonObject {});
        if (leaveFirst)
            detail.reset();
        QVERIFY(service.release("POST", kAssets + "/a1/use"));
        // The toast is the signal to wait for: the draft, tab and section are compared right after
        // it without waiting, so they must be set by the time it appears.
        QTRY_COMPARE(toastText(), QStringLiteral("咒语与参数已回填到创作页"));
        QCOMPARE(draft->prompt(), QStringLiteral("复刻的咒语"));
        QCOMPARE(draft->model(), QStringLiteral("seedream-pro"));
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(appState->section(), AppSection::Create);
        // With the page left, `detail` is null and there is nothing to close, so these checks
        // apply only to the open page.
        if (!leaveFirst) {
            QCOMPARE(closed.size(), 1);
            QVERIFY(!detail->replicating());
        }
    }

    void replicateVideo_data()
    {
        QTest::addColumn<bool>("frameFound");
        QTest::newRow("first frame 404") << false;
        QTest::newRow("first frame downloaded") << true;
    }
    void replicateVideo()
    {
        QFETCH(bool, frameFound);
        signIn();
        loaded({ FakeService::enterpriseAssetJson("a1") });
        // The listed asset is an image, but this reply says video. The kind in the reply decides
        // which draft is filled.
        service.route("POST", kAssets + "/a1/use",
            FakeReply::ok(QJsonObject { { "kind", "video" }, { "prompt", "海浪" }, { "model", "seedance-2.0" },
                { "params",
                    QJsonObject { { "duration", 10 }, { "ratio", "9:16" }, { "firstFrameUrl", "/f/1.png" } } } }));
        // Larger than the frame the draft should hold: the longer side goes from 3000 to 2048 and
        // the other follows, 1500 * 2048 / 3000 = 1024.
        const QByteArray png = ImageFixtures::encode(ImageFixtures::halves(3000, 1500), "png");
        service.route("GET", "/f/1.png",
            frameFound ? FakeReply { 200, { { "Content-Type", "image/png" } }, png } : FakeReply::fail(404, "nope"));
        // Starts with an old first frame in the draft. When the new one can't be fetched, the old
        // one must go too, or it would be paired with the replicated prompt.
        videoDraft->prefillEdit(QStringLiteral("旧"), std::nullopt, 5, std::nullopt, std::nullopt, QByteArray("old"));
        // Succeeds in both rows: a first frame that can't be downloaded costs only the frame, and
        // the prompt, model and ratio are still filled in.
        QVERIFY(awaitTask(EnterpriseReplicate::run(store.get(), appState.get(), draft.get(), videoDraft.get(), "a1")));
        QCOMPARE(videoDraft->prompt(), QStringLiteral("海浪"));
        QCOMPARE(videoDraft->model(), QStringLiteral("seedance-2.0"));
        QCOMPARE(videoDraft->ratio(), QStringLiteral("9:16"));
        QCOMPARE(appState->createTab(), CreateTab::Video);
        QCOMPARE(toastText(), QStringLiteral("咒语与参数已回填到创作页"));
        QCOMPARE(videoDraft->firstFrame().has_value(), frameFound);
        if (frameFound) {
            const QImage frame = QImage::fromData(*videoDraft->firstFrame(), "JPEG");
            QCOMPARE(frame.size(), QSize(2048, 1024));
        }
    }

    void replicateFailures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("service error") << FakeReply::fail(500, "素材不可用") << "素材不可用";
        // A success reply cut off midway. The service may already have acted, so the toast warns
        // the user to check before trying again instead of reporting a plain failure.
        FakeReply lost = FakeReply::ok(QJsonObject { { "kind", "image" } });
        lost.dropMidReply = true;
        QTest::newRow("lost reply") << lost << "网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作";
    }
    void replicateFailures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        signIn();
        loaded({ FakeService::enterpriseAssetJson("a1") });
        service.route("POST", kAssets + "/a1/use", reply);
        const auto detail = detailOf("a1");
        QSignalSpy closed(detail.get(), &EnterpriseAssetDetailController::closeRequested);
        detail->replicate();
        QTRY_VERIFY(!detail->replicating());
        QCOMPARE(toastText(), toast);
        QVERIFY(ToastCenter::shared().current()->isError);
        // After a failure the page stays open, the section is unchanged and the button is enabled
        // again, so the user can retry from here.
        QCOMPARE(closed.size(), 0);
        QCOMPARE(appState->section(), AppSection::Home);
        QVERIFY(detail->replicateEnabled());
    }

    void replicateAfterTheSessionEndedFillsNothing()
    {
        signIn();
        loaded({ FakeService::enterpriseAssetJson("a1") });
        service.route("POST", kAssets + "/a1/use",
            FakeReply::ok(QJsonObject { { "kind", "image" }, { "prompt", "晚到" } }).heldBack());
        const auto detail = detailOf("a1");
        detail->replicate();
        QVERIFY(service.waitForHeld("POST", kAssets + "/a1/use"));
        // Ends the session's work in the store while the reply is still held, so the release below
        // delivers an answer that comes too late.
        store->stopAll();
        QVERIFY(service.release("POST", kAssets + "/a1/use"));
        // The busy state must clear even though the result is dropped, or the button would stay
        // disabled.
        QTRY_VERIFY(!detail->replicating());
        QVERIFY(draft->prompt().isEmpty());
        QCOMPARE(appState->section(), AppSection::Home);
        // Silence is expected here, with neither a success nor an error toast; it relies on init()
        // having dismissed any earlier one.
        QVERIFY(toastText().isEmpty());
    }
};

// The class with Q_OBJECT lives in a .cpp file, so the moc output has to be included at the end of
// that same file.
SORVEX_TEST_MAIN(EnterprisePagesTest)
#include "tst_enterprisepages.moc"

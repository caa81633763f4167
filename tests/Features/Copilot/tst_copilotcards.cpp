/*
 * Checks the cards that a copilot reply can show, at two levels. CopilotCardKit is tested as plain
 * functions that turn an action or a task status into a map of texts, pictures and flags. The
 * draft and generation cards are objects with state: the draft card reports choices by signals,
 * and the generation card follows a job in GenerationStore by its task id. For the latter, the
 * fake service supplies the job list, and the manual clock wakes the store's poller.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WaitUntil.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Features/Copilot/CopilotCards.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>

namespace {

// The job list's path; a single job is asked for at this path plus "/" and its id.
const QString kList = QStringLiteral("/api/generate");

CopilotAction action(CopilotAction::Kind kind)
{
    CopilotAction a;
    a.kind = kind;
    return a;
}

// Builds a job as the service would send it, with no pictures. Only id, status and error vary,
// since these are what the card's stage and outcome are tested on.
QJsonObject jobJson(const QString& id, const QString& status, const QJsonValue& error = {})
{
    QJsonObject job { { "id", id }, { "status", status }, { "model", "seedream-lite" }, { "prompt", "灯塔" },
        { "size", "1024x1024" }, { "n", 1 }, { "images", QJsonArray {} } };
    // The default argument is a JSON null, which is not undefined, so such a job carries "error":
    // null. Only an explicitly undefined value leaves the key out.
    if (!error.isUndefined())
        job.insert("error", error);
    return job;
}

// Wraps jobs in the list reply and keeps "total" equal to the number of entries; an empty list
// gives 0 and an empty array.
QJsonObject listJson(const QList<QJsonObject>& jobs)
{
    QJsonArray array;
    for (const QJsonObject& job : jobs)
        array.append(job);
    return QJsonObject { { "total", array.size() }, { "generations", array } };
}

} // namespace

// The reply cards: what each card shows, the draft card's chips and buttons,
// the task result's tables and the generation card following the job store.
class CopilotCardsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture, so it is valid only between init() and cleanup().
    FakeService* service = nullptr;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<GenerationStore> genStore;

    ManualClock& manual() { return fixture->clock(); }

private Q_SLOTS:
    void init()
    {
        // Built anew for each test with a manual clock, so that sleeps left by one test's poller
        // cannot reach the next.
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        service = &fixture->service;
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        genStore = std::make_unique<GenerationStore>(appState.get());
        genStore->setLaunchArguments({});
    }
    void cleanup()
    {
        // The store holds a pointer to the state, and both may use the service, so they are
        // destroyed in this order and the fixture comes last.
        genStore.reset();
        appState.reset();
        service = nullptr;
        fixture.reset();
    }

    // The simple cards: icon, title, subtitle and trailing text.
    void simpleCards_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("frozen");
        QTest::addColumn<QStringList>("shown"); // icon, title, subtitle, trailing
        using K = CopilotAction::Kind;
        QTest::newRow("drama") << int(K::CreateDrama) << 0LL << 0LL
                               << QStringList { "🎬", "已创建项目《雨夜》", "分镜已就绪，编辑请到网页版",
                                      "打开漫剧项目 →" };
        QTest::newRow("navigate") << int(K::Navigate) << 0LL << 0LL << QStringList { "🧭", "去充值", "", "→" };
        // Nothing frozen leaves the subtitle empty instead of showing a zero.
        QTest::newRow("balance, nothing frozen")
            << int(K::QueryBalance) << 120LL << 0LL << QStringList { "💰", "积分余额 120", "", "" };
        QTest::newRow("balance, some frozen")
            << int(K::QueryBalance) << 120LL << 30LL << QStringList { "💰", "积分余额 120", "冻结中 30", "" };
        // Works without items fall back to a simple card that invites the user to create one; with
        // items the description carries an "items" list, as worksCells() shows.
        QTest::newRow("no works") << int(K::QueryWorks) << 0LL << 0LL
                                  << QStringList { "🖼️", "还没有已完成的作品", "去创作台生成第一张吧", "" };
    }
    void simpleCards()
    {
        QFETCH(int, kind);
        QFETCH(qint64, balance);
        QFETCH(qint64, frozen);
        QFETCH(QStringList, shown);
        CopilotAction a = action(CopilotAction::Kind(kind));
        // Every row gets the same title and label, so the expected texts also show which field a
        // kind uses: the drama card takes title, the navigate card takes label.
        a.title = QStringLiteral("雨夜");
        a.label = QStringLiteral("去充值");
        a.to = QStringLiteral("/pricing");
        a.balance = balance;
        a.frozen = frozen;
        const QVariantMap card = CopilotCardKit::describe(a);
        QCOMPARE(card.value("card").toString(), QStringLiteral("simple"));
        QCOMPARE((QStringList { card.value("icon").toString(), card.value("title").toString(),
                     card.value("subtitle").toString(), card.value("trailing").toString() }),
            shown);
    }

    // Works: the thumbnail falls back to the work itself; a tap always opens
    // the work, as a video only for the kind "video".
    void worksCells()
    {
        CopilotAction a = action(CopilotAction::Kind::QueryWorks);
        // The first work has its own thumbnail. The second has none and a path without a leading
        // slash. The third spells the kind in capitals, which does not match "video" and so counts
        // as an image.
        a.items = { { "video", "/media/v.mp4", "https://cdn.example/t.jpg", "海浪" }, { "", "media/p.png", "", "冰山" },
            { "VIDEO", "/media/q.png", "", "大写" } };
        const QVariantList items = CopilotCardKit::describe(a).value("items").toList();
        QCOMPARE(items.size(), 3);
        const QString base = APIClient::shared().baseUrl().toString();
        const auto at = [&](int i, const char* key) { return items.at(i).toMap().value(key).toString(); };
        QCOMPARE(at(0, "thumbUrl"), QStringLiteral("https://cdn.example/t.jpg"));
        QCOMPARE(at(0, "kind"), QStringLiteral("video"));
        QCOMPARE(at(0, "accessibleName"), QStringLiteral("视频作品"));
        QCOMPARE(at(0, "url"), QStringLiteral("/media/v.mp4"));
        QVERIFY(at(1, "thumbUrl").endsWith(QStringLiteral("/media/p.png")));
        // The service address may or may not end in "/", so one trailing slash is cut off before
        // comparing. "media/p.png" must be joined to it with a single slash.
        QVERIFY(at(1, "thumbUrl").startsWith(base.chopped(base.endsWith('/') ? 1 : 0)));
        QCOMPARE(at(1, "kind"), QStringLiteral("image"));
        QCOMPARE(at(1, "accessibleName"), QStringLiteral("图片作品"));
        QCOMPARE(at(2, "kind"), QStringLiteral("image"));
    }

    // The draft card: the reply's ratio until a chip is chosen, then the
    // chip's; every button reports the ratio the heading shows, and
    // "去创作台调整" puts it into the image draft.
    void draftCardFollowsTheChosenChip()
    {
        CopilotDraftCardState card;
        card.setPrompt(QStringLiteral("霓虹猫"));
        card.setRatio(QStringLiteral("16:9"));
        // Collects the ratio of each marked chip as a list, so two marked chips would show up as
        // well as none.
        const auto marked = [&] {
            QStringList out;
            for (const QVariant& chip : card.chips()) {
                if (chip.toMap().value("marked").toBool())
                    out << chip.toMap().value("ratio").toString();
            }
            return out;
        };
        QCOMPARE(card.heading(), QStringLiteral("咒语已备好（16:9）"));
        // The reply's 16:9 is in the heading but marks no chip; a mark appears only after a
        // choice.
        QCOMPARE(marked(), QStringList());
        QCOMPARE(card.chips().at(1).toMap().value("accessibleName").toString(), QStringLiteral("比例 3:4"));

        CreateDraft draft;
        CopilotPageController page;
        page.setCreateDraft(&draft);
        page.setAppState(appState.get());
        QSignalSpy chosen(&card, &CopilotDraftCardState::ratioChosen);
        QSignalSpy generate(&card, &CopilotDraftCardState::generateRequested);
        // Joins the card to the page's reply actions, so that adjust() goes through the signal and
        // the page before it reaches the draft.
        connect(&card, &CopilotDraftCardState::adjustRequested, page.replies(), &CopilotReplyActions::adjustInCreate);

        card.chooseRatio(QStringLiteral("3:4"));
        QCOMPARE(card.heading(), QStringLiteral("咒语已备好（3:4）"));
        QCOMPARE(marked(), QStringList { "3:4" });
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first(), (QVariantList { "霓虹猫", "3:4" }));
        // Choosing the chip that is already marked is not swallowed: the signal goes out a second
        // time.
        card.chooseRatio(QStringLiteral("3:4")); // reported again
        QCOMPARE(chosen.size(), 2);

        card.generate();
        QCOMPARE(generate.first(), (QVariantList { "霓虹猫", "3:4" }));
        card.adjust();
        QCOMPARE(draft.prompt(), QStringLiteral("霓虹猫"));
        QCOMPARE(draft.selectedRatio(), QStringLiteral("3:4"));
        // The choice is kept beside the reply's ratio and does not overwrite it, while heading,
        // signals and draft use the choice.
        QCOMPARE(card.ratio(), QStringLiteral("16:9")); // the message keeps its own
    }

    // The task result: badge, line, reason, pictures and video by status.
    void taskResult_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QStringList>("images");
        QTest::addColumn<QString>("video");
        QTest::addColumn<QVariant>("reason");
        QTest::addColumn<QStringList>("shown"); // badge, tone, line, reason
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("showVideo");
        const QStringList two { "/r/1.png", "https://cdn.example/2.png" };
        QTest::newRow("succeeded, nothing")
            << "succeeded" << QStringList() << "" << QVariant()
            << QStringList { "已完成", "lime", "图片已生成，点开可放大", "" } << 0 << 2 << false;
        QTest::newRow("succeeded, one picture")
            << "succeeded" << QStringList { "/r/1.png" } << "" << QVariant()
            << QStringList { "已完成", "lime", "图片已生成，点开可放大", "" } << 1 << 1 << false;
        QTest::newRow("succeeded, video and pictures")
            << "succeeded" << two << "/r/v.mp4" << QVariant()
            << QStringList { "已完成", "lime", "视频已生成，点播放", "" } << 2 << 2 << true;
        // The address has an unclosed bracket and cannot be parsed as a URL. The line still speaks
        // of a video because a location is present, but there is nothing to play, so showVideo is
        // false.
        QTest::newRow("succeeded, unreadable video")
            << "succeeded" << QStringList() << "http://[::1" << QVariant()
            << QStringList { "已完成", "lime", "视频已生成，点播放", "" } << 0 << 2 << false;
        // Two pictures are passed in and none come out, because the status decides first.
        QTest::newRow("failed with reason")
            << "failed" << two << "" << QVariant("内容不合规")
            << QStringList { "失败", "danger", "生成失败，冻结积分已退回", "内容不合规" } << 0 << 2 << false;
        QTest::newRow("failed, empty reason")
            << "failed" << QStringList() << "" << QVariant(QString())
            << QStringList { "失败", "danger", "生成失败，冻结积分已退回", "" } << 0 << 2 << false;
        // Pictures, video and reason are all given here and all held back while the task runs.
        QTest::newRow("processing") << "processing" << two << "/r/v.mp4" << QVariant("x")
                                    << QStringList { "进行中", "pending", "任务还在跑，完成后再喊我查", "" } << 0 << 2
                                    << false;
        QTest::newRow("queued") << "queued" << QStringList() << "" << QVariant()
                                << QStringList { "进行中", "pending", "任务还在跑，完成后再喊我查", "" } << 0 << 2
                                << false;
    }
    void taskResult()
    {
        QFETCH(QString, status);
        QFETCH(QStringList, images);
        QFETCH(QString, video);
        QFETCH(QVariant, reason);
        QFETCH(QStringList, shown);
        QFETCH(int, pictures);
        QFETCH(int, columns);
        QFETCH(bool, showVideo);
        const QVariantMap r = CopilotCardKit::taskResult(status, images, video, reason);
        QCOMPARE((QStringList { r.value("badge").toString(), r.value("tone").toString(), r.value("line").toString(),
                     r.value("reason").toString() }),
            shown);
        const QVariantList shownPictures = r.value("pictures").toList();
        QCOMPARE(shownPictures.size(), pictures);
        QCOMPARE(r.value("columns").toInt(), columns);
        QCOMPARE(r.value("showVideo").toBool(), showVideo);
        // Labels count from 1, so index 0 is "结果图 1". The location stays as the service gave it.
        for (int i = 0; i < shownPictures.size(); ++i) {
            const QVariantMap p = shownPictures.at(i).toMap();
            QCOMPARE(p.value("label").toString(), QStringLiteral("结果图 %1").arg(i + 1));
            QCOMPARE(p.value("location").toString(), images.at(i));
        }
        // Only the second picture is an absolute address, which has to pass through unchanged as
        // the URL.
        if (pictures == 2)
            QCOMPARE(shownPictures.at(1).toMap().value("url").toString(), images.at(1));
    }

    // The player exists only while its frame overlaps the visible list.
    void playerOnlyOnScreen_data()
    {
        QTest::addColumn<bool>("showVideo");
        QTest::addColumn<double>("top");
        QTest::addColumn<bool>("wanted");
        QTest::newRow("inside") << true << 100.0 << true;
        QTest::newRow("partly above") << true << -150.0 << true;
        QTest::newRow("just above") << true << -180.0 << false;
        QTest::newRow("far below") << true << 5000.0 << false;
        QTest::newRow("at the bottom edge") << true << 600.0 << false;
        QTest::newRow("no video") << false << 100.0 << false;
    }
    void playerOnlyOnScreen()
    {
        QFETCH(bool, showVideo);
        QFETCH(double, top);
        QFETCH(bool, wanted);
        QCOMPARE(CopilotCardKit::wantsPlayer(showVideo, top, 180, 0, 600), wanted);
    }

    // The preview request: its title, and whether there is anything to load.
    void preview_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("hasUrl");
        QTest::newRow("picture without prompt") << "image"
                                                << "/r/1.png"
                                                << ""
                                                << "作品预览" << true;
        QTest::newRow("video with prompt") << "video"
                                           << "https://cdn.example/v.mp4"
                                           << "海浪"
                                           << "海浪" << true;
        QTest::newRow("unreadable video") << "video"
                                          << "http://[::1"
                                          << ""
                                          << "作品预览" << false;
        QTest::newRow("empty video") << "video"
                                     << ""
                                     << ""
                                     << "作品预览" << false;
        QTest::newRow("placeholder") << "placeholder"
                                     << "灯塔"
                                     << "灯塔"
                                     << "灯塔" << false;
    }
    void preview()
    {
        QFETCH(QString, kind);
        QFETCH(QString, location);
        QFETCH(QString, prompt);
        QFETCH(QString, title);
        QFETCH(bool, hasUrl);
        const QVariantMap p = CopilotCardKit::preview(kind, location, prompt);
        QCOMPARE(p.value("title").toString(), title);
        QCOMPARE(p.value("hasUrl").toBool(), hasUrl);
        QCOMPARE(p.value("kind").toString(), kind);
        // Two calls with equal arguments must give different ids, so opening the same work twice
        // makes two separate requests.
        QVERIFY(p.value("id").toString() != CopilotCardKit::preview(kind, location, prompt).value("id").toString());
    }

    // Submitting, then syncing with exactly one list request per task id,
    // then running with the job's status, then the failed job's outcome.
    void generationCardFollowsTheJob()
    {
        CopilotGenerationCardState card;
        card.setGenStore(genStore.get());
        card.setPrompt(QStringLiteral("灯塔"));
        card.setRatio(QStringLiteral("1:1"));
        // A model name that is not known must not reach the user; the details line below shows the
        // general engine name instead.
        card.setModel(QStringLiteral("no-such-engine"));
        card.setActive(true);
        // Without a task id the card is "submitting". An id the store does not know makes it
        // "syncing", a known unfinished job "running", and a finished one "done".
        QCOMPARE(card.stage(), QStringLiteral("submitting"));
        QCOMPARE(card.badge(), QStringLiteral("提交中"));
        QCOMPARE(card.headline(), QStringLiteral("提交生成任务中…"));
        QCOMPARE(card.details(), QString::fromUtf16(u"Sorvex引擎 · 1:1 · 灯塔"));

        // The store does not know the job yet: one refresh, then nothing more.
        service->route("GET", kList, FakeReply::ok(listJson({})));
        // Created before the id is set, because setting it starts the refresh whose end is awaited
        // here.
        QSignalSpy loads(genStore.get(), &GenerationStore::refreshFinished);
        card.setTaskId(QStringLiteral("t1"));
        QCOMPARE(card.badge(), QStringLiteral("生成中"));
        QCOMPARE(card.headline(), QStringLiteral("任务已提交，同步状态中…"));
        QVERIFY(loads.wait(SORVEX_TEST_WAIT_MS));
        card.setPrompt(QStringLiteral("灯塔 2")); // redraws do not refresh again
        // Going inactive and active again stands for the card being scrolled away and back; the id
        // has already had its refresh, so the count must stay at 1.
        card.setActive(false);
        card.setActive(true);
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", kList), 1);
        QCOMPARE(card.stage(), QStringLiteral("syncing"));

        // A new id refreshes once more; this time the job is there.
        service->route("GET", kList, FakeReply::ok(listJson({ jobJson("t2", "queued") })));
        // The list still says "queued" while the job's own path already says "failed", so the
        // failure can arrive only through the poller's request.
        service->route("GET", kList + "/t2", FakeReply::ok(jobJson("t2", "failed", "余额不足")));
        card.setTaskId(QStringLiteral("t2"));
        // The reply arrives through the event loop, so the stage is retried until it changes
        // instead of being read once.
        QTRY_COMPARE(card.stage(), QStringLiteral("running"));
        QCOMPARE(service->count("GET", kList), 2);
        QCOMPARE(card.headline(), QStringLiteral("排队中，完成后自动贴图"));

        // The store's poller, not the card, moves the job on.
        QVERIFY(waitUntil([&] { return manual().pendingSleeps() > 0; }));
        manual().advanceToNext();
        QTRY_COMPARE(card.stage(), QStringLiteral("done"));
        QCOMPARE(card.jobStatus(), QStringLiteral("failed"));
        // The card passes on the job's status, pictures and error, and the same function as for
        // the task result card turns them into texts.
        const QVariantMap shown = CopilotCardKit::taskResult(card.jobStatus(), card.jobImages(), {}, card.jobError());
        QCOMPARE(shown.value("badge").toString(), QStringLiteral("失败"));
        QCOMPARE(shown.value("line").toString(), QStringLiteral("生成失败，冻结积分已退回"));
        QCOMPARE(shown.value("reason").toString(), QStringLiteral("余额不足"));
        // Still the two list requests, one for each id: the last change came from the job's own
        // path.
        QCOMPARE(service->count("GET", kList), 2);
    }

    // A card that goes, or moves to another id, while its refresh is out
    // takes nothing from it; the store still applies its own reply.
    void generationCardGoneDuringRefresh()
    {
        service->route("GET", kList, FakeReply::ok(listJson({ jobJson("t1", "succeeded") })).heldBack());
        auto card = std::make_unique<CopilotGenerationCardState>();
        card->setGenStore(genStore.get());
        card->setTaskId(QStringLiteral("t1"));
        card->setActive(true);
        // Makes sure the refresh is really out before the card is destroyed; otherwise the test
        // would not cover a reply that finds no card.
        QVERIFY(service->waitForHeld("GET", kList, 1));
        QSignalSpy changed(card.get(), &CopilotGenerationCardState::stateChanged);
        card.reset();
        QVERIFY(service->release("GET", kList));
        // The job shows up in the store although the card that asked for it is gone, so the
        // refresh belongs to the store.
        QTRY_VERIFY(genStore->job(QStringLiteral("t1")).has_value());
        QCOMPARE(service->count("GET", kList), 1);
    }

    // A demo job that succeeded without pictures shows the demo result; with
    // pictures, the ordinary result.
    void generationCardDemoResult()
    {
        // Has to come before the card is made active, since activating it is what seeds the demo
        // jobs.
        appState->enterDemoMode();
        CopilotGenerationCardState card;
        card.setGenStore(genStore.get());
        card.setDemo(true);
        card.setTaskId(QStringLiteral("demo-done-1"));
        card.setActive(true); // seeds the demo jobs: nothing is sent
        QTRY_COMPARE(card.stage(), QStringLiteral("demoDone"));
        QCOMPARE(card.badge(), QStringLiteral("已完成"));
        QCOMPARE(card.headline(), QStringLiteral("图片已生成（演示），点开可放大"));
        QVERIFY(!card.jobPrompt().isEmpty());

        // A copy of the stored job. The store learns of the added picture only through
        // applyUpdate(), and the card follows at once, as the plain QCOMPARE after it needs.
        Generation withPictures = *genStore->job(QStringLiteral("demo-done-1"));
        withPictures.images = { QStringLiteral("/r/1.png") };
        genStore->applyUpdate(withPictures);
        QCOMPARE(card.stage(), QStringLiteral("done"));
        QVERIFY(fixture->sync());
        // Checked after sync(): neither seeding nor updating the demo job asked the service for
        // the list.
        QCOMPARE(service->count("GET", kList), 0);
    }
};

SORVEX_TEST_MAIN(CopilotCardsTest)
#include "tst_copilotcards.moc"

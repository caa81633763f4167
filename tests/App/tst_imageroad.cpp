/*
 * Plays a user through the application's window with simulated keys and clicks, against a fake
 * service and a clock that the tests move by hand, and checks both what the window shows and what
 * requests went out. The helpers at the top build the service's JSON replies; the class's helpers
 * are the shared steps. Their order matters: signing in or entering demo mode comes first, then
 * opening the image tab, then typing, then submitting. A reply is routed before the action that
 * asks for it, and job progress comes from advancing the fixture's clock, not from waiting.
 */
#include "ImageFixtures.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/Brand.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/IndustryCatalog.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/GuestSessionArchive.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Stage/StageFrame.h"
#include "Shared/APIClient.h"
#include "Shared/Network.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

// The QML module is linked statically: this reference to its plugin class keeps the linker from
// dropping it, so that the module's types are there when the window loads.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

using Screen = RootController::Screen;

namespace {
// The longer limit, in milliseconds, for steps that wait for a reply or for a page to be made. The
// QTRY macros without it give up after Qt's default of five seconds.
constexpr int kWait = SORVEX_TEST_WAIT_MS;

// The account reply. The balance is the part that changes between calls: 100 at sign-in and 88
// after a job that costs 12.
QJsonObject meData(qint64 balance)
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Alice" } } },
        { "credits", QJsonObject { { "balance", balance }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// The reply to an accepted job. The frozen amount is the cost that the charge notice is expected
// to quote: 12 here goes with a headline of 12 credits.
QJsonObject submitted(const QString& id, qint64 frozen)
{
    return QJsonObject { { "generationId", id }, { "status", "queued" }, { "creditsFrozen", frozen },
        { "demo", false } };
}

QJsonObject job(const QString& id, const QString& status, const QString& prompt, const QJsonArray& images = {},
    const QJsonValue& error = {})
{
    QJsonObject o { { "id", id }, { "status", status }, { "model", "seedream-lite" }, { "prompt", prompt },
        { "size", "1024x1024" }, { "n", 1 }, { "images", images } };
    // A default-made QJsonValue is null, not undefined, so a job built without an error still
    // carries "error": null. Only a value passed as QJsonValue::Undefined leaves the key out.
    if (!error.isUndefined())
        o.insert("error", error);
    return o;
}

/// A small picture with something to look at, as PNG bytes.
QByteArray picturePng(QColor from, QColor to)
{
    // QImage starts with uninitialised pixels. The gradient below fills the whole rectangle, so
    // the encoded bytes depend only on the two colours given.
    QImage image(96, 96, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 96);
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(Qt::white);
    painter.drawEllipse(QPoint(48, 48), 20, 20);
    // Ends the drawing before the image is encoded, so that no painter is still active on it when
    // it is read.
    painter.end();
    return ImageFixtures::encode(image, "png");
}
} // namespace

// The image road through the real window: sign in, open the image tab, write
// a prompt, Ctrl+Return, the charge notice, the job developing on the stage
// until its picture shows; the same in demo mode without a single request;
// then every panel and sheet of the page opened once. With
// SORVEX_ROAD_SHOTS=<dir> the window is saved at every step.
class ImageRoadTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // A shortcut into the fixture. Members are initialised in the order they are declared, so this
    // must stay below the fixture it refers to.
    FakeService& service = fixture.service;
    RoadShots shots;

    bool startRun(RoadRun& run, const QString& appearance, bool demo)
    {
        SorvexApplication::Options options;
        options.demoMode = demo;
        return run.start(appearance, options);
    }

    // Searches the whole object tree by objectName and returns null when nothing has that name.
    // Hidden items are found too, so a result proves that the item was made, not that it shows.
    // Many callers use the result at once, and so must first have waited for the item to exist.
    template<typename T = QQuickItem> static T* find(QQuickWindow* window, const char* name)
    {
        return window->findChild<T*>(QString::fromLatin1(name));
    }

    // Found by type, not by name; null until the image page has been made.
    static CreatePageController* pageOf(QQuickWindow* window) { return window->findChild<CreatePageController*>(); }

    static int stageState(QQuickWindow* window)
    {
        // With no page the state is -1 instead of a crash, so a retrying compare may call this at
        // any moment.
        CreatePageController* page = pageOf(window);
        return page ? page->stage()->selectedFrame().state() : -1;
    }

    // Ctrl+N from anywhere: the image tab with the prompt focused.
    void openImageTab(RoadRun& run)
    {
        run.press(Qt::Key_N, Qt::ControlModifier);
        // Plain compares on purpose: the section and the tab must have changed by the time the key
        // press returns. Only the page behind them may come later.
        QCOMPARE(run.app->appState()->section(), AppSection::Create);
        QCOMPARE(run.app->appState()->createTab(), CreateTab::Image);
        // The page is made on first opening: under GL on a busy machine that
        // takes longer than the default wait.
        QTRY_VERIFY_WITH_TIMEOUT(find(run.window, "promptField"), kWait);
        // The focus matters to what follows: typed keys go to the window and land in whichever
        // item has the focus.
        QTRY_VERIFY_WITH_TIMEOUT(find(run.window, "promptField")->hasActiveFocus(), kWait);
        // The page stack takes no clicks while it slides.
        QTRY_VERIFY(!find(run.window, "pages")->property("busy").toBool());
    }

    // Needs the prompt field focused and empty, since the keys add to its text and the whole draft
    // is compared with `prompt`. Returning only when generating is allowed means that a caller can
    // press Ctrl+Return next.
    void typePrompt(RoadRun& run, const QString& prompt)
    {
        run.typeText(prompt);
        QTRY_COMPARE(run.app->createDraft()->prompt(), prompt);
        QTRY_VERIFY(pageOf(run.window)->submitFlow()->canGenerate());
    }

    // Lets the job poller's next fetch fall due and waits until its reply is
    // in and the poller sleeps again (or has ended).
    void pollOnce(RoadRun& run, int fetches)
    {
        // The poller must already be asleep. A sleep begun after the advance would count its 2500
        // ms from the new time, and the fetch expected below would not fall due.
        QTRY_VERIFY(fixture.clock().pendingSleeps() > 0);
        fixture.clock().advance(2500);
        // `fetches` is the total since the row began, not the number for this call, so successive
        // calls pass 1, 2 and 3. Only the job g1 is counted.
        QTRY_COMPARE_WITH_TIMEOUT(service.count("GET", "/api/generate/g1"), fetches, kWait);
        // Deadlines are absolute. If the clock reads 5000 after the advance, a poller that has
        // dealt with its reply sleeps until 7500, and seeing that deadline shows it is done. After
        // a job's last reply no new sleep comes, so an empty list of polled ids ends the wait
        // instead.
        const qint64 next = fixture.clock().monotonicMs() + 2500;
        QTRY_VERIFY_WITH_TIMEOUT(
            fixture.clock().nextDeadline() == next || run.app->genStore()->polledIds().isEmpty(), kWait);
    }

    // An empty job history, in keeping with the generationCount of 0 in the account reply.
    void routeSignedIn()
    {
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", 0 }, { "generations", QJsonArray {} } }));
    }

    // Starts signed out and signs in through the form.
    void signIn(RoadRun& run)
    {
        // A refused account request at start-up is what leads to the sign-in screen. The same path
        // is routed again below, before the form is sent, so that the next request finds an
        // account.
        service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        QVERIFY(startRun(run, run.appearance, false));
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::SignIn, kWait);
        QTRY_VERIFY(find(run.window, "submitButton"));
        QTRY_VERIFY(!find(run.window, "splashSlot")->isVisible());
        shots.take(run, "signin");

        click(run.window, find(run.window, "usernameField"));
        run.typeText(QStringLiteral("alice"));
        click(run.window, find(run.window, "passwordField"));
        run.typeText(QStringLiteral("s3cret!"));
        shots.take(run, "signin-filled");

        // The cookie set here is the one that the picture fetches are later checked for.
        service.route(
            "POST", "/api/auth/login", FakeReply::okEmpty().withHeader("Set-Cookie", "sid=road; Path=/; HttpOnly"));
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(100)));
        routeSignedIn();
        run.press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
        QTRY_VERIFY(find(run.window, "sectionList"));
        const auto logins = service.requestsTo("POST", "/api/auth/login");
        QCOMPARE(logins.size(), 1);
        // The extra parentheses keep the preprocessor from splitting the braced object at its
        // commas into several macro arguments.
        QCOMPARE(logins.first().jsonBody(), (QJsonObject { { "username", "alice" }, { "password", "s3cret!" } }));
        QCOMPARE(ChargeNoticeCenter::shared().balance(), std::optional<qint64>(100));
        shots.take(run, "home");
    }

private Q_SLOTS:
    // Runs before each data row, and cleanup() after each, even a failed one. The tests expect
    // exact request counts, such as one job posted, and so depend on every row starting with a
    // fresh fixture.
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    void signedInRoad_data() { addAppearanceRows(); }
    void signedInRoad()
    {
        QFETCH(QString, appearance);
        const QString prompt = QStringLiteral("a red fox in fresh snow");
        {
            RoadRun run;
            run.appearance = appearance;
            signIn(run);
            // A failed check inside signIn() returns from that helper only. Without this test the
            // row would go on with a window that never got past the sign-in screen.
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(Brand::shared().appearance(), appearance);

            openImageTab(run);
            shots.take(run, "image-empty");
            typePrompt(run, prompt);
            shots.take(run, "prompt-typed");

            service.route("POST", "/api/generate", FakeReply::ok(submitted("g1", 12)));
            // The account after the charge: 100 - 12 = 88, the balance expected once the job is
            // sent.
            service.route("GET", "/api/auth/me", FakeReply::ok(meData(88)));
            // Each appearance has its own picture address, so a copy that the first row left in a
            // cache cannot answer for the second, which must see at least one fetch.
            const QJsonArray images { QStringLiteral("/media/g1-%1.png").arg(appearance) };
            // One reply for each of the three pollOnce() calls below: queued, rendering,
            // succeeded. Only the last names a picture.
            service.routeSequence("GET", "/api/generate/g1",
                { FakeReply::ok(job("g1", "queued", prompt)), FakeReply::ok(job("g1", "rendering", prompt)),
                    FakeReply::ok(job("g1", "succeeded", prompt, images)) });
            service.route("GET", QStringLiteral("/media/g1-%1.png").arg(appearance),
                FakeReply::text(200, picturePng(QColor(0xd9, 0x48, 0x1c), QColor(0x1c, 0x3a, 0x6e)), "image/png"));

            // The whole body is compared, so a field added to or missing from the request fails
            // the test. Only the prompt was entered; the other values are what the draft holds
            // untouched.
            const QJsonObject expected { { "prompt", prompt }, { "model", "seedream-lite" }, { "size", "1024x1024" },
                { "n", 1 }, { "mode", "text2image" } };
            run.press(Qt::Key_Return, Qt::ControlModifier);

            // One job is sent, the charge is noticed, the job is on the stage.
            QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", "/api/generate"), 1, kWait);
            QCOMPARE(service.requestsTo("POST", "/api/generate").first().jsonBody(), expected);
            QTRY_VERIFY(ChargeNoticeCenter::shared().active());
            QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("已加入成像槽"));
            QCOMPARE(ChargeNoticeCenter::shared().headline(), QStringLiteral("本次消耗 12 积分"));
            QTRY_VERIFY(find(run.window, "chargeNoticeHost")->property("up").toBool());
            QTRY_COMPARE_WITH_TIMEOUT(ChargeNoticeCenter::shared().balance(), std::optional<qint64>(88), kWait);
            // A frame's id is its job's id followed by "#0", here for a job of one picture.
            QTRY_COMPARE(pageOf(run.window)->selection()->currentFrameId(), QStringLiteral("g1#0"));
            // An accepted job empties the prompt.
            QCOMPARE(run.app->createDraft()->prompt(), QString());
            QCOMPARE(stageState(run.window), int(StageState::Active));
            shots.take(run, "charge-notice");

            // The poller's schedule: queued, rendering, then the picture.
            pollOnce(run, 1);
            pollOnce(run, 2);
            QCOMPARE(run.app->genStore()->job("g1")->status, QStringLiteral("rendering"));
            QCOMPARE(stageState(run.window), int(StageState::Active));
            shots.take(run, "job-rendering");
            pollOnce(run, 3);
            QTRY_COMPARE(stageState(run.window), int(StageState::Developed));
            QTRY_VERIFY(findVisible(run.window, "stagePicture"));
            QQuickItem* picture = findVisible(run.window, "stagePicture");
            QTRY_COMPARE_WITH_TIMEOUT(picture->property("imageStatus").toInt(), 1 /* Image.Ready */, kWait);
            // Fetched for the strip's thumbnail and for the stage (which may
            // take the first copy from the URL cache), with the session's cookie.
            const auto fetches = service.requestsTo("GET", QStringLiteral("/media/g1-%1.png").arg(appearance));
            QVERIFY(!fetches.isEmpty() && fetches.size() <= 2);
            for (const RecordedRequest& fetch : fetches)
                QVERIFY2(fetch.header("cookie").contains("sid=road"), fetch.header("cookie").constData());
            shots.take(run, "picture-developed");

            // The schedule ended with the job: nothing more is asked.
            fixture.clock().advance(60000);
            // A minute holds 24 intervals of 2500 ms, so a poller still at work would have asked
            // again. The sync stands before the counts because a request looked for too early
            // would pass for none.
            QVERIFY(fixture.sync());
            QCOMPARE(service.count("GET", "/api/generate/g1"), 3);
            QCOMPARE(service.count("POST", "/api/generate"), 1);
            run.expectNoWarnings();
        }
    }

    void demoRoad_data() { addAppearanceRows(); }
    void demoRoad()
    {
        QFETCH(QString, appearance);
        const QString prompt = QStringLiteral("lanterns over a quiet river");
        {
            RoadRun run;
            // No reply is routed in this test, because demo mode is expected to ask for nothing,
            // not even the account at start-up.
            QVERIFY(startRun(run, appearance, true));
            QTRY_COMPARE_WITH_TIMEOUT(run.app->root()->screen(), Screen::Main, kWait);
            QTRY_VERIFY(find(run.window, "sectionList"));
            shots.take(run, "demo-home");

            openImageTab(run);
            typePrompt(run, prompt);
            run.press(Qt::Key_Return, Qt::ControlModifier);

            QTRY_VERIFY(ChargeNoticeCenter::shared().active());
            QCOMPARE(ChargeNoticeCenter::shared().title(), QStringLiteral("演示模式"));
            QCOMPARE(ChargeNoticeCenter::shared().headline(), QStringLiteral("不扣积分"));
            QVERIFY(ChargeNoticeCenter::shared().demo());
            QTRY_VERIFY(find(run.window, "chargeNoticeHost")->property("up").toBool());
            CreatePageController* page = pageOf(run.window);
            QCOMPARE(page->selection()->sessionGenIds().size(), 1);
            // The application makes up the id of a demonstration job, so it is read from the page
            // instead of being known beforehand as g1 is.
            const QString id = page->selection()->sessionGenIds().constFirst();
            QTRY_COMPARE(page->selection()->currentFrameId(), id + QStringLiteral("#0"));
            QCOMPARE(stageState(run.window), int(StageState::Active));
            shots.take(run, "demo-charge-notice");

            // The demonstration job runs on the same clock: it is rendering after 2 seconds and
            // developed by 6 (2000 + 4000 ms). The status is compared without retrying, so the
            // change must happen within the advance itself.
            fixture.clock().advance(2000);
            QCOMPARE(run.app->genStore()->job(id)->status, QStringLiteral("rendering"));
            QCOMPARE(stageState(run.window), int(StageState::Active));
            shots.take(run, "demo-rendering");
            fixture.clock().advance(4000);
            QTRY_COMPARE(stageState(run.window), int(StageState::Developed));
            QTRY_VERIFY(findVisible(run.window, "stagePicture"));
            // A demonstration job develops into its placeholder art, fetched from nowhere.
            QVERIFY(!findVisible(run.window, "stagePicture")->property("hasUrl").toBool());
            shots.take(run, "demo-developed");
            QVERIFY(fixture.sync());
            // The list of requests is passed as the message, so a failure names what was sent.
            QVERIFY2(service.requests().isEmpty(), service.describeRequests().constData());
            run.expectNoWarnings();
        }
    }

    // Every panel and sheet of the image page opens, shows its content and
    // closes again without a QML complaint, in both appearances.
    void panelsAndSheets_data() { addAppearanceRows(); }
    // All the steps share one window and one draft. Each therefore closes what it opened and
    // clears what it set, or the next would click on a covered item or submit leftovers.
    void panelsAndSheets()
    {
        QFETCH(QString, appearance);
        {
            RoadRun run;
            run.appearance = appearance;
            signIn(run);
            if (QTest::currentTestFailed())
                return;
            openImageTab(run);
            CreatePageController* page = pageOf(run.window);
            QObject* panelSheet = find<QObject>(run.window, "panelSheet");
            QVERIFY(panelSheet);

            const QList<QPair<const char*, QString>> capsules { { "engineCapsule", "model" }, { "sizeCapsule", "size" },
                { "countCapsule", "count" } };
            for (const auto& [capsule, panel] : capsules) {
                click(run.window, find(run.window, capsule));
                // The active panel changes with the click itself, while the sheet takes time to
                // come in and go. Hence the plain compare here, and the waits on `opened` and,
                // after Escape, on `visible`.
                QCOMPARE(page->panels()->activePanel(), panel);
                QTRY_VERIFY(panelSheet->property("opened").toBool());
                shots.take(run, QStringLiteral("panel-") + panel);
                run.press(Qt::Key_Escape);
                QTRY_VERIFY(!panelSheet->property("visible").toBool());
                QCOMPARE(page->panels()->activePanel(), QString());
            }

            // Two references in the reference panel.
            CreateDraft* draft = run.app->createDraft();
            draft->setReferenceImages(
                { EncodedImage { picturePng(QColor(0x2e, 0x8b, 0x57), QColor(0xf0, 0xe6, 0x8c)), "image/png" },
                    EncodedImage { picturePng(QColor(0x6a, 0x0d, 0xad), QColor(0xff, 0xa5, 0x00)), "image/png" } });
            click(run.window, find(run.window, "referenceCapsule"));
            QCOMPARE(page->panels()->activePanel(), QStringLiteral("reference"));
            QTRY_VERIFY(panelSheet->property("opened").toBool());
            shots.take(run, "panel-reference-two");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY(!panelSheet->property("visible").toBool());
            // Takes the references out again, so that the jobs submitted further down are made
            // from the prompt alone.
            draft->setReferenceImages({});

            // A prompt of 4,000 emoji: its editor holds the end, which it lays
            // out again quickly at every key, and the note under it counts the rest.
            QString emoji;
            // This emoji lies beyond U+FFFF and takes two UTF-16 units in a QString, so the prompt
            // is 8000 units long.
            for (int i = 0; i < 4000; ++i)
                emoji += QStringLiteral("\U0001F600");
            draft->setPrompt(emoji);
            QTRY_VERIFY(findVisible(run.window, "hiddenTextNote"));
            // The limit of 400 is in UTF-16 units, so the field holds at most 200 of the 4000
            // emoji.
            QVERIFY(find(run.window, "promptField")->property("length").toInt() <= 400);
            shots.take(run, "long-prompt");
            draft->setPrompt({});
            QTRY_VERIFY(!findVisible(run.window, "hiddenTextNote"));

            // Industry mode: its chip in the console, its panel, the negative prompt sheet.
            run.app->appState()->enterIndustry(IndustryCatalog::demoIndustries().at(1), *draft);
            QTRY_VERIFY(find(run.window, "industryChip")->isVisible());
            shots.take(run, "industry-mode");
            click(run.window, find(run.window, "industryChipButton"));
            QCOMPARE(page->panels()->activePanel(), QStringLiteral("industry"));
            QTRY_VERIFY(panelSheet->property("opened").toBool());
            shots.take(run, "panel-industry");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY(!panelSheet->property("visible").toBool());

            QObject* negativeSheet = find<QObject>(run.window, "negativePromptSheet");
            // Set before the sheet opens, so that it has to open with a text already too long to
            // show whole.
            draft->setNegativePrompt(emoji);
            click(run.window, find(run.window, "negativeCapsule"));
            QVERIFY(page->industryMode()->editingNegative());
            QTRY_VERIFY(negativeSheet->property("opened").toBool());
            const QQuickItem* negativeField = find(run.window, "negativePromptField");
            QVERIFY(negativeField);
            QVERIFY(negativeField->property("length").toInt() <= 400);
            // Searched for below the sheet, not the window: the prompt's own note has the same
            // object name, and a search of the window could return that one.
            const auto* negativeNote = negativeSheet->findChild<QQuickItem*>(QStringLiteral("hiddenTextNote"));
            QVERIFY(negativeNote && negativeNote->isVisible());
            shots.take(run, "sheet-negative-prompt");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY(!negativeSheet->property("visible").toBool());
            // Escape must also reset the state behind the sheet, not just hide it.
            QVERIFY(!page->industryMode()->editingNegative());
            draft->setNegativePrompt({});
            page->industryMode()->exitIndustry();

            // The prompt polish sheet, fed by the fake service's stream.
            find(run.window, "promptField")->forceActiveFocus();
            // Relies on the focus having just been put back in the prompt field and on the prompt
            // having been cleared after the emoji.
            typePrompt(run, QStringLiteral("a cat"));
            // Two events: a delta with the text so far, then a done event with the full result.
            service.route("POST", "/api/prompt/optimize",
                FakeReply::stream({ "event: delta\ndata: {\"optimized\":\"a ginger cat\"}\n",
                    "event: done\ndata: "
                    "{\"optimized\":\"a ginger cat asleep on a sunlit windowsill, soft morning light\","
                    "\"optimizedEn\":\"\",\"negative\":\"blurry\",\"dimensions\":[],\"source\":\"llm\"}\n" }));
            QObject* polishSheet = find<QObject>(run.window, "polishSheet");
            click(run.window, find(run.window, "polishCapsule"));
            QTRY_VERIFY_WITH_TIMEOUT(polishSheet->property("opened").toBool(), kWait);
            QTRY_COMPARE_WITH_TIMEOUT(service.count("POST", "/api/prompt/optimize"), 1, kWait);
            // The null test comes first, because the flow is read through its pointer right after
            // it and the sheet may not have one yet.
            QTRY_VERIFY_WITH_TIMEOUT(!polishSheet->property("flow").isNull()
                    && polishSheet->property("flow").value<QObject*>()->property("hasResult").toBool(),
                kWait);
            shots.take(run, "sheet-polish");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY(!polishSheet->property("visible").toBool());

            // Not enough credits: the submit is refused and the prompt asks to recharge.
            service.route("POST", "/api/generate", FakeReply::fail(402, QStringLiteral("积分不足，请充值")));
            find(run.window, "promptField")->forceActiveFocus();
            run.press(Qt::Key_Return, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(page->submitFlow()->insufficientCreditsOpen(), kWait);
            QObject* creditsAlert = find<QObject>(run.window, "creditsAlert");
            QTRY_VERIFY(creditsAlert->property("opened").toBool());
            shots.take(run, "insufficient-credits");
            run.press(Qt::Key_Escape);
            QTRY_VERIFY(!creditsAlert->property("visible").toBool());

            // A job that fails shows on the stage as such.
            service.route("POST", "/api/generate", FakeReply::ok(submitted("g2", 12)));
            // Failed at the first fetch, so a single advance of 2500 ms is enough. pollOnce() does
            // not fit here, as it counts the fetches of g1.
            service.route("GET", "/api/generate/g2",
                FakeReply::ok(
                    job("g2", "failed", QStringLiteral("a cat"), {}, QStringLiteral("引擎繁忙，请稍后再试"))));
            // Submits again only once the refusal has been dismissed in the flow as well as on the
            // screen.
            QTRY_VERIFY(!page->submitFlow()->insufficientCreditsOpen());
            find(run.window, "promptField")->forceActiveFocus();
            // Nothing is typed again: unlike an accepted job, the refused one left "a cat" in the
            // draft.
            run.press(Qt::Key_Return, Qt::ControlModifier);
            QTRY_COMPARE_WITH_TIMEOUT(page->selection()->currentFrameId(), QStringLiteral("g2#0"), kWait);
            fixture.clock().advance(2500);
            QTRY_COMPARE_WITH_TIMEOUT(stageState(run.window), int(StageState::Failed), kWait);
            shots.take(run, "stage-failed");
            run.expectNoWarnings();
        }
    }
};

// Q_OBJECT stands in a source file here, so the moc output has to be included at the end, where
// the class is already complete.
SORVEX_TEST_MAIN(ImageRoadTest)
#include "tst_imageroad.moc"

/*
 * Runs the drama pages' controllers, their text and button helpers and the shot list model against
 * a fake service. A typical test routes replies, drives a controller through the calls a page
 * makes, then compares texts, flags and the requests the service recorded. init() builds a new
 * fixture, app state and store for each data row, while the toast centre, the price list, the
 * clipboard and the record of drawn characters outlive a row, so tests that depend on them set
 * them first. Held replies and a clock moved by hand stop work half way, so states in between can
 * be checked. Counts that assert a missing request are read after fixture->sync().
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Design/DrawCost.h"
#include "Core/Design/EditorText.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/PricingStore.h"
#include "Features/Drama/DramaBoardController.h"
#include "Features/Drama/DramaCreateController.h"
#include "Features/Drama/DramaHomeController.h"
#include "Features/Drama/DramaPageKit.h"
#include "Features/Drama/DramaShotEditController.h"
#include "Features/Drama/DramaStore.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSignalSpy>

#include <limits>
#include <memory>

namespace {

// The paths are spelled out here instead of taken from the client, so a changed address in the
// code under test fails the request counts. The "p" in the second is the id that projectJson()
// gives its projects.
const QString listPath = QStringLiteral("/api/drama/projects");
const QString projectPath = QStringLiteral("/api/drama/projects/p");

// Text that does not parse gives an empty object, not a failure: fromJson() returns a null
// document and its object() is empty. A typo in a literal therefore shows up later, as missing
// fields.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(text).object();
}

// The balance of 10 is what sheetBalanceAndChips() expects to read back as "余额 10". demoMode is
// false, so a signed-in test keeps talking to the fake service.
QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 10 }, { "frozen", 0 } } }, { "demoMode", false } };
}

// With the defaults a shot has neither frame nor video and lasts 5 seconds. Price examples further
// down rely on that length: 5 s at 35 credits a second makes 175 for a video.
QJsonObject shotJson(const QString& id, qint64 order, const QString& frame = "pending",
    const QString& video = "pending", qint64 seconds = 5)
{
    return FakeService::dramaShotJson(id, "p", order, frame, video, seconds);
}

// Tests that change nothing rely on the values the fake service fills in: the title reads "雨夜",
// and so does the prompt the player shows. Use with() to override a key.
QJsonObject projectJson(const QJsonArray& shots, const QString& status = "boarding")
{
    return FakeService::dramaProjectJson("p", shots, true, status);
}

// Goes through the same JSON decoding as a reply, so tests of the page helpers also cover absent
// and empty keys, which a struct filled by hand would not.
DramaProject project(const QJsonObject& object)
{
    return Json::decode<DramaProject>(object);
}

DramaShot shot(const QJsonObject& object)
{
    return Json::decode<DramaShot>(object);
}

/// `count` distinct Chinese characters from `first` on.
QString distinct(qsizetype count, char16_t first = 0x4E00)
{
    QString text;
    // Counting up from 0x4E00 stays inside the block of Chinese characters for the lengths used
    // here: 4,100 characters end at 0x5E03. A run from 0x6000 therefore shares no character with
    // it, which the paste rows need.
    for (qsizetype i = 0; i < count; ++i)
        text += QChar(char16_t(first + i));
    return text;
}

// Works on a copy, so one base object can serve several rows. insert() replaces a key that exists
// and adds one that does not; removing a key has to be done by hand, as
// boardWithoutEpisodeSecOffersSix() does.
QJsonObject with(QJsonObject object, const QJsonObject& changes)
{
    for (auto it = changes.begin(); it != changes.end(); ++it)
        object.insert(it.key(), it.value());
    return object;
}

/// Installs a price list with these drama rates, or one without drama rates.
void installRates(FakeService& service, std::optional<std::pair<qint64, qint64>> rates)
{
    QJsonObject list = json(R"({"plans":[],"summary":[],"studioModels":[],"image2imageExtra":0,"videoSummary":[]})");
    // Without rates the key is left out altogether, not set to zero. The pages then count 25
    // credits a frame and 35 a second of video, which is where the expected sums of the "no price
    // list" rows come from.
    if (rates) {
        list.insert("dramaRates",
            QJsonObject { { "framePerShot", rates->first }, { "videoPerSec", rates->second }, { "voicePerShot", 5 } });
    }
    service.route("GET", "/api/pricing", FakeReply::ok(list));
    // The controllers read their prices from this shared store, so the fetch has to be over before
    // a text is compared. The list stays in place after the test; a test whose texts contain
    // prices should install its own.
    awaitTask(PricingStore::shared().fetch(false, true));
}

using Rates = std::optional<std::pair<qint64, qint64>>;

} // namespace

// QFETCH and addColumn() carry the rates through Qt's meta type system. The macro has to stand
// outside the anonymous namespace, because it specialises a global template, and it needs the
// alias, since the comma inside std::pair<qint64, qint64> would split the macro's argument.
Q_DECLARE_METATYPE(Rates)

class DramaPagesTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // Points into the fixture and owns nothing. It is valid from init() until cleanup() clears it,
    // just before the fixture goes.
    FakeService* service = nullptr;
    // The controllers and the store are handed this as a raw pointer, so it has to outlive them.
    // Controllers are locals of a test and go first; cleanup() then resets the store before this.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<DramaStore> store;

    // Replaces the reply for the account and waits until the app state has its user. The read
    // counts as a request to /api/auth/me, so a test counting those has to take its starting value
    // after this call. A failed check leaves this helper, not the test that called it.
    void signIn()
    {
        service->route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->user().has_value());
    }

    // The toast centre is shared by the whole process. init() dismisses what an earlier row left
    // behind, so a toast seen here comes from the running test.
    [[nodiscard]] std::optional<ToastCenter::Toast> toast() const { return ToastCenter::shared().current(); }

    /// A board on screen with `projectObject` open.
    std::unique_ptr<DramaBoardController> openBoard(const QJsonObject& projectObject)
    {
        // Routes come first: putting the board on screen is what sends the request for the
        // project. The id is read from the same object, so the board asks for the project that was
        // routed.
        service->routeDrama(projectObject);
        auto board = std::make_unique<DramaBoardController>();
        board->setAppState(appState.get());
        board->setStore(store.get());
        board->setProjectID(projectObject.value("id").toString());
        board->setOnScreen(true);
        // QTRY_COMPARE leaves its function with a plain return, which does not compile in one that
        // returns a pointer, hence the lambda. On a timeout the failure is recorded and the lambda
        // ends, but the board is still returned and the calling test goes on.
        [&] { QTRY_COMPARE(board->content(), DramaBoardController::Content::Board); }();
        return board;
    }

private Q_SLOTS:
    // Qt Test calls this before each data row, not just once per test, so requests, routes and
    // store contents do not carry over between rows.
    void init()
    {
        fixture = std::make_unique<ServiceFixture>();
        fixture->begin();
        service = &fixture->service;
        appState = std::make_unique<AppState>();
        store = std::make_unique<DramaStore>();
        // This link lets a test switch the store to demo data by calling enterDemoMode() on the
        // app state. The empty launch arguments below keep those of the test run itself out of the
        // store.
        store->followDemoMode(appState.get());
        store->setLaunchArguments({});
        ToastCenter::shared().dismiss();
    }

    void cleanup()
    {
        // The order matters. Work of the store is stopped and the fixture synced while the service
        // and the app state still exist; then the store goes, then the app state it follows, and
        // the fixture they talked to last.
        store->stopAll();
        QVERIFY(fixture->sync());
        store.reset();
        appState.reset();
        service = nullptr;
        fixture->end();
        fixture.reset();
    }

    // New-drama sheet ---------------------------------------------------------------------

    void sheetEstimate_data()
    {
        QTest::addColumn<Rates>("rates");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("accessibility");
        // One shot costs a frame plus its seconds of video. Without rates that is 25 + 5 × 35 =
        // 200, and a story is estimated at 4 to 8 shots, so 800 to 1600. At 10 s a shot costs 25 +
        // 350 = 375, giving 1500 to 3000.
        QTest::newRow("no drama rates, story, 5 s") << Rates() << "ai"
                                                    << "5s / 镜"
                                                    << "约 4–8 镜 · 整集预估 800–1600 积分"
                                                    << "预估 800 到 1600 积分";
        QTest::newRow("no drama rates, story, 10 s") << Rates() << "ai"
                                                     << "10s / 镜"
                                                     << "约 4–8 镜 · 整集预估 1500–3000 积分"
                                                     << "预估 1500 到 3000 积分";
        // Here a shot costs 30 + 10 × 40 = 430, and 4 to 8 of them 1720 to 3440. The price list
        // also holds 5 credits for a voice, which are not part of the sum.
        QTest::newRow("30 and 40, story, 10 s") << Rates({ 30, 40 }) << "ai"
                                                << "10s / 镜"
                                                << "约 4–8 镜 · 整集预估 1720–3440 积分"
                                                << "预估 1720 到 3440 积分";
        QTest::newRow("30 and 40, manual, 10 s") << Rates({ 30, 40 }) << "manual"
                                                 << "10s / 镜"
                                                 << "每镜约 430 积分（静帧+视频），按实际分镜计"
                                                 << "每镜约 430 积分";
        // No number can be read from "abc", so the length falls back to 5 s: 30 + 5 × 40 = 230. A
        // project built by hand has no expected number of shots, which is why the price of one
        // shot is shown.
        QTest::newRow("an unreadable seconds label counts 5 s") << Rates({ 30, 40 }) << "manual"
                                                                << "abc"
                                                                << "每镜约 230 积分（静帧+视频），按实际分镜计"
                                                                << "每镜约 230 积分";
        // Five seconds at 2^62 credits already exceed a qint64, before the frame is added or the
        // shots are multiplied. Each step has to stop at the largest value; wrapping round would
        // show a small or negative price.
        QTest::newRow("rates near the limit saturate")
            << Rates({ std::numeric_limits<qint64>::max() - 1, 4611686018427387904LL }) << "ai"
            << "5s / 镜"
            << "约 4–8 镜 · 整集预估 9223372036854775807–9223372036854775807 积分"
            << "预估 9223372036854775807 到 9223372036854775807 积分";
    }

    void sheetEstimate()
    {
        QFETCH(Rates, rates);
        QFETCH(QString, mode);
        QFETCH(QString, seconds);
        QFETCH(QString, text);
        QFETCH(QString, accessibility);
        // Prices are installed before the form exists, so the estimate is right from its first
        // reading.
        installRates(*service, rates);
        DramaCreateController form;
        form.setStore(store.get());
        form.setMode(mode);
        form.pickSeconds(seconds);
        QCOMPARE(form.estimateText(), text);
        QCOMPARE(form.estimateAccessibility(), accessibility);
    }

    // "余额 N" only with a credits record; the labels of the chips.
    void sheetBalanceAndChips()
    {
        DramaCreateController form;
        form.setAppState(appState.get());
        QCOMPARE(form.balanceText(), QString());
        signIn();
        QCOMPARE(form.balanceText(), "余额 10");

        QCOMPARE(form.secondsLabel(), "5s / 镜");
        QVERIFY(form.secondsItems().contains("10s / 镜"));
        form.pickSeconds("10s / 镜");
        QCOMPARE(form.episodeSec(), 10);
        QCOMPARE(form.voicePreset(), "narrator");
        QCOMPARE(form.voiceLabel(), "旁白");
        // The second label is taken from the form itself, so the test does not depend on which
        // voices are offered, as long as there is one besides the narrator. value() gives an empty
        // string on a shorter list instead of stopping the run.
        const QString second = form.voiceLabels().value(1);
        form.pickVoice(second);
        QCOMPARE(form.voiceLabel(), second);
        QVERIFY(form.voicePreset() != "narrator");
        // Unknown names are handled in both directions: a label that is not offered selects the
        // narrator, and a preset id that is not offered is still shown under the narrator's label.
        // Without the second, a stored id that has been dropped would leave the chip blank.
        form.pickVoice("没有这种声音");
        QCOMPARE(form.voicePreset(), "narrator");
        form.setVoicePreset("retired_voice");
        QCOMPARE(form.voiceLabel(), "旁白");
    }

    void sheetValidation_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("synopsis");
        QTest::addColumn<bool>("canSubmit");
        QTest::addColumn<QString>("error");
        // Which field is required depends on the mode: a story needs its synopsis, a manual
        // project its title. The other field may be blank, and a field made of white space counts
        // as blank.
        QTest::newRow("story of blanks") << "ai"
                                         << "有标题"
                                         << " \n\t " << false << "先写一句故事简介，AI 才能拆解分镜";
        QTest::newRow("manual without title") << "manual"
                                              << "  "
                                              << "有故事" << false << "手动搭建需要项目标题";
        QTest::newRow("story") << "ai"
                               << ""
                               << " 雨夜 " << true << "";
        QTest::newRow("title") << "manual"
                               << "企鹅"
                               << "" << true << "";
    }

    // Without a store the submit stops after validating.
    void sheetValidation()
    {
        QFETCH(QString, mode);
        QFETCH(QString, title);
        QFETCH(QString, synopsis);
        QFETCH(bool, canSubmit);
        QFETCH(QString, error);
        DramaCreateController form;
        form.setMode(mode);
        form.setTitle(title);
        form.setSynopsis(synopsis);
        QCOMPARE(form.canSubmit(), canSubmit);
        // Submits even where canSubmit() is false, since the error text is produced by submit()
        // itself and not by the disabled button.
        form.submit();
        QCOMPARE(form.localError(), error);
        // Switching the mode takes the error away, because it spoke of a field the other mode does
        // not require. What the user typed in both fields has to survive the switch.
        form.setMode(mode == "ai" ? "manual" : "ai");
        QCOMPARE(form.localError(), QString());
        QCOMPARE(form.title(), title);
        QCOMPARE(form.synopsis(), synopsis);
    }

    void sheetTitleCut_data()
    {
        // Four emoji joined by three zero-width joiners: 11 UTF-16 units, but one character to the
        // reader.
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("100 letters") << QString(100, 'a') << QString(60, 'a');
        // The limit of 60 counts what a reader sees as characters. 59 letters and the family make
        // 60, so the "b" after them is cut. Counting UTF-16 units would cut inside the emoji and
        // leave a broken one; in the next row the kept title is 660 units long.
        QTest::newRow("a joined emoji is one character")
            << QString(59, 'a') + family + "b" << QString(59, 'a') + family;
        QTest::newRow("60 emoji stay whole") << family.repeated(60) << family.repeated(60);
        QTest::newRow("61 Han characters") << QString(61, QChar(0x96E8)) << QString(60, QChar(0x96E8));
    }

    void sheetTitleCut()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        DramaCreateController form;
        form.setTitle(typed);
        QCOMPARE(form.title(), kept);
    }

    void sheetLaunchStory_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("synopsis");
        QTest::newRow("with a story") << QStringList { "sorvex", "-demoDramaSynopsis", " 雨夜的黑伞 " }
                                      << " 雨夜的黑伞 ";
        // The flag stands last with no value after it. The form has to treat that as no story and
        // not read past the end of the list.
        QTest::newRow("last argument") << QStringList { "sorvex", "-demoDramaSynopsis" } << "";
        QTest::newRow("the first occurrence counts")
            << QStringList { "sorvex", "-demoDramaSynopsis", "一", "-demoDramaSynopsis", "二" } << "一";
    }

    void sheetLaunchStory()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, synopsis);
        DramaCreateController form;
        form.setStore(store.get());
        // The arguments have to be set before start(), which is what reads them. The story is
        // taken with its blanks, as the first row shows; trimming matters just for whether it can
        // be submitted.
        form.setLaunchArguments(arguments);
        form.start();
        QCOMPARE(form.synopsis(), synopsis);
        QCOMPARE(form.mode(), "ai");
        QCOMPARE(form.canSubmit(), !synopsis.trimmed().isEmpty());
        // The story it opens with is where its history starts.
        QVERIFY(!form.story()->undo());
        QCOMPARE(form.synopsis(), synopsis);
    }

    // The stage rows follow the store's stage text; an empty project's text
    // keeps the first row active.
    void sheetStageRows_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<int>("afterSixSeconds");
        QTest::addColumn<int>("afterSixteenSeconds");
        QTest::newRow("story") << "ai" << 1 << 2;
        QTest::newRow("empty project") << "manual" << 0 << 0;
    }

    void sheetStageRows()
    {
        QFETCH(QString, mode);
        QFETCH(int, afterSixSeconds);
        QFETCH(int, afterSixteenSeconds);
        service->routeDrama(projectJson({}));
        // Routed after routeDrama(), so that this held reply takes the place of the ordinary one
        // for creating a project. In the opposite order the creation would finish at once and no
        // stage could be observed.
        service->route("POST", listPath, FakeReply::ok(QJsonObject { { "project", projectJson({}) } }).heldBack());
        DramaCreateController form;
        form.setStore(store.get());
        form.setMode(mode);
        form.setTitle("标题");
        form.setSynopsis("故事");
        form.submit();
        // The clock may be moved once the request has reached the service. From then on the
        // creation is under way and stands still, and the stage depends on the clock alone.
        QVERIFY(service->waitForHeld("POST", listPath));
        QVERIFY(form.creating());
        QCOMPARE(form.activeStage(), 0);
        fixture->clock().advance(6000);
        QCOMPARE(form.activeStage(), afterSixSeconds);
        // The advances add up: 6 s and then 10 s make the 16 s of the last column.
        fixture->clock().advance(10000);
        QCOMPARE(form.activeStage(), afterSixteenSeconds);
        // The spy is in place before the reply is released, so the signal cannot slip past it.
        // Waiting for it also lets the creation end while the form still exists.
        QSignalSpy finished(&form, &DramaCreateController::finished);
        service->release("POST", listPath);
        QVERIFY(finished.wait(SORVEX_TEST_WAIT_MS));
    }

    // The sheet closes on every creation that made a project, even when the
    // home page takes the id before the call returns; a failure keeps it
    // open; a double click makes one project.
    void sheetClosesByOutcome_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("created") << true;
        QTest::newRow("refused") << false;
    }

    void sheetClosesByOutcome()
    {
        QFETCH(bool, succeeds);
        signIn();
        service->routeDrama(projectJson({}));
        if (!succeeds)
            service->route("POST", listPath, FakeReply::fail(500, "拆解失败"));
        // The home page listens to the same store and takes the new project's id as soon as it
        // appears. The form therefore cannot use that id to learn that its creation worked, and
        // has to go by the outcome of its own call.
        DramaHomeController home;
        home.setAppState(appState.get());
        home.setStore(store.get());
        DramaCreateController form;
        form.setAppState(appState.get());
        form.setStore(store.get());
        form.setSynopsis("雨夜");
        QSignalSpy finished(&form, &DramaCreateController::finished);
        form.submit();
        form.submit();
        QVERIFY(!form.canSubmit());
        // Both conditions are needed: the store can be done creating before the form has dealt
        // with the result. When both hold, the form has decided whether to close.
        QTRY_VERIFY(!store->list()->creating() && form.canSubmit());
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("POST", listPath), 1);
        QCOMPARE(finished.size(), succeeds ? 1 : 0);
        QCOMPARE(home.openTargetID(), succeeds ? "p" : "");
        // Empty in both cases, for different reasons: after a success the home page has taken the
        // id, after a refusal there was none. The story stays in the form either way, so a refused
        // one can be sent again.
        QVERIFY(!store->list()->createdProjectID());
        QCOMPARE(form.synopsis(), "雨夜");
    }

    // The story has no limit: a paste of any length is the story's. One the
    // editor lays out quickly is its own to paste (characters it has not
    // drawn yet go in over a few frames); one that would stall the window is
    // taken here, the editor given its end and the note saying the rest is
    // used too.
    void sheetStoryPaste_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<bool>("taken");
        const QString typed = distinct(4100);
        QTest::newRow("one character into 4,100 typed") << typed << "雨" << false;
        QTest::newRow("200 typed before into 3,900") << typed.first(3900) << typed.first(200) << false;
        // Its layout is quick: the editor's own paste (over a few frames where many are new).
        QTest::newRow("200 never drawn into 3,900") << typed.first(3900) << distinct(200, 0x6000) << false;
        QString lines;
        // 79 characters and a line break make 80, so 1,250 rounds reach 100,000 exactly.
        while (lines.size() < 100000)
            lines += QString(79, QChar(0x96E8)) + u'\n';
        QTest::newRow("100,000 characters") << "开头" << lines << true;
    }

    void sheetStoryPaste()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        QFETCH(bool, taken);
        // Which characters have been drawn is remembered outside the form, for the whole process.
        // Without forgetting them, the rows would depend on the order they run in, since the same
        // characters appear in several.
        DrawCost::forgetDrawn();
        DramaCreateController form;
        EditorText* story = form.story();
        story->editorEdited(typed);
        QCOMPARE(form.synopsis(), typed);
        QGuiApplication::clipboard()->setText(pasted);
        const int end = int(typed.size());
        // The result tells who pastes. True means the text is already part of the story; false
        // leaves the paste to the editor, so here the story stays as typed and is shown from its
        // start.
        QCOMPARE(story->paste(end, end), taken);
        QCOMPARE(toast().has_value(), false);
        if (!taken) {
            QCOMPARE(story->shownStart(), 0);
            return;
        }
        QVERIFY(form.synopsis() == typed + pasted);
        QVERIFY(story->shownStart() > 0);
        // The editor holds a tail of the story: what it shows is the text from shownStart() to the
        // end. Positions given by the editor count from there, not from the start of the story.
        // The note below states the hidden length with the digit grouping of the Chinese locale.
        QVERIFY(story->shownInput() == (typed + pasted).sliced(story->shownStart()));
        QCOMPARE(story->hiddenNote(),
            QStringLiteral("前面另有 %1 字未显示，创建时一并提交")
                .arg(QLocale(QLocale::Chinese).toString(story->shownStart())));
    }

    // A story longer than its editor shows: select-all and copy take all of
    // it, typing at the end goes after all of it, undo and redo reach the
    // paste, and the drama is made from the whole story.
    void sheetLongStoryIsMadeWhole()
    {
        signIn();
        service->routeDrama(projectJson({}));
        DramaCreateController form;
        form.setAppState(appState.get());
        form.setStore(store.get());
        EditorText* story = form.story();
        story->editorEdited(" 开头");
        QString pasted;
        for (int line = 0; pasted.size() < 100000; ++line)
            pasted += QStringLiteral("第 %1 行：雨夜里的黑伞。\n").arg(line);
        QGuiApplication::clipboard()->setText(pasted);
        // " 开头" is three characters with its leading blank, so position 3 is the end and the paste
        // goes behind it.
        QVERIFY(story->paste(3, 3));
        const QString whole = " 开头" + pasted;
        QVERIFY(form.synopsis() == whole);
        QVERIFY(story->shownStart() > 0);

        const int shown = int(story->shownInput().size());
        // The editor can select just what it shows, 0 to shown. This call marks the hidden part as
        // selected too, and has to come before the editor reports its own selection; the copy then
        // starts at the beginning of the story.
        story->extendSelectionOverUnshown();
        story->editorSelected(0, shown);
        QCOMPARE(story->hiddenNote().endsWith(QStringLiteral("已一并选中")), true);
        QVERIFY(story->copySelection(0, shown, false));
        QVERIFY(QGuiApplication::clipboard()->text() == whole);
        // Collapses the selection to the end. With the whole story still selected, the next edit
        // would stand for a replacement and not for a character typed behind it.
        story->editorSelected(shown, shown);
        story->editorEdited(story->shownInput() + "完");
        QVERIFY(form.synopsis() == whole + "完");
        // One step takes back the typed character together with the paste and leaves the three
        // characters from before; one redo brings both back.
        QVERIFY(story->undo());
        QCOMPARE(form.synopsis(), " 开头");
        QVERIFY(story->redo());
        QVERIFY(form.synopsis() == whole + "完");
        QVERIFY(form.canSubmit());

        QSignalSpy finished(&form, &DramaCreateController::finished);
        form.submit();
        QVERIFY(finished.wait(SORVEX_TEST_WAIT_MS));
        const QList<RecordedRequest> posts = service->requestsTo("POST", listPath);
        QCOMPARE(posts.size(), 1);
        // What is sent is trimmed at its ends: the leading blank goes, while the line break before
        // "完" stays, since it is inside the text.
        QVERIFY(posts.at(0).jsonBody().value("synopsis").toString() == (whole + "完").trimmed());
    }

    // Drama home ---------------------------------------------------------------------------

    void homeContent_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("list"); // "held", "fail", "empty" or "one"
        QTest::addColumn<DramaListState::Content>("content");
        // This row routes a list with a project in it, so the signed-out page is shown because
        // nobody is signed in and not because there is nothing to list.
        QTest::newRow("signed out") << false << "one" << DramaListState::Content::SignedOut;
        QTest::newRow("loading") << true << "held" << DramaListState::Content::Loading;
        QTest::newRow("failed") << true << "fail" << DramaListState::Content::Failed;
        QTest::newRow("empty") << true << "empty" << DramaListState::Content::Empty;
        QTest::newRow("list") << true << "one" << DramaListState::Content::Loaded;
    }

    void homeContent()
    {
        QFETCH(bool, signedIn);
        QFETCH(QString, list);
        QFETCH(DramaListState::Content, content);
        // Signs in before the home page exists, since signing in with the page alive loads the
        // list too. What is counted below is thus the loading by the page itself: one request,
        // although it gets an app state, a store and a start() call.
        if (signedIn)
            signIn();
        if (list == "held") {
            service->route("GET", listPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }).heldBack());
        } else if (list == "fail") {
            service->route("GET", listPath, FakeReply::fail(500, "漫剧服务维护中"));
        } else {
            const QJsonArray projects = list == "one" ? QJsonArray { projectJson({}) } : QJsonArray {};
            service->route("GET", listPath, FakeReply::ok(QJsonObject { { "projects", projects } }));
        }
        DramaHomeController home;
        home.setAppState(appState.get());
        home.setStore(store.get());
        home.start();
        if (list == "held")
            QVERIFY(service->waitForHeld("GET", listPath));
        QTRY_COMPARE(home.content(), content);
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", listPath), signedIn ? 1 : 0);
        if (content == DramaListState::Content::Failed)
            QCOMPARE(home.errorText(), "漫剧服务维护中");
        // The page was checked while its request was open. The reply is let go here so that the
        // request does not stay open into cleanup().
        if (list == "held")
            service->release("GET", listPath);
    }

    void homeNewProject()
    {
        DramaHomeController home;
        home.setAppState(appState.get());
        home.setStore(store.get());
        // Signed out, the request to create ends in an error toast and the sheet stays closed.
        home.newProject();
        QVERIFY(!home.showCreate());
        QVERIFY(toast());
        QCOMPARE(toast()->text, "请先登录后再创建漫剧项目");
        QVERIFY(toast()->isError);
        service->route("GET", listPath, FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
        signIn();
        // Signing in loads the list.
        QTRY_COMPARE(service->count("GET", listPath), 1);
        home.newProject();
        QVERIFY(home.showCreate());
    }

    // A created project opens once: the id is taken from the store.
    void homeOpensCreatedProjectOnce()
    {
        signIn();
        service->routeDrama(projectJson({}));
        DramaHomeController home;
        home.setAppState(appState.get());
        home.setStore(store.get());
        QSignalSpy opened(&home, &DramaHomeController::openTargetChanged);
        awaitTask(store->list()->createProject("", "雨夜", "日系动画", 5, "narrator"));
        QCOMPARE(home.openTarget(), std::optional(DramaOpenTarget { "p" }));
        QVERIFY(!store->list()->createdProjectID());
        // Closing the board clears the target. The start() that follows loads the list again, with
        // the created project in it, and that must not open the board a second time. The two
        // signals counted at the end are this one opening and this one closing.
        home.boardClosed();
        QVERIFY(!home.openTarget());
        home.start();
        QVERIFY(fixture->sync());
        QTRY_VERIFY(!store->list()->listLoading());
        QVERIFY(!home.openTarget());
        QCOMPARE(opened.size(), 2);
    }

    void homeDeleteQuestion()
    {
        signIn();
        service->routeDrama(projectJson({}));
        DramaHomeController home;
        home.setAppState(appState.get());
        home.setStore(store.get());
        home.askDelete(project(projectJson({})));
        QVERIFY(home.deleteTarget());
        // Dismissing drops the question without a request. Further down the same call comes after
        // confirmDelete(), so confirming has to take the project before the target is cleared;
        // otherwise nothing would be deleted.
        home.dismissDelete();
        QVERIFY(!home.deleteTarget());
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("DELETE", projectPath), 0);
        home.askDelete(project(projectJson({})));
        home.confirmDelete();
        home.dismissDelete();
        QTRY_COMPARE(service->count("DELETE", projectPath), 1);
    }

    void projectCard_data()
    {
        QTest::addColumn<QJsonObject>("projectObject");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("facts");
        QTest::addColumn<QString>("accessible");
        QTest::addColumn<bool>("episode");
        QTest::addColumn<bool>("rendering");
        QTest::addColumn<QString>("cover");
        const QJsonObject base = projectJson({ shotJson("a", 1), shotJson("b", 2) });
        QTest::newRow("untitled, no style, no frame") << with(base, { { "title", "" } }) << "未命名项目"
                                                      << "2 个分镜 · 未定画风"
                                                      << "，2 个分镜，分镜就绪" << false << false << "";
        QTest::newRow("done with an episode and a style")
            << with(base, { { "status", "done" }, { "episodeUrl", "/media/e.mp4" }, { "style", "像素风" } }) << "雨夜"
            << "2 个分镜 · 像素风"
            << "雨夜，2 个分镜，已完成" << true << false << "";
        // An empty style counts like a missing one. The cover is taken from the shot's frame
        // address even while that frame is being rendered again.
        QTest::newRow("rendering shot, cover from a path")
            << with(projectJson({ with(shotJson("a", 1, "rendering"), { { "frameUrl", "/media/a.jpg" } }) }),
                   { { "style", "" } })
            << "雨夜"
            << "1 个分镜 · 未定画风"
            << "雨夜，1 个分镜，分镜就绪" << false << true << "media/a.jpg";
        QTest::newRow("no shot list") << FakeService::dramaProjectJson("p", {}, false) << "雨夜"
                                      << "0 个分镜 · 未定画风"
                                      << "雨夜，0 个分镜，分镜就绪" << false << false << "";
    }

    void projectCard()
    {
        QFETCH(QJsonObject, projectObject);
        QFETCH(QString, title);
        QFETCH(QString, facts);
        QFETCH(QString, accessible);
        QFETCH(bool, episode);
        QFETCH(bool, rendering);
        QFETCH(QString, cover);
        const DramaProject p = project(projectObject);
        QCOMPARE(DramaPageKit::cardTitle(p), title);
        QCOMPARE(DramaPageKit::cardShotCount(p) + " · " + DramaPageKit::cardStyle(p), facts);
        QCOMPARE(DramaPageKit::cardAccessibleName(p).section(QStringLiteral("，"), 0, 1),
            accessible.section(QStringLiteral("，"), 0, 1));
        QVERIFY(DramaPageKit::cardAccessibleName(p).startsWith(p.title + "，"));
        QCOMPARE(DramaPageKit::hasEpisode(p), episode);
        QCOMPARE(p.anyRendering(), rendering);
        const QUrl url = DramaPageKit::mediaUrl(p.coverFrameUrl());
        if (cover.isEmpty())
            QVERIFY(url.isEmpty());
        else
            QCOMPARE(url, fixture->client().baseUrl().resolved(QUrl(cover)));
    }

    // Board -----------------------------------------------------------------------------------

    void boardHeader_data()
    {
        QTest::addColumn<QJsonObject>("projectObject");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("estimate");
        QTest::addColumn<bool>("hint");
        QTest::addColumn<bool>("play");
        QTest::addColumn<bool>("compose");
        QTest::addColumn<bool>("empty");
        QTest::newRow("no shots, untitled") << with(projectJson({}), { { "title", "" } }) << "漫剧项目"
                                            << "0 镜 · 静帧 0/0 · 视频 0/0"
                                            << "" << false << false << false << true;
        // Two frames are missing at 25 credits (50), and four videos at 5 × 35 credits (700),
        // which makes 750. The failed frame counts as missing, and the video of a shot without a
        // frame is included.
        QTest::newRow("five shots, three frames, one video")
            << projectJson({ shotJson("a", 1, "done", "done"), shotJson("b", 2, "done"), shotJson("c", 3, "done"),
                   shotJson("d", 4), shotJson("e", 5, "failed") })
            << "雨夜"
            << "5 镜 · 静帧 3/5 · 视频 1/5"
            << "剩余工作量预估约 750 积分（静帧/视频按镜计）" << true << false << false << false;
        // The episode address is there but empty, and the play button still shows: the presence of
        // the key decides, not its content. Composing is enabled because the one video is done; a
        // board without shots does not enable it.
        QTest::newRow("every video done, episode present")
            << with(projectJson({ shotJson("a", 1, "done", "done") }), { { "episodeUrl", "" } }) << "雨夜"
            << "1 镜 · 静帧 1/1 · 视频 1/1"
            << "" << false << true << true << false;
    }

    void boardHeader()
    {
        QFETCH(QJsonObject, projectObject);
        QFETCH(QString, title);
        QFETCH(QString, counts);
        QFETCH(QString, estimate);
        QFETCH(bool, hint);
        QFETCH(bool, play);
        QFETCH(bool, compose);
        QFETCH(bool, empty);
        // The estimates above are worked out at 25 and 35 credits, so rates left in the shared
        // price store by an earlier test have to go.
        installRates(*service, std::nullopt);
        auto board = openBoard(projectObject);
        QCOMPARE(board->title(), title);
        QCOMPARE(board->countsText(), counts);
        QCOMPARE(board->estimateText(), estimate);
        QCOMPARE(board->showHint(), hint);
        QCOMPARE(board->showPlay(), play);
        QCOMPARE(board->composeEnabled(), compose);
        QCOMPARE(board->actionsEnabled(), true);
        QCOMPARE(board->emptyBoard(), empty);
        QCOMPARE(board->shots()->rowCount(), projectObject.value("shots").toArray().size());
    }

    // Opening on screen, closing on leaving; the title while nothing is open.
    void boardOpensAndCloses()
    {
        service->routeDrama(projectJson({ shotJson("a", 1) }));
        // Replaces the project reply that routeDrama() has just set, so the loading state lasts
        // until the release below.
        service->route("GET", projectPath, FakeReply::ok(QJsonObject { { "project", projectJson({}) } }).heldBack());
        DramaBoardController board;
        board.setAppState(appState.get());
        board.setStore(store.get());
        board.setProjectID("p");
        // With neither a project nor a request under way the board reports Failed. It does so
        // before it comes on screen and again after it leaves, so that state alone does not prove
        // that a request went wrong.
        QCOMPARE(board.content(), DramaBoardController::Content::Failed);
        QCOMPARE(board.title(), "漫剧项目");
        board.setOnScreen(true);
        QVERIFY(service->waitForHeld("GET", projectPath));
        QCOMPARE(board.content(), DramaBoardController::Content::Loading);
        service->release("GET", projectPath);
        QTRY_COMPARE(board.content(), DramaBoardController::Content::Board);
        board.setOnScreen(false);
        QVERIFY(!store->board()->detail());
        QCOMPARE(board.content(), DramaBoardController::Content::Failed);
        // Leaving reloads the list.
        QTRY_COMPARE(service->count("GET", listPath), 1);
    }

    // Batch bar texts and what the header enables while a batch runs and after.
    void boardBatchBar()
    {
        const QJsonObject three = projectJson({ shotJson("a", 1), shotJson("b", 2), shotJson("c", 3) });
        auto board = openBoard(three);
        // Holding the first shot's reply stops the batch there. Frames are rendered one after the
        // other, so 0 of 3 are done and the request for b has not been made.
        service->route("POST", "/api/drama/shots/a/frame",
            FakeReply::ok(QJsonObject { { "shotId", "a" }, { "order", 1 }, { "status", "done" } }).heldBack());
        board->askBatchFrames();
        QVERIFY(board->hasConfirm());
        QCOMPARE(board->confirmTitle(), "全部生成静帧？");
        // The action has to start from runConfirm() and survive the dismissal that follows; the
        // tests call both in this order.
        board->runConfirm();
        board->dismissConfirm();
        QVERIFY(service->waitForHeld("POST", "/api/drama/shots/a/frame"));
        QCOMPARE(board->batchText(), "批量静帧 0/3（串行执行中）");
        QVERIFY(board->showStop());
        QVERIFY(!board->actionsEnabled());
        QVERIFY(!board->composeEnabled());
        // "停止" drops the bar at once; the shot under way goes on.
        board->stopBatch();
        QVERIFY(!board->hasBatch());
        QVERIFY(board->actionsEnabled());
        service->release("POST", "/api/drama/shots/a/frame");
        QVERIFY(fixture->sync());
        // The batch was stopped while a was under way. When a's reply arrives, the loop has to
        // notice that and not go on to b.
        QCOMPARE(service->count("POST", "/api/drama/shots/b/frame"), 0);
    }

    void boardVideoBatchWithFailure()
    {
        QJsonArray shots;
        for (int i = 1; i <= 4; ++i)
            shots.append(shotJson(QStringLiteral("s%1").arg(i), i, "done"));
        auto board = openBoard(projectJson(shots));
        service->route("POST", "/api/drama/shots/s3/video", FakeReply::fail(500, "引擎繁忙"));
        board->askBatchVideos();
        QCOMPARE(board->confirmBody(), "共 4 镜待渲染，按视频积分逐镜扣费，真实引擎单镜约 1–3 分钟，串行执行。");
        board->runConfirm();
        board->dismissConfirm();
        // A failed shot counts as dealt with, so the bar reaches 4/4 with one failure: the third
        // shot's error did not keep the fourth from being rendered.
        QTRY_COMPARE(board->batchText(), "批量视频 4/4 · 失败 1（完成）");
        QVERIFY(!board->showStop());
        // The finished bar stays for a while, and until it goes the actions remain disabled.
        // Moving the clock by 2.5 s is enough to remove it.
        QVERIFY(!board->actionsEnabled());
        QVERIFY(!board->composeEnabled());
        fixture->clock().advance(2500);
        QTRY_VERIFY(!board->hasBatch());
        QVERIFY(board->actionsEnabled());
    }

    void confirmTexts_data()
    {
        QTest::addColumn<Rates>("rates");
        QTest::addColumn<QJsonObject>("shotObject");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::newRow("frame, no price list")
            << Rates() << shotJson("a", 1) << false << "生成静帧？"
            << "按图片积分计费（约 25 分/镜）。渲染约需 30–60 秒，超时自动转后台并轮询恢复。";
        QTest::newRow("frame again")
            << Rates() << shotJson("a", 1, "done") << false << "重抽静帧？"
            << "按图片积分计费（约 25 分/镜）。新帧将覆盖当前静帧。渲染约需 30–60 秒，超时自动转后台并轮询恢复。";
        // The price is rate times length: 35 × 6 = 210 here and 40 × 5 = 200 two rows down. A
        // title with "重抽" means the shot already has the picture or video in question.
        QTest::newRow("video of 6 s, no price list")
            << Rates() << shotJson("a", 1, "done", "pending", 6) << true << "转视频？"
            << "按视频积分计费（约 35 分/秒 × 6s ≈ 210 分）。真实引擎单镜约 1–3 "
               "分钟，超时自动转后台渲染，不重复冻结积分。";
        QTest::newRow("frame at 30") << Rates({ 30, 40 }) << shotJson("a", 1) << false << "生成静帧？"
                                     << "按图片积分计费（约 30 分/镜）。渲染约需 30–60 秒，超时自动转后台并轮询恢复。";
        QTest::newRow("video again at 40 for 5 s")
            << Rates({ 30, 40 }) << shotJson("a", 1, "done", "done", 5) << true << "重抽视频？"
            << "按视频积分计费（约 40 分/秒 × 5s ≈ 200 分）。真实引擎单镜约 1–3 "
               "分钟，超时自动转后台渲染，不重复冻结积分。";
        // Half the largest value is shown as it is, but times 15 it no longer fits, so the total
        // stops at the largest qint64.
        QTest::newRow("the product saturates")
            << Rates({ 30, std::numeric_limits<qint64>::max() / 2 }) << shotJson("a", 1, "done", "pending", 15) << true
            << "转视频？"
            << "按视频积分计费（约 4611686018427387903 分/秒 × 15s ≈ 9223372036854775807 分）。"
               "真实引擎单镜约 1–3 分钟，超时自动转后台渲染，不重复冻结积分。";
    }

    void confirmTexts()
    {
        QFETCH(Rates, rates);
        QFETCH(QJsonObject, shotObject);
        QFETCH(bool, video);
        QFETCH(QString, title);
        QFETCH(QString, body);
        installRates(*service, rates);
        // No project is opened: the question is built from the shot passed in and the price list,
        // which keeps these rows free of board requests.
        DramaBoardController board;
        board.setStore(store.get());
        if (video)
            board.askRenderVideo(shot(shotObject));
        else
            board.askRenderFrame(shot(shotObject));
        QCOMPARE(board.confirmTitle(), title);
        QCOMPARE(board.confirmBody(), body);
        board.dismissConfirm();
        QVERIFY(!board.hasConfirm());
    }

    void batchQuestions_data()
    {
        QTest::addColumn<QJsonArray>("shots");
        QTest::addColumn<QString>("frames");
        QTest::addColumn<QString>("videos");
        // Frames to make are those not done: d, which is rendering, and e, which failed. Videos to
        // make need a finished frame and no finished video, which leaves a and c.
        QTest::newRow("five shots, three frames")
            << QJsonArray { shotJson("a", 1, "done"), shotJson("b", 2, "done", "done"), shotJson("c", 3, "done"),
                   shotJson("d", 4, "rendering"), shotJson("e", 5, "failed") }
            << "共 2 镜待渲染，按图片积分逐镜扣费，串行执行（失败不中断后续镜头）。"
            << "共 2 镜待渲染，按视频积分逐镜扣费，真实引擎单镜约 1–3 分钟，串行执行。";
        QTest::newRow("no frame yet") << QJsonArray { shotJson("a", 1), shotJson("b", 2) }
                                      << "共 2 镜待渲染，按图片积分逐镜扣费，串行执行（失败不中断后续镜头）。"
                                      << "toast:没有可转视频的镜头（需先有静帧）";
        QTest::newRow("everything done") << QJsonArray { shotJson("a", 1, "done", "done") }
                                         << "toast:全部镜头都已有静帧 ✅"
                                         << "toast:没有可转视频的镜头（需先有静帧）";
    }

    void batchQuestions()
    {
        QFETCH(QJsonArray, shots);
        QFETCH(QString, frames);
        QFETCH(QString, videos);
        auto board = openBoard(projectJson(shots));
        for (const auto& [ask, expected] : { std::pair { &DramaBoardController::askBatchFrames, frames },
                 std::pair { &DramaBoardController::askBatchVideos, videos } }) {
            // The toast is shared, so one left by the first question could pass for the answer to
            // the second.
            ToastCenter::shared().dismiss();
            (board.get()->*ask)();
            if (expected.startsWith("toast:")) {
                QVERIFY(!board->hasConfirm());
                QVERIFY(toast());
                // "toast:" in the data marks a question that is answered at once with a notice
                // instead of a dialog; mid(6) removes the six characters of that mark.
                QCOMPARE(toast()->text, expected.mid(6));
                QVERIFY(!toast()->isError);
            } else {
                QCOMPARE(board->confirmBody(), expected);
                board->dismissConfirm();
            }
        }
        // The number in the body is that of the shots on the board, whether or not their videos
        // are done.
        board->askCompose();
        QCOMPARE(board->confirmTitle(), "合成整集？");
        QCOMPARE(board->confirmBody(),
            QStringLiteral("按镜序拼接 %1 镜成片（转场 + 片头片尾默认开启），合成不计积分，可重复合成。")
                .arg(shots.size()));
    }

    // What "确定" starts and when the credits are read again.
    void runConfirmRefreshesCredits_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("mePending"); // credit reads while the render is held
        QTest::addColumn<int>("meAfter");
        // Both numbers count from the same starting value. A single frame reads the credits when
        // it ends (0, then 1). A batch has read them while its first shot is still held and does
        // not read them again after it (1, then 1). Composing costs nothing, so it reads none.
        QTest::newRow("single frame") << "frame" << false << 0 << 1;
        QTest::newRow("frame batch") << "batch" << false << 1 << 1;
        QTest::newRow("composition") << "compose" << false << 0 << 0;
        QTest::newRow("cancel") << "cancel" << false << 0 << 0;
    }

    void runConfirmRefreshesCredits()
    {
        QFETCH(QString, action);
        QFETCH(bool, demo);
        QFETCH(int, mePending);
        QFETCH(int, meAfter);
        Q_UNUSED(demo);
        signIn();
        // a is the one shot without a frame, so the batch consists of a single request and is over
        // as soon as that is released.
        auto board
            = openBoard(projectJson({ shotJson("a", 1, "pending", "pending"), shotJson("b", 2, "done", "done") }));
        // Taken after signing in, because that reads the same address.
        const int meBefore = service->count("GET", "/api/auth/me");
        const QString framePath = QStringLiteral("/api/drama/shots/a/frame");
        service->route("POST", framePath,
            FakeReply::ok(QJsonObject { { "shotId", "a" }, { "order", 1 }, { "status", "done" } }).heldBack());
        service->route("POST", projectPath + "/compose",
            FakeReply::ok(QJsonObject { { "episodeUrl", "/media/e.mp4" }, { "durationSec", 12.5 } }).heldBack());
        if (action == "frame" || action == "cancel")
            board->askRenderFrame(store->board()->detail()->shotList().at(0));
        else if (action == "batch")
            board->askBatchFrames();
        else
            board->askCompose();
        if (action != "cancel")
            board->runConfirm();
        board->dismissConfirm();
        const QString held = action == "compose" ? projectPath + "/compose" : framePath;
        if (action == "cancel") {
            QVERIFY(fixture->sync());
            QCOMPARE(service->count("POST", framePath), 0);
        } else {
            QVERIFY(service->waitForHeld("POST", held));
            QVERIFY(fixture->sync());
            QCOMPARE(service->count("GET", "/api/auth/me") - meBefore, mePending);
            service->release("POST", held);
            // Waits until composing, single renders and the batch are all over, since a credit
            // read at the end can come no earlier than that. The batch itself may still exist
            // then, as its bar stays for a while, so its running flag is tested and not its
            // presence.
            QTRY_VERIFY(!store->board()->composing() && store->board()->shotBusy().isEmpty()
                && !(store->board()->batch() && store->board()->batch()->running));
        }
        QVERIFY(fixture->sync());
        QVERIFY(fixture->sync());
        QCOMPARE(service->count("GET", "/api/auth/me") - meBefore, meAfter);
    }

    // In demo mode the credits are never read from the service.
    void demoRenderReadsNoCredits()
    {
        // The store follows the app state into demo mode through the link made in init(), so the
        // project and its shots come from demo data.
        appState->enterDemoMode();
        DramaBoardController board;
        board.setAppState(appState.get());
        board.setStore(store.get());
        board.setProjectID("demo-drama-1");
        board.setOnScreen(true);
        QTRY_COMPARE(board.content(), DramaBoardController::Content::Board);
        board.askRenderFrame(store->board()->detail()->shotList().at(4));
        board.runConfirm();
        board.dismissConfirm();
        // A demo frame stays in rendering until the clock has moved; 3 s are enough for it to be
        // done. The last check covers requests of every kind, not just those for credits.
        QTRY_COMPARE(store->board()->detail()->shotList().at(4).frameStatus, "rendering");
        fixture->clock().advance(3000);
        QTRY_COMPARE(store->board()->detail()->shotList().at(4).frameStatus, "done");
        QVERIFY(fixture->sync());
        QCOMPARE(service->requests().size(), 0);
    }

    void tapFrame_data()
    {
        QTest::addColumn<QJsonObject>("shotObject");
        QTest::addColumn<QString>("opens"); // "player", "preview" or ""
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("demoMarker");
        QTest::newRow("video at a path") << with(shotJson("a", 3, "done", "done"), { { "videoUrl", "/media/v.mp4" } })
                                         << "player"
                                         << "media/v.mp4" << false;
        QTest::newRow("demo video") << with(shotJson("a", 3, "done", "done"), { { "videoUrl", "demo://shot/a" } })
                                    << "player"
                                    << "" << true;
        // A finished video without an address that can be played falls back to the picture
        // preview, provided the frame is done; the last row shows that nothing opens otherwise. A
        // demo address does open the player, with the marker set and no address.
        QTest::newRow("video done without address, frame done") << shotJson("a", 3, "done", "done") << "preview"
                                                                << "" << false;
        QTest::newRow("unreadable http address")
            << with(shotJson("a", 3, "done", "done"), { { "videoUrl", "http://" } }) << "preview"
            << "" << false;
        QTest::newRow("nothing done") << shotJson("a", 3) << ""
                                      << "" << false;
        QTest::newRow("video done, frame not") << shotJson("a", 3, "pending", "done") << ""
                                               << "" << false;
    }

    void tapFrame()
    {
        QFETCH(QJsonObject, shotObject);
        QFETCH(QString, opens);
        QFETCH(QString, url);
        QFETCH(bool, demoMarker);
        DramaBoardController board;
        board.setStore(store.get());
        board.tapFrame(shot(shotObject));
        QCOMPARE(board.playItem().has_value(), opens == "player");
        QCOMPARE(board.previewShot().has_value(), opens == "preview");
        if (opens != "player")
            return;
        const DramaPlayItem item = *board.playItem();
        QCOMPARE(item.title, "镜 3 · 视频");
        QCOMPARE(item.placeholderPrompt, "镜头 3");
        QCOMPARE(item.demoMarker, demoMarker);
        QCOMPARE(item.url, url.isEmpty() ? QUrl() : fixture->client().baseUrl().resolved(QUrl(url)));
        // Tapping the same shot again must give an item with a new id. With equal ids, a second
        // tap could not be told from the first.
        board.tapFrame(shot(shotObject));
        QVERIFY(board.playItem()->id != item.id);
    }

    void playEpisode_data()
    {
        QTest::addColumn<QJsonObject>("changes");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("demoMarker");
        QTest::addColumn<QString>("prompt");
        // The second version wins by being present. Its empty address leaves the player without a
        // video even though the first version has one.
        QTest::newRow("second version first, even empty")
            << QJsonObject { { "episodeUrl", "/media/a.mp4" }, { "episodeUrlV2", "" } } << "" << false << "雨夜";
        QTest::newRow("both present") << QJsonObject { { "episodeUrl", "/media/a.mp4" },
            { "episodeUrlV2", "/media/b.mp4" }, { "synopsis", "" } }
                                      << "media/b.mp4" << false << "";
        QTest::newRow("demo episode") << QJsonObject { { "episodeUrl", "demo://episode/p" }, { "synopsis", "黑伞" } }
                                      << "" << true << "黑伞";
        // The player opens without an episode as well, showing the prompt and no video.
        QTest::newRow("no episode still opens") << QJsonObject {} << "" << false << "雨夜";
    }

    void playEpisode()
    {
        QFETCH(QJsonObject, changes);
        QFETCH(QString, url);
        QFETCH(bool, demoMarker);
        QFETCH(QString, prompt);
        auto board = openBoard(with(projectJson({}), changes));
        board->playEpisode();
        QVERIFY(board->playItem());
        QCOMPARE(board->playItem()->title, "雨夜");
        QCOMPARE(board->playItem()->url, url.isEmpty() ? QUrl() : fixture->client().baseUrl().resolved(QUrl(url)));
        QCOMPARE(board->playItem()->demoMarker, demoMarker);
        QCOMPARE(board->playItem()->placeholderPrompt, prompt);
        board->closePlayer();
        QVERIFY(!board->playItem());
    }

    // New and edited shots: the length offered and what is sent.
    void boardShotEdits()
    {
        auto board = openBoard(with(projectJson({ shotJson("a", 1), shotJson("b", 2) }), { { "episodeSec", 8 } }));
        QCOMPARE(board->newShotEpisodeSec(), 8);
        board->openNewShot();
        QVERIFY(board->showNewShot());
        // The same saveShot() adds or changes a shot depending on which editor is open, which is
        // why closeEditor() comes between the two halves of this test.
        board->saveShot("新镜头", "", 13);
        QTRY_COMPARE(service->count("POST", projectPath + "/shots"), 1);
        const QJsonObject added = service->requestsTo("POST", projectPath + "/shots").at(0).jsonBody();
        // The length passed for a new shot is not sent: 13 must not appear anywhere in the
        // request. For an existing shot it is sent, as the 9 below shows.
        QVERIFY(!QJsonDocument(added).toJson().contains("13"));
        board->closeEditor();

        board->editShot(store->board()->detail()->shotList().at(1));
        QVERIFY(board->editingShot());
        board->saveShot("改过", "台词", 9);
        QTRY_COMPARE(service->count("PATCH", "/api/drama/shots/b"), 1);
        QCOMPARE(service->requestsTo("PATCH", "/api/drama/shots/b").at(0).jsonBody().value("durationSec").toInt(), 9);
        board->closeEditor();

        board->askDeleteShot(store->board()->detail()->shotList().at(0));
        board->dismissDeleteShot();
        // The first question was dismissed and must not delete; the second is confirmed before it
        // is dismissed. One request in total is expected from the two.
        board->askDeleteShot(store->board()->detail()->shotList().at(0));
        board->deleteShot();
        board->dismissDeleteShot();
        QTRY_COMPARE(service->count("DELETE", "/api/drama/shots/a"), 1);
    }

    void boardWithoutEpisodeSecOffersSix()
    {
        QJsonObject object = projectJson({});
        object.remove("episodeSec");
        auto board = openBoard(object);
        // A project without a length of its own offers 6 seconds for a new shot.
        QCOMPARE(board->newShotEpisodeSec(), 6);
    }

    // A refresh changing one shot changes one row; moves and removals go row by row.
    void shotListChangesRowByRow()
    {
        DramaShotListModel model;
        // Checks the model's signals and indexes against Qt's rules at every change, and reports a
        // breach as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
        const QList<DramaShot> three { shot(shotJson("a", 1)), shot(shotJson("b", 2)), shot(shotJson("c", 3)) };
        model.apply(three, {});
        // Three signals for three shots: rows are inserted one by one, not as a range.
        QCOMPARE(inserted.size(), 3);
        QCOMPARE(model.data(model.index(0), DramaShotListModel::CanMoveUpRole).toBool(), false);
        QCOMPARE(model.data(model.index(2), DramaShotListModel::CanMoveDownRole).toBool(), false);

        QList<DramaShot> next = three;
        next[1].frameStatus = "rendering";
        model.apply(next, {});
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
        // The shots are the same and just the set of busy ids differs, so a single row changes,
        // that of c. Applying the same input once more must not signal at all, or rows would be
        // redrawn at each refresh.
        model.apply(next, { "c" });
        QCOMPARE(changed.size(), 2);
        QCOMPARE(model.data(model.index(2), DramaShotListModel::BusyRole).toBool(), true);
        model.apply(next, { "c" });
        QCOMPARE(changed.size(), 2);

        // c moves first with its number; b goes.
        DramaShot c = next[2];
        c.order = 1;
        DramaShot a = next[0];
        a.order = 2;
        // From a, b, c to c, a takes one removal (b) and one move (c to the front). Whether a shot
        // can move up or down depends on its neighbours, so these roles have to be right for the
        // new places as well.
        model.apply({ c, a }, {});
        QCOMPARE(removed.size(), 1);
        QCOMPARE(moved.size(), 1);
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.data(model.index(0), DramaShotListModel::ShotIdRole).toString(), "c");
        QCOMPARE(model.data(model.index(0), DramaShotListModel::CanMoveUpRole).toBool(), false);
        QCOMPARE(model.data(model.index(1), DramaShotListModel::CanMoveDownRole).toBool(), false);
        // A reset would make a view drop its rows and build them anew, so none may occur in the
        // whole sequence.
        QCOMPARE(reset.size(), 0);
    }

    // Shot card ----------------------------------------------------------------------------------

    void shotCard_data()
    {
        QTest::addColumn<QJsonObject>("shotObject");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("actions"); // frame title/enabled, video title/enabled
        QTest::addColumn<bool>("overlay");
        QTest::addColumn<QString>("badges");
        // The actions column puts "+" or "-" behind each title for enabled or disabled. The video
        // needs a finished frame first, hence "视频-" here. The badges end in a blank because the
        // third entry, the play mark, is there but empty until the video is done.
        QTest::newRow("fresh") << shotJson("a", 3) << false << "静帧+ 视频-" << false << "镜3 5s ";
        QTest::newRow("fresh, busy") << shotJson("a", 3) << true << "静帧- 视频-" << true << "镜3 5s ";
        QTest::newRow("frame done, video pending")
            << shotJson("a", 3, "done", "pending", 6) << false << "重抽+ 视频+" << false << "镜3 6s ";
        // Being busy disables both buttons, but the overlay stays away because there is a finished
        // picture to look at. A shot without one is covered while it is busy.
        QTest::newRow("frame done, busy with the video")
            << shotJson("a", 3, "done") << true << "重抽- 视频-" << false << "镜3 5s ";
        QTest::newRow("frame rendering") << shotJson("a", 3, "rendering") << false << "静帧- 视频-" << true
                                         << "镜3 5s ";
        // Rendering the voice blocks neither button and puts no overlay over the frame.
        QTest::newRow("voice rendering, both done")
            << with(shotJson("a", 3, "done", "done"), { { "voiceStatus", "rendering" } }) << false << "重抽- 重抽-"
            << false << "镜3 5s ▶";
    }

    void shotCard()
    {
        QFETCH(QJsonObject, shotObject);
        QFETCH(bool, busy);
        QFETCH(QString, actions);
        QFETCH(bool, overlay);
        QFETCH(QString, badges);
        const DramaShot s = shot(shotObject);
        const auto mark = [](bool on) { return on ? QStringLiteral("+") : QStringLiteral("-"); };
        QCOMPARE(DramaPageKit::frameActionTitle(s) + mark(DramaPageKit::frameActionEnabled(s, busy)) + " "
                + DramaPageKit::videoActionTitle(s) + mark(DramaPageKit::videoActionEnabled(s, busy)),
            actions);
        QCOMPARE(DramaPageKit::frameOverlay(s, busy), overlay);
        QCOMPARE(DramaPageKit::frameBadges(s).join(' '), badges);
    }

    void shotCardDialogue_data()
    {
        QTest::addColumn<QJsonValue>("dialogue"); // undefined: the key is left out
        QTest::addColumn<QString>("line");
        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << "";
        QTest::newRow("empty") << QJsonValue("") << "";
        QTest::newRow("plain") << QJsonValue("谢谢") << "「谢谢」";
        QTest::newRow("quoted already, with its speaker")
            << QJsonValue("「谢谢，我明天还来。」 — 顾客 🙂")
            << "「谢谢，我明天还来。」 — 顾客 🙂";
        // A single quotation mark is enough to leave the line as it is. Wrapping it would double
        // the mark.
        QTest::newRow("a closing quote only") << QJsonValue("谢谢」") << "谢谢」";
    }
    void shotCardDialogue()
    {
        QFETCH(QJsonValue, dialogue);
        QJsonObject object = shotJson("a", 1);
        // Leaves the key out for the undefined value, so a shot that has no dialogue key is tested
        // apart from one with an empty text.
        if (!dialogue.isUndefined())
            object.insert("dialogue", dialogue);
        QTEST(DramaPageKit::dialogueLine(shot(object)), "line");
    }

    void shotCardPictureAndChips()
    {
        const DramaShot doneNoUrl = shot(shotJson("a", 1, "done"));
        // Demo art stands in for a picture that is done but has no address, and needs the flag as
        // well. A shot with an address shows its own picture even when the flag is set.
        QVERIFY(DramaPageKit::frameDemoArt(doneNoUrl, true));
        QVERIFY(!DramaPageKit::frameDemoArt(doneNoUrl, false));
        const DramaShot withUrl = shot(with(shotJson("a", 1, "done"), { { "frameUrl", "/media/a.jpg" } }));
        QVERIFY(!DramaPageKit::frameDemoArt(withUrl, true));
        QCOMPARE(DramaPageKit::mediaUrl(withUrl.frameUrl), fixture->client().baseUrl().resolved(QUrl("media/a.jpg")));
        QVERIFY(DramaPageKit::mediaUrl(QStringLiteral("http://")).isEmpty());

        // "queued" is not one of the four statuses with a word of their own; a status like that is
        // shown as waiting, in word and in tone.
        const QList<std::pair<QString, QString>> chips { { "done", "完成" }, { "rendering", "渲染中" },
            { "failed", "失败" }, { "pending", "待渲染" }, { "queued", "待渲染" } };
        for (const auto& [status, word] : chips)
            QCOMPARE(DramaPageKit::chipWord(status), word);
        QCOMPARE(DramaPageKit::chipTone("queued"), "pending");

        // The two flags stand for moving up and moving down, as the last line shows, where just
        // the first is false. An entry that is not possible is left out, not disabled; "-" is the
        // separator before deleting.
        QCOMPARE(DramaPageKit::menuEntries(true, true), QStringList({ "编辑分镜", "上移", "下移", "-", "删除" }));
        QCOMPARE(DramaPageKit::menuEntries(false, false), QStringList({ "编辑分镜", "-", "删除" }));
        QCOMPARE(DramaPageKit::menuEntries(false, true), QStringList({ "编辑分镜", "下移", "-", "删除" }));
    }

    // Shot editor ---------------------------------------------------------------------------------

    void shotEditor()
    {
        DramaShotEditController editor;
        // Without a shot the editor makes a new one with the project's 6 seconds. There is no
        // stepper then, and the length is passed on unchanged when saving.
        editor.setup(std::nullopt, 6);
        QCOMPARE(editor.title(), "新建分镜");
        QCOMPARE(editor.saveTitle(), "添加分镜");
        QVERIFY(!editor.showStepper());
        QVERIFY(!editor.canSave());
        editor.setSceneDesc(" \n ");
        QVERIFY(!editor.canSave());
        editor.setSceneDesc(QString(1200, 'x'));
        // Typed text is cut at 1000 characters for the scene and 300 for the dialogue, as soon as
        // it is set and not when it is saved.
        QCOMPARE(editor.sceneDesc().size(), 1000);
        editor.setDialogue(QString(400, QChar(0x8BF4)));
        QCOMPARE(editor.dialogue().size(), 300);
        QSignalSpy saved(&editor, &DramaShotEditController::saved);
        editor.setSceneDesc("  雨夜街头 \n");
        editor.setDialogue("   ");
        editor.save();
        QCOMPARE(saved.size(), 1);
        // Saving trims both texts, so a dialogue of blanks is handed over as an empty one.
        QCOMPARE(saved.at(0), (QVariantList { "雨夜街头", "", qint64(6) }));

        // A shot may arrive with a text longer than the limit. Opening it must not shorten it, or
        // saving without a change would lose the end. The first edit after that brings it down to
        // 1000.
        QJsonObject long3 = with(shotJson("s", 3, "done", "pending", 8), { { "sceneDesc", QString(1100, 'y') } });
        editor.setup(shot(long3), 6);
        QCOMPARE(editor.title(), "编辑镜 3");
        QCOMPARE(editor.saveTitle(), "保存");
        QVERIFY(editor.showStepper());
        QCOMPARE(editor.stepperLabel(), "本镜时长 8s（项目默认 6s）");
        QCOMPARE(editor.dialogue(), QString());
        QCOMPARE(editor.sceneDesc().size(), 1100);
        // The editors start at the shot's texts: Undo goes no further back.
        QCOMPARE(editor.sceneText()->input(), editor.sceneDesc());
        QVERIFY(!editor.sceneText()->undo());
        QVERIFY(!editor.dialogueText()->undo());
        editor.setSceneDesc(editor.sceneDesc() + "z");
        QCOMPARE(editor.sceneDesc().size(), 1000);
        // Lengths outside 1 to 15 seconds are moved to the nearer end: 0 becomes 1 and 16 becomes
        // 15.
        editor.setDurationSec(0);
        QCOMPARE(editor.durationSec(), 1);
        editor.setDurationSec(16);
        QCOMPARE(editor.durationSec(), 15);
    }
};

// The test class is defined in a .cpp file, so the code moc generates for it is included below,
// after the class. Without that include the meta object Qt Test uses to find the slots would be
// missing at link time.
SORVEX_TEST_MAIN(DramaPagesTest)
#include "tst_dramapages.moc"

/*
 * Runs the video page's parts against a fake service, with scripted replacements for the save
 * panel, the player and the preparation of pictures. init gives each test a fresh service and an
 * empty export folder; makePage then wires state, draft, store and page for the tests that need
 * them. A test routes its replies, starts the coroutine and waits for it, or polls while a reply
 * is held back. Results are read from the draft, the store, the recorded requests, the shared
 * toast and, for exports, the disk. One test runs this program again as a child to end it during a
 * save.
 */
#include "TestMain.h"

#include "Await.h"
#include "ForeignClipboard.h"
#include "ImageFixtures.h"
#include "LateReplies.h"
#include "ScriptedFilePanels.h"
#include "ServiceFixture.h"
#include "TestFiles.h"

#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/DraftEditorText.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Media/ExportFolder.h"
#include "Core/Media/SaveFailure.h"
#include "Core/Media/VideoPlayerController.h"
#include "Core/State/AppState.h"
#include "Core/State/VideoDraft.h"
#include "Core/State/VideoStore.h"
#include "Features/Create/PromptOptimize.h"
#include "Features/Video/VideoDetailController.h"
#include "Features/Video/VideoExport.h"
#include "Features/Video/VideoPageController.h"
#include "Features/Video/VideoSubmitFlow.h"

#include <QBuffer>
#include <QClipboard>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <coroutine>
#include <cstdio>
#include <memory>
#include <utility>

namespace {
const QString submitPath = QStringLiteral("/api/video/generate");

// Encodes a real picture, so that the decoding under test has something to read. The size lets a
// test tell afterwards which of several pictures was stored.
QByteArray pngBytes(int w = 8, int h = 6)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A finished job whose video lies at `videoUrl`, ready to be saved.
VideoTask finishedTask(const QString& id, const QString& videoUrl)
{
    VideoTask t;
    t.id = id;
    t.status = QStringLiteral("succeeded");
    t.videoUrl = videoUrl;
    return t;
}

/// What the video saves under way (or left behind) hold in the export folder.
QStringList exportLeftovers(QDir::Filters filters = QDir::AllEntries)
{
    QStringList found;
    // Hidden entries are included so that a dot file would count as a leftover too. Callers narrow
    // the filter: Files leaves out the save folders, Dirs leaves out videos and locks. A missing
    // export folder gives an empty list.
    QDirIterator it(ExportFolder::root(), filters | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        found << it.next();
    return found;
}

/// Set for the test program's own run as the program of
/// `interruptedSavesLeaveNothing`: "panel" or "download", the stage at which
/// its save waits; with kKilledChild set it waits there to be killed.
constexpr const char* kSavingChild = "SORVEX_VIDEOPAGE_SAVING_CHILD";
constexpr const char* kKilledChild = "SORVEX_VIDEOPAGE_KILLED_CHILD";
/// The line the program prints once its save is under way.
constexpr const char* kSavingLine = "save under way: ";

/// A save panel that stays open, as the user may leave it.
class OpenSavePanel final : public FilePanels
{
public:
    // Turns true once the save has got as far as asking for a path; savingChild polls it to know
    // that the download is over.
    bool opened = false;

    QCoro::Task<std::optional<QString>> saveFile(QString, QString, QStringList, QString) override
    {
        opened = true;
        // Reports itself not ready and drops the coroutine handle, so nothing can ever resume the
        // save: it stays suspended at the panel until the program ends.
        struct Never {
            [[nodiscard]] bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<>) const noexcept { }
            void await_resume() const noexcept { }
        };
        co_await Never {};
        co_return std::nullopt;
    }
    QCoro::Task<QStringList> openFiles(QString, QStringList, bool, QString) override { co_return {}; }
};

/// A player that does what the test tells it.
class ScriptedBackend final : public VideoPlayerBackend
{
public:
    // The player controller makes its backend through the factory and keeps it, so this list is
    // how a test reaches one. A backend takes itself out when destroyed, which leaves only live
    // pointers here.
    static inline QList<ScriptedBackend*> made;
    // Requests are logged as text in the order they arrive, so a test can check their order as
    // well as their number.
    QList<QString> calls;
    ScriptedBackend() { made << this; }
    ~ScriptedBackend() override { made.removeAll(this); }
    void load(const QUrl& url) override { calls << "load " + url.toString(); }
    void play() override { calls << "play"; }
    void pause() override { calls << "pause"; }
    void setVideoOutput(QObject*) override { }
    void setAudible(bool audible) override { calls << (audible ? "sound" : "silent"); }
    // 0 reports ready, 1 reports failed and any other number reports the end of the video.
    void report(int what)
    {
        if (what == 0)
            Q_EMIT ready();
        else if (what == 1)
            Q_EMIT failed();
        else
            Q_EMIT ended();
    }
};
} // namespace

namespace {
/// A first-frame preparation that ends, with `outcome`, when the test says:
/// `finish()` resumes whoever waits on it before it returns.
struct HeldPreparation {
    std::optional<EncodedImage> outcome;
    // Filled in when a coroutine suspends in heldBack, and empty before that and after finish().
    std::coroutine_handle<> waiting;
    // The handle is taken out before it is resumed, so the field is already clear while the
    // resumed code runs. Call this only while someone waits, since resuming an empty handle is
    // undefined.
    void finish() { std::exchange(waiting, {}).resume(); }
};

// A QCoro task starts running as soon as it is called, so the handle is already stored in `held`
// when this call returns to the code that asked for the preparation.
QCoro::Task<std::optional<EncodedImage>> heldBack(HeldPreparation* held)
{
    // Awaitables are passed on by value: this one only points at the preparation.
    struct Wait {
        HeldPreparation* held;
        [[nodiscard]] bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const noexcept { held->waiting = handle; }
        // The outcome is read on resuming and not on suspending, so it counts as it stands when
        // finish() is called.
        [[nodiscard]] std::optional<EncodedImage> await_resume() const { return held->outcome; }
    };
    co_return co_await Wait { held };
}
} // namespace

// The video page's controller against the fake service: submit and its
// outcomes, the selection as jobs finish, first frames by every road, the
// player's rules on a scripted player, and the export of a finished video.
class VideoPageTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ServiceFixture> fixture;
    // The store and the page are given raw pointers to objects declared above them, so these
    // members have to be released from the bottom up.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<VideoDraft> draft;
    std::unique_ptr<VideoStore> store;
    std::unique_ptr<VideoPageController> page;

    // Called by the tests themselves because some need no page: playerRules and exportDownloads,
    // for example, work without one. Demo mode is entered before the store is built on the state.
    void makePage(bool demo)
    {
        appState = std::make_unique<AppState>();
        if (demo)
            appState->enterDemoMode();
        draft = std::make_unique<VideoDraft>();
        draft->setLaunchArguments({});
        store = std::make_unique<VideoStore>(appState.get());
        store->setLaunchArguments({});
        page = std::make_unique<VideoPageController>();
        page->setAppState(appState.get());
        page->setDraft(draft.get());
        page->setStore(store.get());
    }

private Q_SLOTS:
    void init()
    {
        // The test's cache outlives a run: each test starts without exports.
        QDir(ExportFolder::root()).removeRecursively();
        fixture = std::make_unique<ServiceFixture>(ServiceFixture::WithClock);
        fixture->begin();
        // The toast center is shared by the whole program, and a text left by one row would
        // otherwise be read as the result of the next.
        ToastCenter::shared().dismiss();
        fixture->service.route("GET", "/api/auth/me", FakeReply::fail(401, "未登录"));
    }
    void cleanup()
    {
        // The page goes first because it points at the other three, then the store, which points
        // at the state. The service goes last, so it is still there while they are torn down.
        page.reset();
        store.reset();
        draft.reset();
        appState.reset();
        // The factory is static and would hand scripted players to later tests if it were left
        // set.
        VideoPlayerController::setBackendFactory({});
        fixture.reset();
    }

    void submitOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("alert");
        QTest::addColumn<QString>("errorLine");
        // Tells whether the submit reached the service at all, as opposed to being refused before
        // sending.
        QTest::addColumn<bool>("sent");
        const QString tooLong = QStringLiteral("prompt 超长（上限 2000 字符），请精简后重试");
        QTest::newRow("402 opens the alert") << 402 << "请求被拒绝"
                                             << "雪" << true << "" << true;
        // Two ways lead to the alert: status 402, even though its message here does not mention
        // 余额不足, and another status whose message does. Neither leaves an error line on the page.
        QTest::newRow("400 with 余额不足 opens it") << 400 << "余额不足，请充值"
                                                    << "雪" << true << "" << true;
        QTest::newRow("other refusal: line and toast") << 500 << "服务繁忙"
                                                       << "雪" << false << "服务繁忙" << true;
        // One character over the limit of 2000. The submit stops before any request, so the 500
        // routed for this row is never used and the text comes from the page itself.
        QTest::newRow("2001 characters: refused here")
            << 500 << "" << QString(2001, QLatin1Char('a')) << false << tooLong << false;
    }
    void submitOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QString, prompt);
        QFETCH(bool, alert);
        QFETCH(QString, errorLine);
        QFETCH(bool, sent);
        makePage(false);
        fixture->service.route("POST", submitPath, FakeReply::fail(status, message));
        draft->setPrompt(prompt);
        awaitTask(page->submitFlow()->submit());
        QCOMPARE(fixture->service.requestsTo("POST", submitPath).size(), sent ? 1 : 0);
        QCOMPARE(page->submitFlow()->insufficientCreditsOpen(), alert);
        if (alert)
            QCOMPARE(page->submitFlow()->insufficientCreditsText(), message);
        QCOMPARE(page->submitFlow()->errorText(), errorLine);
        // The alert speaks for itself; every other refusal is also a toast.
        QCOMPARE(ToastCenter::shared().text(), alert ? QString() : errorLine);
        // Every outcome in the table is a refusal, so the prompt must still be there for another
        // try and the busy flag must be down.
        QCOMPARE(draft->prompt(), prompt);
        QVERIFY(!draft->isSubmitting());
    }

    // The service takes the submit, makes the job and closes the kept-alive
    // connection without a word: one submit, words that say the outcome is
    // unknown, the prompt kept, the job in the list.
    void lostAnswerIsToldTrulyAndTheJobShows()
    {
        makePage(false);
        FakeVideo::routeList(fixture->service, {});
        // The store first learns an empty list, and v9 is routed only afterwards. The test itself
        // asks for no second refresh, so the job found at the end was fetched by the code under
        // test.
        awaitTask(store->refresh(false));
        fixture->service.route("POST", submitPath, FakeReply::unanswered());
        FakeVideo::routeList(fixture->service, { FakeVideo::task("v9", "processing") });
        draft->setPrompt(QStringLiteral("雪"));
        awaitTask(page->submitFlow()->submit());
        QVERIFY(fixture->sync());

        // Counted at the service, because a POST repeated after the lost connection could create a
        // second job.
        QCOMPARE(fixture->service.count("POST", submitPath), 1);
        const QString told
            = QStringLiteral("网络中断，提交已发出但未收到答复；若任务已创建，会出现在作品列表中，请确认后再提交");
        QCOMPARE(page->submitFlow()->errorText(), told);
        QCOMPARE(ToastCenter::shared().text(), told);
        QVERIFY(!page->submitFlow()->insufficientCreditsOpen());
        QCOMPARE(draft->prompt(), QStringLiteral("雪"));
        QVERIFY(!draft->isSubmitting());
        QCOMPARE(store->tasks().size(), 1);
        QCOMPARE(store->tasks().first().id, QStringLiteral("v9"));
    }

    // A pasted prompt of 2,000 emoji is more than its editor lays out again
    // at every key quickly: the editor holds its end, and the draft the
    // whole text, typed on at the end, counted against the limit and sent.
    void longPromptIsKeptWhole()
    {
        makePage(false);
        FakeVideo::routeSubmit(fixture->service, FakeVideo::submitted("v-new", 240));
        EditorText* text = page->submitFlow()->promptText();
        QString pasted;
        // Each emoji is one character but two UTF-16 units, so the string's size() is 4000. That
        // this text is accepted below shows that the limit of 2000 does not count UTF-16 units.
        for (int i = 0; i < 2000; ++i)
            pasted += QStringLiteral("\U0001F600");
        QGuiApplication::clipboard()->setText(pasted);
        QVERIFY(text->paste(0, 0));
        QVERIFY(draft->prompt() == pasted);
        // A start above 0 means that the editor shows only the tail of the text and the head is
        // hidden.
        QVERIFY(text->shownStart() > 0);
        QVERIFY(text->hiddenNote().endsWith(QStringLiteral("生成时一并提交")));
        // Hands in what the editor would report after a key press, the visible tail plus one
        // letter. The draft has to put the hidden head back in front of it.
        text->editorEdited(text->shownInput() + QLatin1Char('a'));
        QVERIFY(draft->prompt() == pasted + QLatin1Char('a'));
        awaitTask(page->submitFlow()->submit());
        // 2000 emoji and one letter make 2001 characters, one too many.
        QCOMPARE(page->submitFlow()->errorText(), QStringLiteral("prompt 超长（上限 2000 字符），请精简后重试"));
        QVERIFY(fixture->service.requestsTo("POST", submitPath).isEmpty());
        // Takes off just the letter, which is a single UTF-16 unit; chopping one unit off an emoji
        // would leave half a pair. The text is back at 2000 and goes through.
        text->editorEdited(text->shownInput().chopped(1));
        awaitTask(page->submitFlow()->submit());
        const QList<RecordedRequest> sent = fixture->service.requestsTo("POST", submitPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.constFirst().jsonBody().value("prompt").toString() == pasted);
        // The draft cleared after the submit: so is the editor, note and all.
        QCOMPARE(text->input(), QString());
        QCOMPARE(text->hiddenNote(), QString());
    }

    void submitChargeNotice_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("headline");
        QTest::addColumn<QString>("subline");
        // The 240 is the charge given in the routed answer to the submit. The demo row names no
        // sum, sends nothing and adds a hint about signing in to its last line.
        QTest::newRow("signed in") << false << "已加入成像槽"
                                   << "本次消耗 240 积分"
                                   << "Seedance 2.5 · 5s · 16:9 · 720p · 图生视频";
        QTest::newRow("demo") << true << "演示模式"
                              << "不扣积分"
                              << "Seedance 2.5 · 5s · 16:9 · 720p · 图生视频 · 登录后按价扣积分";
    }
    void submitChargeNotice()
    {
        QFETCH(bool, demo);
        makePage(demo);
        FakeVideo::routeSubmit(fixture->service, FakeVideo::submitted("v-new", 240));
        draft->setPrompt(QStringLiteral("雪山"));
        draft->setMode(QStringLiteral("image2video"));
        draft->setFirstFrame(pngBytes());
        // In image mode the first frame is part of what makes a draft submittable, as
        // commandReturnOnlyWhenSubmittable shows from the other side.
        QVERIFY(page->submitFlow()->canSubmit());
        awaitTask(page->submitFlow()->submit());
        QCOMPARE(fixture->service.requestsTo("POST", submitPath).size(), demo ? 0 : 1);
        const auto& notice = ChargeNoticeCenter::shared().current();
        QVERIFY(notice.has_value());
        QTEST(notice->title, "title");
        QTEST(notice->headline, "headline");
        QString subline = notice->subline;
        // Swaps the name of the draft's engine for a fixed one, so the table need not know which
        // engine a fresh draft starts with.
        subline.replace(draft->engine().displayName(), QStringLiteral("Seedance 2.5"));
        QTEST(subline, "subline");
        QCOMPARE(notice->demo, demo);
        // A submit that went through clears both the prompt and the first frame, in demo mode too.
        QCOMPARE(draft->prompt(), QString());
        QVERIFY(!draft->hasFirstFrame());
        // The new job stands first in the store and takes the stage at once.
        QCOMPARE(page->selection()->selectedTaskID(), std::optional<QString>(store->tasks().first().id));
    }

    void submitKeepsWhatWasTypedMeanwhile()
    {
        makePage(false);
        // Held back, the answer leaves the submit in flight until release() below, which gives the
        // test time to type.
        fixture->service.route("POST", submitPath, FakeReply::ok(FakeVideo::submitted("v-9", 225)).heldBack());
        draft->setPrompt(QStringLiteral("雪山"));
        draft->setFirstFrame(pngBytes());
        bool done = false;
        // The lambda is kept in a named variable because its coroutine reaches the captures
        // through it after the first suspension; a temporary would be gone by then.
        auto run = [&]() -> QCoro::Task<> {
            co_await page->submitFlow()->submit();
            done = true;
        };
        // Started without waiting: control comes back here once the submit suspends, and `done`
        // tells later that it ran to its end.
        run();
        QTRY_COMPARE(fixture->service.heldCount("POST", submitPath), 1);
        QVERIFY(draft->isSubmitting());
        // A second submit while one runs does nothing.
        page->submitFlow()->commandReturn();
        draft->setPrompt(QStringLiteral("新的镜头"));
        QVERIFY(fixture->service.release("POST", submitPath));
        QTRY_VERIFY(done);
        QCOMPARE(fixture->service.requestsTo("POST", submitPath).size(), 1);
        // Only what was sent is cleared. The prompt differs from the submitted one and stays,
        // while the first frame, unchanged since, goes.
        QCOMPARE(draft->prompt(), QStringLiteral("新的镜头"));
        QVERIFY(!draft->hasFirstFrame());
    }

    void commandReturnOnlyWhenSubmittable()
    {
        makePage(true);
        // A prompt of spaces alone counts as empty.
        draft->setPrompt(QStringLiteral("   "));
        page->submitFlow()->commandReturn();
        draft->setPrompt(QStringLiteral("雪"));
        draft->setMode(QStringLiteral("image2video"));
        // The prompt is fine now, but image mode has no first frame yet, so the key still does
        // nothing.
        page->submitFlow()->commandReturn();
        QCOMPARE(store->tasks().size(), 0);
        // The title names the price even while the draft cannot be submitted.
        QCOMPARE(page->submitFlow()->generateTitle(), QStringLiteral("生成 · 225 积分"));
        QVERIFY(!page->submitFlow()->canSubmit());
    }

    // The polish shows its result in the sheet or its failure as a toast,
    // and either way its busy flag comes down.
    void polishOutcomes_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("polished"); // empty: no sheet
        QTest::addColumn<QString>("toast");
        const QJsonObject result { { QStringLiteral("optimized"), QStringLiteral("雪山日出") },
            { QStringLiteral("optimizedEn"), QString() }, { QStringLiteral("negative"), QString() },
            { QStringLiteral("dimensions"), QJsonArray() }, { QStringLiteral("source"), QStringLiteral("llm") } };
        QTest::newRow("polished") << FakeReply::ok(result) << "雪山日出" << QString();
        QTest::newRow("refused") << FakeReply::fail(429, QStringLiteral("今日次数已用完")) << QString()
                                 << "今日次数已用完";
    }
    void polishOutcomes()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, polished);
        // Demo mode does not keep the polish from the service: both rows expect what the routed
        // reply says.
        makePage(true);
        fixture->service.route("POST", "/api/prompt/optimize", reply);
        draft->setPrompt(QStringLiteral("雪山"));
        QSignalSpy loading(page->submitFlow(), &VideoSubmitFlow::optimizeChanged);
        awaitTask(page->submitFlow()->runOptimize());
        QVERIFY(loading.count() >= 2); // up, then down
        QVERIFY(!page->submitFlow()->optimizeLoading());
        PromptOptimizeFlow* flow = page->submitFlow()->optimizeFlow();
        // A flow that is missing and one without a result both count as "no sheet", and both read
        // as an empty string here.
        QCOMPARE(flow && flow->result() ? flow->result()->optimized : QString(), polished);
        QTEST(ToastCenter::shared().text(), "toast");
    }

    void selectionFollowsTheStore()
    {
        makePage(false);
        FakeVideo::routeList(fixture->service,
            { FakeVideo::task("a", "processing"), FakeVideo::task("b", "succeeded"), FakeVideo::task("c", "failed") });
        awaitTask(page->start());
        QCOMPARE(page->selection()->selectedTaskID(), std::optional<QString>("a"));
        page->selection()->tileTapped(QStringLiteral("c"));
        QCOMPARE(page->selection()->selectedTaskID(), std::optional<QString>("c"));
        QVERIFY(page->selection()->detailTask().has_value()); // a finished job opens its sheet
        page->selection()->closeDetail();
        page->selection()->tileTapped(QStringLiteral("a"));
        QVERIFY(!page->selection()->detailTask().has_value()); // a running one only takes the stage
        page->selection()->tileTapped(QStringLiteral("b"));
        // A job that finishes takes the stage from the chosen one.
        QSignalSpy spy(page->selection(), &VideoStageSelection::currentTaskChanged);
        // The store's job is copied, changed and handed back through applyUpdate, because the
        // selection reacts to the store's notice of a change and compares the old status with the
        // new.
        VideoTask finished = *store->job("a");
        finished.status = QStringLiteral("succeeded");
        // b holds the stage at this point, so finding a there afterwards shows that its step from
        // processing to succeeded took it over.
        store->applyUpdate(finished);
        QCOMPARE(page->selection()->selectedTaskID(), std::optional<QString>("a"));
        QVERIFY(spy.count() > 0);
        // From failed to succeeded does not.
        VideoTask revived = *store->job("c");
        revived.status = QStringLiteral("succeeded");
        // c was already over when it failed, so its change is not a job finishing, and the stage
        // stays with a.
        store->applyUpdate(revived);
        QCOMPARE(page->selection()->selectedTaskID(), std::optional<QString>("a"));
        // A tab change clears the choice.
        appState->setCreateTab(appState->createTab() == CreateTab::Video ? CreateTab::Image : CreateTab::Video);
        QVERIFY(!page->selection()->selectedTaskID());
        // No choice does not mean an empty stage: currentTask falls back to a job from the list,
        // here a, while selectedTaskID stays unset.
        QCOMPARE(page->selection()->currentTask()->id, QStringLiteral("a"));
    }

    void firstFrameRoads_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("road"); // bytes, file, badBytes, missingFile, textFile
        QTest::addColumn<bool>("stored");
        QTest::addColumn<QString>("toast");
        // In text mode the frame is stored without switching the mode, so the message also tells
        // where the picture can be removed; in image mode the short text is enough.
        const QString reference = QStringLiteral("已添加首帧参考图（「生成方式」面板可移除）");
        const QString added = QStringLiteral("已添加首帧图");
        const QString failed = QStringLiteral("首帧图处理失败，请换一张试试");
        QTest::newRow("dropped bytes, text mode") << "text2video"
                                                  << "bytes" << true << reference;
        QTest::newRow("dropped file, image mode") << "image2video"
                                                  << "file" << true << added;
        QTest::newRow("bytes that are no picture") << "image2video"
                                                   << "badBytes" << false << failed;
        QTest::newRow("a text file") << "text2video"
                                     << "textFile" << false << failed;
        QTest::newRow("a missing file") << "text2video"
                                        << "missingFile" << false << QStringLiteral("首帧图读取失败，请换一张试试");
    }
    void firstFrameRoads()
    {
        QFETCH(QString, mode);
        QFETCH(QString, road);
        makePage(true);
        draft->setMode(mode);
        QTemporaryDir dir;
        const QString png = dir.filePath("a.png");
        const QString txt = dir.filePath("a.txt");
        {
            // The enclosing braces close both files, so their contents are written out before the
            // drop reads them.
            QFile f(png);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pngBytes());
            QFile t(txt);
            QVERIFY(t.open(QIODevice::WriteOnly));
            t.write("not a picture");
        }
        bool taken = false;
        // The rows "file" and "textFile" drop the same two files in opposite order. With the text
        // file first the drop fails although a good picture follows, so the first address alone
        // counts.
        if (road == "bytes")
            taken = page->frames()->handleDrop({}, pngBytes());
        else if (road == "badBytes")
            taken = page->frames()->handleDrop({}, QByteArray("nope"));
        else if (road == "file")
            taken = page->frames()->handleDrop({ QUrl::fromLocalFile(png), QUrl::fromLocalFile(txt) });
        else if (road == "textFile")
            taken = page->frames()->handleDrop({ QUrl::fromLocalFile(txt), QUrl::fromLocalFile(png) });
        else
            taken = page->frames()->handleDrop({ QUrl::fromLocalFile(dir.filePath("gone.png")) });
        // The drop is accepted in every row, also for bytes or files that turn out unusable; the
        // failure comes later, as a toast.
        QVERIFY(taken);
        QTRY_VERIFY(!page->frames()->framesProcessing());
        QTEST(draft->hasFirstFrame(), "stored");
        QTEST(ToastCenter::shared().text(), "toast");
        QCOMPARE(draft->mode(), mode);
    }

    void lastFirstFrameWins()
    {
        makePage(true);
        // The older picture is far larger than the newer one, so its preparation may well end
        // later, which is the order that could overwrite the newer frame.
        QImage big(1800, 1200, QImage::Format_RGB32);
        big.fill(Qt::blue);
        QByteArray first;
        QBuffer buffer(&first);
        buffer.open(QIODevice::WriteOnly);
        big.save(&buffer, "PNG");
        page->frames()->appendFirstFrame(first);
        page->frames()->appendFirstFrame(pngBytes(4, 3));
        QTRY_VERIFY(!page->frames()->framesProcessing());
        QImage stored;
        QVERIFY(stored.loadFromData(*draft->firstFrame()));
        // The size tells which picture was stored: 4 by 3 is the second one, and it is not scaled
        // up.
        QCOMPARE(stored.size(), QSize(4, 3));
    }

    // Of overlapping preparations only the newest may speak: an older one
    // ending late neither stores its frame nor shows its failure, and the
    // busy flag is down once the newest has ended.
    void lateFramePreparations_data()
    {
        QTest::addColumn<bool>("olderSucceeds"); // ends last
        QTest::addColumn<bool>("newerSucceeds");
        QTest::addColumn<bool>("overlapping"); // false: the older one is the only one
        QTest::addColumn<bool>("stored"); // the newer frame is the first frame
        QTest::addColumn<QString>("toast");
        const QString failed = QStringLiteral("首帧图处理失败，请换一张试试");
        QTest::newRow("stale success") << true << false << true << false << failed;
        QTest::newRow("stale failure") << false << true << true << true
                                       << QStringLiteral("已添加首帧参考图（「生成方式」面板可移除）");
        // With no overlap the newer preparation is never started; its value in this row only fills
        // the column.
        QTest::newRow("failure lowers every flag") << false << true << false << false << failed;
    }
    void lateFramePreparations()
    {
        QFETCH(bool, olderSucceeds);
        QFETCH(bool, newerSucceeds);
        QFETCH(bool, overlapping);
        makePage(true);
        draft->setMode(QStringLiteral("text2video"));
        // The data are plain words and not pictures: the real preparation is replaced, so nothing
        // here decodes them, and "old" and "new" show which result was kept.
        const auto outcome = [](bool ok, const char* data) {
            return ok ? std::optional<EncodedImage>(EncodedImage { QByteArray(data), QStringLiteral("image/png") })
                      : std::nullopt;
        };
        HeldPreparation older { outcome(olderSucceeds, "old"), {} };
        HeldPreparation newer { outcome(newerSucceeds, "new"), {} };
        QList<HeldPreparation*> queue { &older, &newer };
        // Each call takes the next preparation from the queue, so the first append waits on
        // `older` and the second on `newer`.
        page->frames()->setPrepare(
            [&queue](const std::variant<QByteArray, QImage>&) { return heldBack(queue.takeFirst()); });
        page->frames()->appendFirstFrame(QByteArray("older"));
        QVERIFY(page->frames()->framesProcessing());
        if (overlapping) {
            page->frames()->appendFirstFrame(QByteArray("newer"));
            // The newer one ends first and brings the flag down while the older is still waiting.
            // The older then ends into a page that no longer expects it.
            newer.finish();
            QVERIFY(!page->frames()->framesProcessing());
        }
        older.finish();
        QVERIFY(!page->frames()->framesProcessing());
        QFETCH(bool, stored);
        // In the row "stale success" the newer one fails and the older then returns "old". The
        // draft must stay without a frame, and the toast must still be the newer one's failure.
        QCOMPARE(draft->firstFrame(), stored ? std::optional<QByteArray>("new") : std::nullopt);
        QTEST(ToastCenter::shared().text(), "toast");
    }

    void pasteRoads()
    {
        makePage(true);
        appState->setSection(AppSection::Create);
        appState->setCreateTab(CreateTab::Video);
        QMimeData text;
        text.setText(QStringLiteral("只是文字"));
        QVERIFY(!page->frames()->pasteCommandFrom(&text)); // the editor pastes it
        // The same text by the explicit road: here the user asked for a picture, so its absence is
        // told in a toast and not passed on to the editor.
        page->frames()->pasteFirstFrameFrom(&text);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("剪贴板中没有图片"));
        QMimeData picture;
        picture.setImageData(QImage(5, 5, QImage::Format_RGB32));
        QVERIFY(page->frames()->pasteCommandFrom(&picture));
        QTRY_VERIFY(draft->hasFirstFrame());

        // A picture copied in another program, by either road, is decoded
        // and scaled off the main thread: only its bytes are asked for.
        for (const bool menu : { true, false }) {
            // Without clearing the frame, the wait below would be met at once by the picture of
            // the round before.
            draft->setFirstFrame(std::nullopt);
            const QByteArray png
                = ImageFixtures::encode(ImageFixtures::halves(2600, 1300, QImage::Format_RGB32), "png");
            ForeignPicture foreign(png, QStringLiteral("image/png"));
            if (menu)
                page->frames()->pasteFirstFrameFrom(&foreign);
            else
                QVERIFY(page->frames()->pasteCommandFrom(&foreign));
            QTRY_VERIFY(draft->hasFirstFrame());
            QCOMPARE(foreign.decodesOnMainThread(), 0);
            // The longer side is brought down to 2048 and the shape kept: 2600 by 1300 is two to
            // one, so the height becomes 1024.
            QCOMPARE(QImage::fromData(*draft->firstFrame()).size(), QSize(2048, 1024));
        }
    }

    void panelChips()
    {
        makePage(true);
        draft->setModel(QStringLiteral("minimax-hailuo-2.3"));
        page->panels()->chooseResolution(QStringLiteral("1080P"));
        page->panels()->chooseDuration(10);
        // At 1080P this model does not take 10 seconds, so the choice is ignored and the duration
        // stays 6.
        QCOMPARE(draft->duration(), 6);
        QCOMPARE(draft->resolution(), QStringLiteral("1080P"));
        page->panels()->chooseResolution(QStringLiteral("768P"));
        page->panels()->chooseDuration(10);
        QCOMPARE(draft->duration(), 10);
        page->panels()->chooseResolution(QStringLiteral("1080P"));
        // Going back to 1080P with 10 seconds chosen makes an invalid pair. The resolution just
        // picked wins, and the duration falls back to 6.
        QCOMPARE(draft->duration(), 6);
        draft->setMode(QStringLiteral("image2video"));
        QCOMPARE(page->panels()->ratioLabel(), QStringLiteral("比例（跟随首帧图）"));
        page->panels()->chooseRatio(QStringLiteral("1:1"));
        // In image mode the ratio follows the first frame, so the choice of 1:1 leaves the stored
        // value alone.
        QCOMPARE(draft->ratio(), QStringLiteral("16:9"));
        page->panels()->setActivePanel(QStringLiteral("params"));
        QCOMPARE(page->panels()->panelTitle(), QStringLiteral("参数"));
        page->panels()->setActivePanel(QStringLiteral("bogus"));
        // An unknown panel name closes the panel; it is not kept as the active one.
        QCOMPARE(page->panels()->activePanel(), QString());
    }

    void playerRules()
    {
        VideoPlayerController::setBackendFactory([] { return std::make_unique<ScriptedBackend>(); });
        VideoPlayerController player;
        // The counter covers the whole program, so the checks compare with its value at this point
        // and not with zero.
        const int before = VideoPlayerController::playersMade();
        QVERIFY(!player.hasPlayer()); // nothing made before a video is shown
        const QUrl url("http://127.0.0.1:9/v/a.mp4");
        player.installPlayer(url);
        QCOMPARE(VideoPlayerController::playersMade(), before + 1);
        player.installPlayer(url); // the same address is kept
        QCOMPARE(VideoPlayerController::playersMade(), before + 1);
        // Borrowed from the controller and good only while this player stays installed; after the
        // forced install below the test fetches the backend anew.
        ScriptedBackend* backend = ScriptedBackend::made.last();
        QVERIFY(!player.showPlayGlyph());
        player.togglePlay(); // not ready: nothing
        // Only the load has arrived: the tap before the player was ready is dropped, not saved up
        // for later.
        QCOMPARE(backend->calls, QStringList { "load " + url.toString() });
        backend->report(0);
        QVERIFY(player.showPlayGlyph());
        QVERIFY(!player.audible()); // shown, not played: the sound stays closed
        player.togglePlay();
        QVERIFY(player.playing());
        QVERIFY(!player.showPlayGlyph());
        QVERIFY(player.audible());
        // The sound is opened before the first play and not after it, so the start is already
        // audible.
        QCOMPARE(backend->calls, (QStringList { "load " + url.toString(), "sound", "play" }));
        backend->report(2); // the end: the glyph returns, a tap plays again
        QVERIFY(player.showPlayGlyph());
        player.togglePlay();
        QCOMPARE(backend->calls.last(), QStringLiteral("play"));
        QCOMPARE(backend->calls.count("sound"), 1); // opened once
        // A file address fails at once and keeps the installed player.
        player.installPlayer(QUrl::fromLocalFile("/tmp/x.mp4"));
        QCOMPARE(player.playerState(), VideoPlayerController::PlayerState::Failed);
        // Refusing the file address changes the state but not the address, so a retry still knows
        // which video was meant.
        QCOMPARE(player.playerURL(), url);
        // The retry installs anew even for the same address.
        player.installPlayer(url, true);
        QCOMPARE(VideoPlayerController::playersMade(), before + 2);
        QVERIFY(!player.audible()); // the new player opens its sound on its own first play
        QCOMPARE(player.playerState(), VideoPlayerController::PlayerState::Loading);
        ScriptedBackend::made.last()->report(1);
        QCOMPARE(player.playerState(), VideoPlayerController::PlayerState::Failed);
    }

    // The detail sheet's publish switch shows what the service confirmed; a
    // failure says so, work the session's end cancelled says nothing, and
    // the busy flag comes down on every way out.
    void detailPublish_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<bool>("sessionEnds");
        QTest::addColumn<bool>("published");
        QTest::addColumn<QString>("toast");
        QTest::newRow("published") << FakeReply::ok(QJsonObject { { "id", "v1" }, { "isPublic", true } }) << false
                                   << true << "已公开到主页";
        QTest::newRow("refused") << FakeReply::fail(500, "服务繁忙") << false << false << "服务繁忙";
        // The body is no JSON, so no message of the service can be taken from it. The toast gives
        // the status number and none of the page's text.
        QTest::newRow("unreadable") << FakeReply::text(502, "<html>bad gateway</html>") << false << false
                                    << "服务返回了无法识别的数据（HTTP 502），请稍后重试";
        // The held reply would be a success, so the switch staying off in this row comes from the
        // session's end.
        QTest::newRow("session ended") << FakeReply::ok(QJsonObject { { "id", "v1" }, { "isPublic", true } }).heldBack()
                                       << true << false << "";
    }
    void detailPublish()
    {
        QFETCH(FakeReply, reply);
        QFETCH(bool, sessionEnds);
        QFETCH(bool, published);
        QFETCH(QString, toast);
        makePage(false);
        const VideoTask t
            = Json::read<VideoTask>(QJsonObject { { "id", "v1" }, { "status", "succeeded" }, { "prompt", "雪山日出" },
                { "model", "seedance-2.5" }, { "duration", 5 }, { "ratio", "16:9" }, { "resolution", "720p" } });
        fixture->service.route("POST", "/api/video/v1/publish", reply);
        VideoDetailController detail;
        detail.setAppState(appState.get());
        detail.setStore(store.get());
        detail.setTask(t);
        QSignalSpy finished(&detail, &VideoDetailController::publishFinished);
        // The task is kept and not awaited yet, so that the busy flag can be seen while the
        // request is under way.
        QCoro::Task<> publishing = detail.togglePublish(true);
        QVERIFY(detail.publishBusy());
        if (sessionEnds) {
            // Ending the session before the request has arrived would test a publish that never
            // got going.
            QVERIFY(fixture->service.waitForHeld("POST", "/api/video/v1/publish"));
            store->resetForSessionEnd();
        }
        awaitTask(std::move(publishing));
        QCOMPARE(detail.published(), published);
        QVERIFY(!detail.publishBusy());
        // The signal comes once in every row, also after a failure or a cancelled publish, so
        // listeners can rely on it to learn that the work is over.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(ToastCenter::shared().text(), toast);
        // A toast is an error only if there is one and the publish failed; the empty text after
        // the session's end must not count as one.
        QCOMPARE(ToastCenter::shared().isError(), !published && !toast.isEmpty());
    }

    // Re-editing a job loads its poster as the first frame; a poster that
    // cannot be had leaves the frame out. The flag is down either way.
    void detailEditTakesThePoster_data()
    {
        QTest::addColumn<FakeReply>("poster");
        QTest::addColumn<bool>("withFrame");
        QTest::newRow("poster") << FakeReply::text(200, pngBytes(), "image/png") << true;
        QTest::newRow("poster missing") << FakeReply::text(404, "<html>not found</html>") << false;
        // Status and type both claim a picture and only the content does not, so the decision has
        // to rest on decoding the bytes.
        QTest::newRow("poster unreadable") << FakeReply::text(200, "not a picture", "image/png") << false;
    }
    void detailEditTakesThePoster()
    {
        QFETCH(FakeReply, poster);
        QFETCH(bool, withFrame);
        makePage(false);
        fixture->service.route("GET", "/media/v1.png", poster);
        const VideoTask t = Json::read<VideoTask>(QJsonObject { { "id", "v1" }, { "status", "succeeded" },
            { "prompt", "雪山日出" }, { "model", "seedance-2.5" }, { "duration", 5 }, { "ratio", "16:9" },
            { "resolution", "720p" }, { "thumbUrl", "/media/v1.png" } });
        VideoDetailController detail;
        detail.setAppState(appState.get());
        detail.setDraft(draft.get());
        detail.setTask(t);
        QSignalSpy dismissed(&detail, &VideoDetailController::dismissRequested);
        QSignalSpy loading(&detail, &VideoDetailController::editLoadingChanged);
        awaitTask(detail.startEdit());
        QCOMPARE(fixture->service.count("GET", "/media/v1.png"), 1);
        // The prompt arrives in every row: a poster that fails costs only the first frame and not
        // the whole edit.
        QCOMPARE(draft->prompt(), QStringLiteral("雪山日出"));
        QCOMPARE(draft->firstFrame().has_value(), withFrame);
        QCOMPARE(appState->createTab(), CreateTab::Video);
        QCOMPARE(dismissed.count(), 1);
        QVERIFY(!detail.editLoading());
        // Two changes are one up and one down, so the flag does not flicker on the way.
        QCOMPARE(loading.count(), 2);
        // The expected text comes from the same function the page uses. What is checked is which
        // of its variants is shown, not the wording.
        QCOMPARE(ToastCenter::shared().text(), VideoPage::editToast(withFrame));
    }

    void exportDownloads_data()
    {
        QTest::addColumn<bool>("absolute");
        QTest::newRow("relative address") << false;
        QTest::newRow("absolute address") << true;
    }
    void exportDownloads()
    {
        QFETCH(bool, absolute);
        ScopedFilePanels panels;
        QTemporaryDir out;
        // The panel gives these answers in order, one for each save.
        panels.panels.saveScript = { out.filePath("one.mp4"), out.filePath("two.mp4") };
        const QString path = QStringLiteral("/media/v-export.mp4");
        // Both rows lead to the same file: the relative address has to be completed with the
        // service's base address, the absolute one is used as it stands.
        const VideoTask t
            = finishedTask(QStringLiteral("v-export"), absolute ? fixture->service.baseUrl().toString() + path : path);
        fixture->service.route("GET", path, FakeReply::text(200, "first video", "video/mp4"));
        awaitTask(VideoExport::saveVideoToAlbum(t));
        QCOMPARE(fixture->service.requestsTo("GET", path).size(), 1);
        // The same address now serves other content, so finding "second" in the second file shows
        // that the video was downloaded again and not taken from the first save.
        fixture->service.route("GET", path, FakeReply::text(200, "second", "video/mp4"));
        awaitTask(VideoExport::saveVideoToAlbum(t));
        QCOMPARE(exportLeftovers(), QStringList());
        QFile saved(out.filePath("two.mp4"));
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("second"));
        QCOMPARE(panels.panels.requests().size(), 2);
    }

    // The downloaded video waits for the save panel readable by the user
    // only (0600 in folders of 0700 of the program's own, not in the shared
    // temporary folder), and goes when the save ends, saved or cancelled.
    void exportFileIsPrivateAndGoes_data()
    {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved") << true;
        QTest::newRow("the panel cancelled") << false;
    }
    void exportFileIsPrivateAndGoes()
    {
        QFETCH(bool, saved);
        ::umask(022);
        ScopedFilePanels panels;
        QTemporaryDir out;
        const VideoTask t = finishedTask(QStringLiteral("v-private"), QStringLiteral("/media/v-private.mp4"));
        fixture->service.route("GET", *t.videoUrl, FakeReply::text(200, "the video", "video/mp4"));
        QStringList waiting;
        QList<int> modes;
        // Starts as true so that the check below fails if the panel's answer was never asked for.
        bool inSharedFolder = true;
        // Runs at the moment a real panel would be open, when the download is complete but not yet
        // saved. The files and their modes have to be recorded here, because they are gone once
        // the save ends.
        panels.panels.saveAnswer = [&](const ScriptedFilePanels::Request&) -> std::optional<QString> {
            // Besides the lock that tells the save is under way.
            waiting = exportLeftovers(QDir::Files);
            waiting.removeIf([](const QString& file) { return file.endsWith(QLatin1String(".lock")); });
            for (const QString& file : std::as_const(waiting))
                modes = { fileMode(ExportFolder::root()), fileMode(QFileInfo(file).absolutePath()), fileMode(file) };
            inSharedFolder = QFile::exists(QDir(QDir::tempPath()).filePath(QStringLiteral("tolven-v-private.mp4")));
            if (!saved)
                return std::nullopt;
            return out.filePath(QStringLiteral("kept.mp4"));
        };
        VideoJobActions actions;
        actions.setTask(t);
        awaitTask(actions.save());
        // A cancelled panel is not a failure: the state goes back to Idle.
        QCOMPARE(actions.saveState(), saved ? VideoJobActions::SaveState::Saved : VideoJobActions::SaveState::Idle);
        QCOMPARE(waiting.size(), 1);
        const QString file = waiting.first();
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("tolven-v-private.mp4"));
        // In the program's own cache, wherever that lies: the test's home,
        // like a user's, may itself be inside the temporary folder.
        QCOMPARE(ExportFolder::root(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/exports"));
        QVERIFY(file.startsWith(ExportFolder::root() + QLatin1Char('/')));
        const QString sharedFolder = QFileInfo(QDir::tempPath()).canonicalFilePath();
        QVERIFY(QFileInfo(ExportFolder::root()).canonicalFilePath() != sharedFolder);
        QVERIFY(!inSharedFolder);
        QCOMPARE(exportLeftovers(), QStringList());
        QVERIFY(!QFile::exists(file));
        // After a cancel kept.mp4 was never written, and the comparison is then with empty
        // contents.
        QCOMPARE(fileBytes(out.filePath(QStringLiteral("kept.mp4"))), saved ? QByteArray("the video") : QByteArray());
        // With the umask of 022 set above, ordinary creation would give 0755 for folders and 0644
        // for files, so these narrower modes must come from the export code itself.
        QCOMPARE(modes, (QList<int> { 0700, 0700, 0600 }));
    }

    // A save the program ends during leaves nothing behind: quit, its
    // folder goes at the program's end; killed, at the next start. The
    // program is this test binary, run again as `savingChild`.
    void interruptedSavesLeaveNothing_data()
    {
        QTest::addColumn<QString>("stage");
        QTest::addColumn<bool>("killed");
        QTest::newRow("quit at the save panel") << "panel" << false;
        QTest::newRow("quit during the download") << "download" << false;
        QTest::newRow("killed at the save panel") << "panel" << true;
        QTest::newRow("killed during the download") << "download" << true;
    }
    void interruptedSavesLeaveNothing()
    {
        QFETCH(QString, stage);
        QFETCH(bool, killed);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(kSavingChild), stage);
        if (killed)
            environment.insert(QString::fromLatin1(kKilledChild), QStringLiteral("1"));
        // The program ends with its save still waiting, as the real one does.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
            environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        // The child's errors go straight to this program's error output, while its standard output
        // is kept for reading the line with the folder.
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The argument names one test function, so the child runs that slot alone.
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("savingChild") });
        QVERIFY(child.waitForStarted());
        QString held;
        // The child prints test output of its own, so lines are skipped until the one with the
        // known beginning. The wait ends with false on a timeout or when the child closes, which
        // leaves `held` empty.
        while (held.isEmpty() && child.waitForReadyRead(SORVEX_TEST_WAIT_MS)) {
            while (child.canReadLine()) {
                const QString line = QString::fromUtf8(child.readLine()).trimmed();
                if (line.startsWith(QLatin1String(kSavingLine)))
                    held = line.mid(qstrlen(kSavingLine));
            }
        }
        // Also catches a child that never reported: an empty string does not start with the
        // folder, and the test stops before it kills or waits.
        QVERIFY2(held.startsWith(ExportFolder::root() + QStringLiteral("/save-")), qPrintable(held));
        if (killed)
            child.kill();
        // A child that does not end in time is killed and waited for first, so that the failed
        // check below leaves no process behind.
        const bool ended = child.waitForFinished(SORVEX_TEST_WAIT_MS);
        if (!ended) {
            child.kill();
            child.waitForFinished();
        }
        QVERIFY2(ended, "the program did not end");
        if (killed) {
            // A killed program cannot tidy up, so its folder must still be there; this shows that
            // it is the sweep that removes it.
            QVERIFY(QFileInfo::exists(held));
            ExportFolder::sweepLeftovers();
        } else {
            // No sweep is called for a program that quit, so its folder must have gone with its
            // own exit. The exit code 0 also tells that the child's own checks passed.
            QCOMPARE(child.exitStatus(), QProcess::NormalExit);
            QCOMPARE(child.exitCode(), 0);
        }
        QCOMPARE(exportLeftovers(), QStringList());
    }

    // The program of interruptedSavesLeaveNothing (skipped in a test run):
    // a save waits at the panel or in its download when the program ends.
    void savingChild()
    {
        const QString stage = qEnvironmentVariable(kSavingChild);
        if (stage.isEmpty())
            QSKIP("the program that interruptedSavesLeaveNothing runs");
        // Both live on to the program's end, as the window's would.
        auto* panel = new OpenSavePanel;
        panel->setParent(QCoreApplication::instance());
        FilePanels::setShared(panel);
        const VideoTask t = finishedTask(QStringLiteral("v-ended"), QStringLiteral("/media/v-ended.mp4"));
        const FakeReply video = FakeReply::text(200, "the video", "video/mp4");
        // For "download" the reply is held back and the save waits on the network; otherwise the
        // reply comes at once and the save goes on to the panel.
        fixture->service.route("GET", *t.videoUrl, stage == QLatin1String("download") ? video.heldBack() : video);
        auto* actions = new VideoJobActions(QCoreApplication::instance());
        actions->setTask(t);
        // Started and not awaited, since this save is meant never to finish.
        actions->startSave();
        if (stage == QLatin1String("download"))
            QVERIFY(fixture->service.waitForHeld("GET", *t.videoUrl));
        else
            QTRY_VERIFY(panel->opened);
        // Asking for folders alone leaves out the video and the lock, so one entry means one save
        // under way.
        const QStringList held = exportLeftovers(QDir::Dirs);
        QCOMPARE(held.size(), 1);
        std::printf("%s%s\n", kSavingLine, qPrintable(held.first()));
        // Standard output is a pipe here and is buffered in blocks; unflushed, the line would stay
        // in this process while the parent waits for it.
        std::fflush(stdout);
        if (qEnvironmentVariableIsSet(kKilledChild)) {
            // Keeps the program and its waiting save alive until the parent kills it. Without the
            // variable the function returns and the program ends in the normal way.
            QEventLoop untilKilled;
            untilKilled.exec();
        }
    }

    // The sweep at start takes what an ended run's saves left in the export
    // folder, and nothing of a save under way (this program's, or another
    // running one's: each holds a lock beside its folder).
    void sweepSparesSavesUnderWay()
    {
        ScopedFilePanels panels;
        const QString folder = ExportFolder::root();
        // This folder gets no lock file beside it, which marks it as left by a run that has ended.
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/save-old")));
        putFile(folder + QStringLiteral("/save-old/tolven-old.mp4"), "an old video");

        const VideoTask t = finishedTask(QStringLiteral("v-swept"), QStringLiteral("/media/v-swept.mp4"));
        fixture->service.route("GET", *t.videoUrl, FakeReply::text(200, "the video", "video/mp4"));
        QStringList before;
        QStringList after;
        // The sweep is called from inside the panel's answer, so it runs while this save still
        // holds its folder, its video and its lock.
        panels.panels.saveAnswer = [&](const ScriptedFilePanels::Request&) -> std::optional<QString> {
            before = exportLeftovers(QDir::Files);
            ExportFolder::sweepLeftovers();
            after = exportLeftovers();
            return std::nullopt;
        };
        VideoJobActions actions;
        actions.setTask(t);
        awaitTask(actions.save());
        // The old file was there just before the sweep, so its absence from the list taken
        // afterwards is the sweep's doing.
        QVERIFY(before.contains(folder + QStringLiteral("/save-old/tolven-old.mp4")));
        // What is left is the save's own: its folder, its video and its lock.
        QCOMPARE(after.size(), 3);
        const QStringList video = after.filter(QStringLiteral("tolven-v-swept.mp4"));
        QCOMPARE(video.size(), 1);
        const QString own = QFileInfo(video.first()).absolutePath();
        // Compared as sets because a directory walk promises no order. The lock lies beside the
        // save's folder and has the folder's name with .lock added.
        QCOMPARE(QSet<QString>(after.cbegin(), after.cend()),
            (QSet<QString> { own, video.first(), own + QStringLiteral(".lock") }));
        QCOMPARE(exportLeftovers(), QStringList());
    }

    void exportRefusesAnErrorPage()
    {
        ScopedFilePanels panels;
        makePage(false);
        const VideoTask t = finishedTask(QStringLiteral("v-404"), QStringLiteral("/media/gone.mp4"));
        fixture->service.route("GET", "/media/gone.mp4", FakeReply::text(404, "<html>not found</html>"));
        VideoJobActions actions;
        actions.setTask(t);
        awaitTask(actions.save());
        QCOMPARE(actions.saveState(), VideoJobActions::SaveState::Failed);
        QCOMPARE(actions.saveTitle(), QStringLiteral("重试"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("保存失败，请重试"));
        // The download is judged before the panel opens, so the user is not asked for a place for
        // a file that cannot be had.
        QVERIFY(panels.panels.requests().isEmpty());
        QCOMPARE(exportLeftovers(), QStringList());
        // Another job starts at "保存"; a closed panel goes back there quietly.
        VideoTask other = t;
        other.id = QStringLiteral("v-ok");
        other.videoUrl = QStringLiteral("/media/ok.mp4");
        fixture->service.route("GET", "/media/ok.mp4", FakeReply::text(200, "ok", "video/mp4"));
        actions.setTask(other);
        QCOMPARE(actions.saveTitle(), QStringLiteral("保存"));
        // The first save's toast is cleared, so the last check speaks of the second save alone.
        ToastCenter::shared().dismiss();
        awaitTask(actions.save());
        QCOMPARE(actions.saveState(), VideoJobActions::SaveState::Idle);
        QVERIFY(!ToastCenter::shared().active());
    }

    // A save that cannot be written whole says why and keeps the file it was
    // to replace as it was: a download cut short by a file-size limit (the
    // last piece written only in part), or the save's own folder that could
    // not be made.
    void aSaveThatCannotBeWrittenWholeKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("limit");
        // 20000 bytes is less than half of the 47078 served, so writing breaks off in the middle
        // of the video.
        QTest::newRow("the download is cut") << 20000;
        QTest::newRow("the save's folder cannot be made") << 16;
    }
    void aSaveThatCannotBeWrittenWholeKeepsTheOldFile()
    {
        QFETCH(int, limit);
        ScopedFilePanels panels;
        QTemporaryDir out;
        const QString kept = out.filePath(QStringLiteral("kept.mp4"));
        // The old file is as long as the new video but filled with another letter, so only a
        // comparison of the bytes can tell whether it was touched.
        const QByteArray old(47078, 'o');
        putFile(kept, old);
        panels.panels.saveScript = { kept };
        const VideoTask t = finishedTask(QStringLiteral("v-cut"), QStringLiteral("/media/v-cut.mp4"));
        fixture->service.route("GET", *t.videoUrl, FakeReply::text(200, QByteArray(47078, 'v'), "video/mp4"));
        VideoJobActions actions;
        actions.setTask(t);
        {
            // The limit holds only within these braces, around the save, so that the test's own
            // later work is not held to it.
            const FileSizeLimit sizeLimit { rlim_t(limit) };
            awaitTask(actions.save());
        }
        QCOMPARE(actions.saveState(), VideoJobActions::SaveState::Failed);
        QCOMPARE(ToastCenter::shared().text(), SaveFailure::fileTooLargeText);
        QVERIFY(ToastCenter::shared().isError());
        QCOMPARE(fileBytes(kept), old);
        // Besides the contents of the old file, the folder is checked for a partial copy left next
        // to it.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList { QStringLiteral("kept.mp4") });
        QCOMPARE(exportLeftovers(), QStringList());
    }
};

SORVEX_TEST_MAIN(VideoPageTest)
#include "tst_videopage.moc"

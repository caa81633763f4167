/*
 * Drives one PromptPolishRun against a fake HTTP service and checks what it sends, which flows it
 * publishes, when it reports loading and which toast it leaves. Each test scripts the replies for
 * one POST path, starts the run, then counts the recorded requests, where a stream query item
 * tells the streaming call from the plain fallback. Before every test and data row, init() builds
 * a signed-in state, a draft and a run and empties the request log; cleanup() takes them down in
 * reverse. The shared slot in init() logs every flow change, so tests can check the order in which
 * sheets open and close.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Features/Create/PromptPolishRun.h"
#include "Shared/APIClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTimer>

namespace {

const QString kPath = QStringLiteral("/api/prompt/optimize");

// The text goes into the JSON as it is, without escaping, so pass only strings free of quotes,
// backslashes and line breaks.
QByteArray resultJson(const QString& optimized)
{
    return QStringLiteral(R"({"optimized":"%1","optimizedEn":"","negative":"模糊","dimensions":[],"source":"llm"})")
        .arg(optimized)
        .toUtf8();
}

// Parses the same JSON the stream tests send, so both paths deliver identical fields and differ
// only in how they are transported.
FakeReply plainResult(const QString& optimized)
{
    return FakeReply::ok(QJsonDocument::fromJson(resultJson(optimized)).object());
}

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

} // namespace

// Lets the fallback() table hold a FakeReply in a column and QFETCH read it back. The macro has to
// stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(FakeReply)

class PromptPolishRunTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound to a member of fixture, so fixture must stay declared above it.
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<PromptPolishRun> run;

    // Both calls go to the same path, so the query is what tells them apart: a request with a
    // stream item is the streaming one, and plainRequests() counts the remainder.
    int streamRequests() const
    {
        int n = 0;
        for (const RecordedRequest& r : service.requestsTo("POST", kPath))
            n += r.query.hasQueryItem(QStringLiteral("stream")) ? 1 : 0;
        return n;
    }
    int plainRequests() const { return service.count("POST", kPath) - streamRequests(); }

    // A QVERIFY here returns only from this helper, but the failure is recorded during init(), and
    // Qt Test then skips the test function.
    void signIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    // Every flow the run shows, in order (null when a sheet closes).
    QList<PromptOptimizeFlow*> shownFlows;

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        draft = std::make_unique<CreateDraft>();
        run = std::make_unique<PromptPolishRun>();
        run->setAppState(appState.get());
        run->setDraft(draft.get());
        shownFlows.clear();
        // Connected before a test adds its own slot to the same signal. Qt calls slots in
        // connection order, so shownFlows already holds the new entry when the test's slot runs.
        // The tests compare these pointers with null or with each other and never read through
        // them.
        connect(
            run.get(), &PromptPolishRun::optimizeFlowChanged, this, [this] { shownFlows.append(run->optimizeFlow()); });
        signIn();
        // Drops the sign-in route and its recorded request, so that requests().first() in a test
        // is the run's own call.
        service.reset();
        // Blanks on both ends, so tests that look at the sent prompt also see whether it was
        // trimmed to 一只猫.
        draft->setPrompt(QStringLiteral("  一只猫 \n"));
    }
    void cleanup()
    {
        // The run was given raw pointers to the draft and the app state, so it goes first and the
        // fixture ends last.
        run.reset();
        draft.reset();
        appState.reset();
        fixture.end();
    }

    // Nothing is sent for a blank prompt; signed out and outside demo mode the
    // user is told to sign in; a demo session may polish without an account.
    void gate_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("signedOut");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("sends");
        QTest::addColumn<QString>("toast");
        QTest::newRow("blank prompt") << " \n\t" << false << false << false << QString();
        QTest::newRow("signed out") << "猫" << true << false << false << "登录后可使用咒语优化";
        QTest::newRow("demo session") << "猫" << true << true << true << QString();
    }
    void gate()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, signedOut);
        QFETCH(bool, demo);
        QFETCH(bool, sends);
        QFETCH(QString, toast);
        if (signedOut) {
            // A fresh AppState that never went through signIn() stands for the signed-out user.
            // The old one is destroyed by this assignment, so the run must be handed the new
            // pointer before it starts.
            appState = std::make_unique<AppState>();
            run->setAppState(appState.get());
        }
        if (demo)
            appState->enterDemoMode();
        draft->setPrompt(prompt);
        // Routed for every row, including those that must not send, so an unwanted request would
        // be answered and show up in the count below.
        service.route("POST", kPath, FakeReply::stream({ "data: " + resultJson(QStringLiteral("猫咪")) + "\n" }));
        QSignalSpy loading(run.get(), &PromptPolishRun::optimizeLoadingChanged);

        awaitTask(run->runOptimize());

        QCOMPARE(service.count("POST", kPath), sends ? 1 : 0);
        // A refused run must not even flicker: optimizeLoadingChanged is expected only when a
        // request goes out.
        QCOMPARE(loading.isEmpty(), !sends);
        QCOMPARE(ToastCenter::shared().text(), toast);
        if (!toast.isEmpty())
            QVERIFY(ToastCenter::shared().isError());
        if (sends)
            QCOMPARE(service.requests().first().jsonBody().value(QLatin1String("prompt")).toString(), prompt.trimmed());
    }

    // Snapshots replace, deltas append, the result lands in the same flow,
    // and the sheet opens with the first text; the plain call is not needed.
    void streamFeedsOneFlow()
    {
        service.route("POST", kPath,
            FakeReply::stream({ "event: delta\ndata: {\"optimized\":\"一只\"}\n", "data: {\"text\":\"橘猫\"}\n",
                "event: delta\ndata: {\"delta\":\"，晨光\"}\n",
                "\nevent: done\ndata: " + resultJson(QStringLiteral("一只橘猫，晨光")) + "\n" }));
        // The first entry is the flow's text at the moment it is published, the later ones come
        // from its change signal. An empty first entry therefore shows that the flow is announced
        // before its text is filled in. After that 一只 is the snapshot, 橘猫 and ，晨光 are appended,
        // and the final result adds no further change.
        QStringList texts;
        connect(run.get(), &PromptPolishRun::optimizeFlowChanged, this, [&texts, this] {
            if (PromptOptimizeFlow* flow = run->optimizeFlow()) {
                texts << flow->streamedText();
                connect(flow, &PromptOptimizeFlow::streamedTextChanged, this,
                    [&texts, flow] { texts << flow->streamedText(); });
            }
        });

        awaitTask(run->runOptimize());

        QCOMPARE(shownFlows.size(), 1);
        PromptOptimizeFlow* flow = run->optimizeFlow();
        QVERIFY(flow);
        QCOMPARE(texts, (QStringList { QString(), "一只", "一只橘猫", "一只橘猫，晨光" }));
        QVERIFY(flow->hasResult());
        QCOMPARE(flow->result()->optimized, QStringLiteral("一只橘猫，晨光"));
        QVERIFY(!flow->result()->hadRefImage);
        QVERIFY(!run->optimizeLoading());
        QCOMPARE(streamRequests(), 1);
        QCOMPARE(plainRequests(), 0);
        QVERIFY(!ToastCenter::shared().active());
    }

    // When the stream cannot deliver, the plain call does; a sheet the stream
    // had opened is closed first, and the result opens a new one.
    void fallback_data()
    {
        QTest::addColumn<FakeReply>("streamReply");
        QTest::addColumn<bool>("streamOpensSheet");
        QTest::newRow("deltas, then the end without a result")
            << FakeReply::stream({ "data: {\"text\":\"一只\"}\n", "data: {\"text\":\"猫\"}\n" }) << true;
        // The text after the error event must be ignored; if it were still read, it would open a
        // sheet and shownFlows would grow beyond one entry.
        QTest::newRow("a failure first never opens the sheet")
            << FakeReply::stream({ "event: error\ndata: {\"error\":\"模型繁忙\"}\n", "data: {\"text\":\"late\"}\n" })
            << false;
        QTest::newRow("a failure after text closes it")
            << FakeReply::stream({ "data: {\"text\":\"一只\"}\n", "event: error\ndata: {}\n" }) << true;
        QTest::newRow("a plain error page") << FakeReply::text(502, "<html>bad gateway</html>") << false;
        // Built in a lambda called on the spot, because dropMidReply has to be set on a finished
        // reply before it goes into the row.
        QTest::newRow("the connection drops after some text") << [] {
            FakeReply r = FakeReply::stream({ "data: {\"text\":\"一只\"}\n", "data: {\"text\":\"猫\"}\n" });
            r.dropMidReply = true;
            return r;
        }() << true;
    }
    void fallback()
    {
        QFETCH(FakeReply, streamReply);
        QFETCH(bool, streamOpensSheet);
        // Replies are handed out in request order: the stream gets the first, the plain call the
        // second.
        service.routeSequence("POST", kPath, { streamReply, plainResult(QStringLiteral("备用结果")) });

        awaitTask(run->runOptimize());

        QCOMPARE(streamRequests(), 1);
        QCOMPARE(plainRequests(), 1);
        QVERIFY(!service.requests().last().hasHeader("accept")
            || !service.requests().last().header("accept").contains("event-stream"));
        // With a sheet opened by the stream the log reads flow, null, new flow. Otherwise the only
        // entry is the flow of the plain result, which is why the pointer comparison further down
        // is waived for those rows.
        if (streamOpensSheet) {
            QCOMPARE(shownFlows.size(), 3);
            QVERIFY(shownFlows[0]);
            QCOMPARE(shownFlows[1], nullptr);
        } else {
            QCOMPARE(shownFlows.size(), 1);
        }
        PromptOptimizeFlow* flow = run->optimizeFlow();
        QVERIFY(flow);
        QVERIFY(flow != shownFlows.first() || !streamOpensSheet);
        QCOMPARE(flow->result()->optimized, QStringLiteral("备用结果"));
        // The new flow starts without the text the broken stream had already delivered.
        QCOMPARE(flow->streamedText(), QString());
        QVERIFY(!run->optimizeLoading());
        // The reason for the fallback is not shown.
        QVERIFY(!ToastCenter::shared().active());
    }

    void fallbackFailureIsShown()
    {
        // The stream's error stays silent as in fallback(), but the plain call is the last resort,
        // so its message reaches the user and no flow is opened.
        service.routeSequence("POST", kPath,
            { FakeReply::stream({ "event: error\ndata: {}\n" }), FakeReply::fail(429, "今日次数已用完") });
        awaitTask(run->runOptimize());
        QCOMPARE(plainRequests(), 1);
        QCOMPARE(run->optimizeFlow(), nullptr);
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("今日次数已用完"));
        QVERIFY(ToastCenter::shared().isError());
        QVERIFY(!run->optimizeLoading());
    }

    // The user closes the sheet while text arrives: the run ends at the next
    // event, without a fallback or a message.
    void closingTheSheetEndsTheRun()
    {
        FakeReply stream = FakeReply::stream(
            { "data: {\"text\":\"一\"}\n", "data: {\"text\":\"只\"}\n", "data: {\"text\":\"猫\"}\n" });
        stream.chunks[1].first = FakeReply::untilReleased; // the rest comes once the sheet is closed
        service.route("POST", kPath, stream);
        connect(run.get(), &PromptPolishRun::optimizeFlowChanged, this, [this] {
            // Setting the flow to null emits this signal again, and the check keeps that from
            // scheduling another close. The zero timer lets the run finish publishing the flow
            // before it is closed, and the sheet is closed before the release so that 只 arrives
            // with no sheet open.
            if (run->optimizeFlow())
                QTimer::singleShot(0, run.get(), [this] {
                    run->setOptimizeFlow(nullptr);
                    service.release("POST", kPath);
                });
        });
        awaitTask(run->runOptimize());
        QCOMPARE(shownFlows.size(), 2);
        QCOMPARE(run->optimizeFlow(), nullptr);
        QCOMPARE(plainRequests(), 0);
        QVERIFY(!run->optimizeLoading());
        QVERIFY(!ToastCenter::shared().active());
    }

    // Closed after the last event of a stream that then ends without a
    // result: the fallback still runs and its result opens a new sheet.
    void closedAfterTheLastEventStillFallsBack()
    {
        // The held chunk is a bare line break without data. After the close no event arrives at
        // which the run could notice it, unlike in closingTheSheetEndsTheRun(), so the stream
        // simply ends without a result.
        FakeReply stream = FakeReply::stream({ "data: {\"text\":\"一只\"}\n", "\n" });
        stream.chunks[1].first = FakeReply::untilReleased; // the end comes once the sheet is closed
        service.routeSequence("POST", kPath, { stream, plainResult(QStringLiteral("备用")) });
        connect(run.get(), &PromptPolishRun::optimizeFlowChanged, this, [this] {
            // The size check limits the close to the first sheet. The fallback's flow is the third
            // entry, after the null, and would otherwise be closed as well.
            if (run->optimizeFlow() && shownFlows.size() == 1)
                QTimer::singleShot(0, run.get(), [this] {
                    run->setOptimizeFlow(nullptr);
                    service.release("POST", kPath);
                });
        });
        awaitTask(run->runOptimize());
        QCOMPARE(plainRequests(), 1);
        QVERIFY(run->optimizeFlow());
        QCOMPARE(run->optimizeFlow()->result()->optimized, QStringLiteral("备用"));
    }

    // A page that goes away cancels its run: the request stops, nothing
    // falls back and nothing is shown.
    void pageGoneCancelsWithoutFallback()
    {
        FakeReply stream = FakeReply::stream({ "data: {\"text\":\"一\"}\n", "data: {\"text\":\"只\"}\n" });
        stream.chunks[1].first = FakeReply::untilReleased;
        // A plain reply is kept ready so that a wrongly started fallback would complete and be
        // counted.
        service.routeSequence("POST", kPath, { stream, plainResult(QStringLiteral("不该出现")) });
        bool ended = false;
        // Wraps the run in a coroutine that sets the flag once the awaited task has finished. The
        // task and the pointer are parameters because those are kept in the coroutine frame, while
        // captures would die with the temporary lambda at the end of this statement.
        auto task = [](QCoro::Task<> t, bool* done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(run->runOptimize(), &ended);
        QSignalSpy opened(run.get(), &PromptPolishRun::optimizeFlowChanged);
        QVERIFY(opened.wait(SORVEX_TEST_WAIT_MS));
        // Destroys the run while its coroutine is suspended on the held stream; the task must
        // still finish, or ended stays false and QTRY_VERIFY times out.
        run.reset();
        QTRY_VERIFY(ended);
        // The rest of the stream (if anyone still listens) and whatever the
        // ended run had sent are in by now.
        service.release("POST", kPath);
        QVERIFY(fixture.sync());
        QCOMPARE(plainRequests(), 0);
        QVERIFY(!ToastCenter::shared().active());
    }

    // The plain call carries what the stream carried: the trimmed prompt and
    // the first reference, and its result knows a reference was sent.
    void plainCallCarriesTheReference()
    {
        // Twelve bytes: the eight of the PNG signature and four of filler.
        const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
        draft->appendReferenceImage(EncodedImage { png, QStringLiteral("image/png") });
        service.routeSequence(
            "POST", kPath, { FakeReply::stream({ "event: error\ndata: {}\n" }), plainResult(QStringLiteral("备用")) });
        awaitTask(run->runOptimize());
        QCOMPARE(plainRequests(), 1);
        const QJsonObject sent = service.requests().last().jsonBody();
        QCOMPARE(sent.value(QLatin1String("prompt")).toString(), QStringLiteral("一只猫"));
        QCOMPARE(sent.value(QLatin1String("referenceImage")).toString(),
            QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()));
        QVERIFY(run->optimizeFlow());
        QVERIFY(run->optimizeFlow()->result()->hadRefImage);
    }

    // A page that goes away while the plain call waits aborts it: the run
    // ends at once instead of waiting for a reply that never comes.
    void pageGoneAbortsThePlainCall()
    {
        FakeReply never = plainResult(QStringLiteral("不该出现"));
        never.hang = true;
        service.routeSequence("POST", kPath, { FakeReply::stream({ "event: error\ndata: {}\n" }), never });
        bool ended = false;
        auto task = [](QCoro::Task<> t, bool* done) -> QCoro::Task<> {
            co_await std::move(t);
            *done = true;
        }(run->runOptimize(), &ended);
        // The second request is the plain call, so from here the run is waiting on the reply that
        // hangs, and ended must still be false.
        QVERIFY(service.waitForRequests(2));
        QCOMPARE(plainRequests(), 1);
        QVERIFY(!ended);
        run.reset();
        QTRY_VERIFY(ended);
        // The aborted call must not be reported like the failed one in fallbackFailureIsShown().
        QVERIFY(!ToastCenter::shared().active());
    }

    // Only the first reference image travels, as a data URL of its kind.
    void referenceImage_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("png") << QByteArray("\x89PNG\r\n\x1a\nrest", 12) << "data:image/png;base64,";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0jpeg", 8) << "data:image/jpeg;base64,";
        // Three bytes only, too short for the PNG signature, so the fallback kind applies.
        QTest::newRow("anything else counts as jpeg") << QByteArray("\x89PN") << "data:image/jpeg;base64,";
    }
    void referenceImage()
    {
        QFETCH(QByteArray, first);
        QFETCH(QString, prefix);
        // Every row declares image/jpeg, even the PNG one, so the expected prefix can only come
        // from looking at the bytes and not from the declared type.
        draft->appendReferenceImage(EncodedImage { first, QStringLiteral("image/jpeg") });
        draft->appendReferenceImage(EncodedImage { QByteArray("second"), QStringLiteral("image/jpeg") });
        service.route("POST", kPath, FakeReply::stream({ "data: " + resultJson(QStringLiteral("x")) + "\n" }));
        awaitTask(run->runOptimize());
        const QString sent = service.requests().first().jsonBody().value(QLatin1String("referenceImage")).toString();
        QCOMPARE(sent, prefix + QString::fromLatin1(first.toBase64()));
        QVERIFY(run->optimizeFlow()->result()->hadRefImage);
    }

    // runOptimize() runs up to its first suspension before it returns, so loading is already true
    // when the second call is made. That call must finish without sending, leaving one request
    // after both tasks are done.
    void secondRunWhileLoadingDoesNothing()
    {
        service.route("POST", kPath, FakeReply::stream({ "data: " + resultJson(QStringLiteral("x")) + "\n" }));
        auto first = run->runOptimize();
        QVERIFY(run->optimizeLoading());
        awaitTask(run->runOptimize());
        awaitTask(std::move(first));
        QCOMPARE(service.count("POST", kPath), 1);
    }

    void actions_data()
    {
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<bool>("append");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("toast");
        QTest::newRow("replace") << " 旧 " << false << "新的咒语"
                                 << "已替换为优化咒语";
        // A prompt of blanks counts as empty: the new text stands alone, without a leading line
        // break, though the toast is still the one for appending.
        QTest::newRow("append to blanks") << "  \n " << true << "新的咒语"
                                          << "已插入到原文后";
        // Only the ends are trimmed. The space inside 一只猫 在窗边 stays, and one line break joins it
        // to the new text.
        QTest::newRow("append trims the prompt") << " \n 一只猫 在窗边\n " << true << "一只猫 在窗边\n新的咒语"
                                                 << "已插入到原文后";
    }
    // Calls the two handlers directly, without a run or an open flow, since they work on the draft
    // and the text passed in.
    void actions()
    {
        QFETCH(QString, prompt);
        QFETCH(bool, append);
        QFETCH(QString, expected);
        QFETCH(QString, toast);
        draft->setPrompt(prompt);
        if (append)
            run->onAppend(QStringLiteral("新的咒语"));
        else
            run->onReplace(QStringLiteral("新的咒语"));
        QCOMPARE(draft->prompt(), expected);
        QCOMPARE(ToastCenter::shared().text(), toast);
        QVERIFY(!ToastCenter::shared().isError());
    }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output has to be included here, after
// the class.
SORVEX_TEST_MAIN(PromptPolishRunTest)
#include "tst_promptpolishrun.moc"

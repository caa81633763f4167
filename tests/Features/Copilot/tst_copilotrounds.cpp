/*
 * Drives the assistant's conversation store against a fake service and checks what the user would
 * see: the messages, their actions, the toast and the requests that went out. Each test routes
 * replies by method and path, sends through the store, waits for the round to end and compares the
 * conversation and the request counts. The tests share one set of members, which init() builds
 * afresh and cleanup() takes down in reverse before the fixture ends. Held replies stop a round at
 * a chosen point, so that stopping, superseding or refusing can be tried while it runs. Routes
 * must be in place before the call that uses them, and request counts are compared with a baseline
 * wherever the setup already made some.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "SseBodies.h"
#include "TestMain.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GenerationStore.h"
#include "Core/Voice/NRVoiceTranscriber.h"
#include "Features/Copilot/CopilotLocalRecords.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotRounds.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/APIModels/Industry.h"
#include "Shared/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

using namespace SseBodies;

namespace {

// The same constants serve to route replies and to count requests. A single conversation or job is
// reached by appending "/" and its id, as in kSessions + "/s1".
const QString kChat = QStringLiteral("/api/copilot/chat");
const QString kSessions = QStringLiteral("/api/copilot/sessions");
const QString kAttachments = QStringLiteral("/api/copilot/attachments");
const QString kMe = QStringLiteral("/api/auth/me");
const QString kGenerate = QStringLiteral("/api/generate");
// Shown as the reply when a round ends with neither text, actions nor an error, and also when the
// user stops before the first piece of text.
const QString kNap = QStringLiteral("副驾打了个盹，请再试一次 🐾");
const QString kNetwork = QStringLiteral("网络连接失败，请检查网络后重试");
// A message that left and whose answer never came.
const QString& kLost = CopilotChatStream::unansweredRoundText;

// The closing event of a reply. A non-empty text replaces everything streamed before it, while an
// empty one leaves the streamed text as it is.
QByteArray done(const QString& reply)
{
    return sse("done", { { "reply", reply } });
}

QByteArray actions(const QJsonArray& list)
{
    return sse("actions", { { "actions", list } });
}

// An action that makes the app fetch the account again when signed in. Tests therefore recognise
// its effect by a further GET of kMe.
QJsonObject balanceAction()
{
    return { { "type", "query_balance" }, { "balance", 10 }, { "frozen", 0 } };
}

// Without a task id the key is left out altogether, which marks a picture that is only proposed
// and has yet to be submitted. With one, the action already belongs to a job and keeps it.
QJsonObject imageAction(const QString& prompt, const QJsonValue& taskId = {})
{
    QJsonObject a { { "type", "generate_image" }, { "prompt", prompt }, { "ratio", "3:4" },
        { "model", "seedream-pro" } };
    if (taskId.isString())
        a.insert("taskId", taskId);
    return a;
}

/// A stream that sends `first` and then waits until released before `rest`.
FakeReply heldStream(const QList<QByteArray>& first, const QList<QByteArray>& rest = {})
{
    FakeReply reply = FakeReply::stream(first, 0);
    // This chunk carries no bytes. It only blocks the stream until service.release() is called for
    // the path, so a test that never releases it sees a round that stays open after `first`.
    reply.chunks.append({ FakeReply::untilReleased, QByteArray() });
    for (const QByteArray& piece : rest)
        reply.chunks.append({ 0, piece });
    return reply;
}

/// The reply to a new service conversation.
FakeReply created(const QString& id)
{
    return FakeReply::ok(QJsonObject { { "id", id }, { "title", "新对话" } });
}

QJsonObject meData(const QString& id)
{
    return QJsonObject { { "user", QJsonObject { { "id", id }, { "nickname", "N" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// Each message gets a fresh id, so two with the same text stay distinct. Tests pass these ids back
// to the store to name the message they mean.
CopilotMessage message(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

// The eight-byte PNG signature and 16 filler bytes, 24 in all. The store is given only bytes for a
// picture, so this start is what leads to the name ending in .png and the type image/png.
QByteArray pngBytes()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(16, 'p');
}

// The start of a JPEG file and 16 filler bytes, the counterpart of pngBytes() for telling the two
// picture types apart.
QByteArray jpegBytes()
{
    return QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(16, 'j');
}

// Stands in for speech recognition. It answers at once with whatever `answer` holds, where an
// empty optional means nothing was recognised, and notes each file name in `asked` so a test can
// check which clip was handed over.
class FakeTranscriber : public NRVoiceTranscriber
{
public:
    std::optional<QString> answer;
    QStringList asked;
    QCoro::Task<std::optional<QString>> transcribe(QString fileName) override
    {
        asked.append(fileName);
        co_return answer;
    }
};

/// A row of the service's conversation list.
QJsonObject sessionRow(const QString& id, qint64 count)
{
    return QJsonObject { { "id", id }, { "title", "T" + id }, { "archived", false }, { "messageCount", count },
        { "lastMessage", "m" }, { "updatedAt", "2026-01-01T00:00:00.000Z" } };
}

/// A conversation of the service holding `contents` ("role:content" each).
FakeReply sessionDetail(const QString& id, const QStringList& contents)
{
    QJsonArray messages;
    for (const QString& c : contents) {
        // Only the first colon separates, so the content may hold more of them. "user:早" gives the
        // role "user" and the content "早"; the ids count up from m0 in list order.
        const qsizetype colon = c.indexOf(':');
        messages.append(QJsonObject { { "id", QStringLiteral("m%1").arg(messages.size()) }, { "role", c.left(colon) },
            { "content", c.mid(colon + 1) } });
    }
    return FakeReply::ok(
        QJsonObject { { "id", id }, { "title", "T" + id }, { "archived", false }, { "messages", messages } });
}

/// Where a message the service never takes is sent: an open conversation of
/// the service; a new one the service could not make; a new one it made
/// before the message went unanswered; a conversation kept on this machine.
enum class Where { ServiceConversation, NewNotMade, NewMadeThenSilent, OnThisMachine };

/// A chat request that the service takes and never answers.
FakeReply unanswered()
{
    FakeReply reply;
    // The request is accepted and the connection stays open without a byte. Such a round ends only
    // by the idle timeout, which sendUnsent() brings about by moving the fixture's clock.
    reply.hang = true;
    return reply;
}

} // namespace

// Test data columns hold their values in QVariant, so both types are declared as metatypes. The
// macro has to stand at global scope, outside the unnamed namespace above.
Q_DECLARE_METATYPE(FakeReply)
Q_DECLARE_METATYPE(Where)

// The assistant's rounds against the fake service: sending, the streamed
// reply, stop and retry, voice messages, what follows a reply, attachments.
class CopilotRoundsTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Refers into `fixture` and so must be declared after it: members are initialised in the order
    // of their declaration.
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<GenerationStore> genStore;
    std::unique_ptr<CopilotStore> store;
    std::shared_ptr<FakeTranscriber> transcriber;
    // The two testers watch models that belong to the store. Whenever the store is replaced or
    // destroyed, they have to go first.
    std::unique_ptr<QAbstractItemModelTester> messagesTester;
    std::unique_ptr<QAbstractItemModelTester> pendingTester;

    // Builds a store on the AppState that is already there. Tests also call it midway to act out a
    // restart of the program, after CopilotLocalWriter::waitForDone(), so that the new store finds
    // everything the old one wrote. The transcriber is replaced too, and an answer set earlier is
    // gone.
    void makeStore()
    {
        pendingTester.reset();
        messagesTester.reset();
        // Without this reset, make_unique would construct the new store while the old one still
        // lived, and the two would overlap for a moment.
        store.reset();
        store = std::make_unique<CopilotStore>(appState.get());
        transcriber = std::make_shared<FakeTranscriber>();
        store->setVoiceTranscriber(transcriber);
        // In QtTest mode a broken model contract, such as a wrong row count or a missing begin/end
        // signal, is reported as a failure of the running test. The tester works on its own
        // through the model's signals, so no test has to call it.
        messagesTester = std::make_unique<QAbstractItemModelTester>(
            store->messagesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        pendingTester = std::make_unique<QAbstractItemModelTester>(
            store->pendingAttachmentsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    // Makes one GET of kMe. A test that counts those requests must take its baseline after this
    // call, as balanceRefresh() does.
    void signIn()
    {
        service.route("GET", kMe, FakeReply::ok(meData("u1")));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    /// Signed in, conversations on the service, the list loaded.
    void serverMode(const QJsonArray& rows = {})
    {
        // The order matters: bootstrap() picks the service only for a signed-in user, and it loads
        // the list through the route set just before. With no rows there is no open conversation,
        // so the first send has to create one; with a row "s1" that one becomes current.
        signIn();
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", rows } }));
        awaitTask(store->bootstrap());
        QVERIFY(store->useServer());
    }

    // Returns when the store's send task ends, which can be before the reply has. With a held
    // stream the store is still sending afterwards, so tests that need the finished reply call
    // waitIdle() next.
    void send(const QString& text) { awaitTask(store->send(text, appState.get(), genStore.get())); }
    // Keeps the event loop running until the round is over and fails after QTRY_VERIFY's timeout.
    // A plain check would block the very events that end the round.
    void waitIdle() { QTRY_VERIFY(!store->sending()); }

    // Needs at least one message, since constLast() must not be called on an empty list.
    const CopilotMessage& last() const { return store->messages().constLast(); }
    // Flattens the conversation to "role:content" strings, so one comparison covers the number,
    // order, roles and texts of the messages. Actions, voice data and the unsent mark are not part
    // of it.
    QStringList contents() const
    {
        QStringList out;
        for (const CopilotMessage& m : store->messages())
            out.append(m.role + ":" + m.content);
        return out;
    }
    // A negative index counts from the end: with three requests, -1 gives index 2, the newest. An
    // index out of range yields a marker object instead of an out-of-bounds access, so a
    // comparison of an expected value shows the mismatch.
    QJsonObject chatBody(int i = -1) const
    {
        const QList<RecordedRequest> all = service.requestsTo("POST", kChat);
        const qsizetype at = i < 0 ? all.size() + i : i;
        return at >= 0 && at < all.size() ? all.at(at).jsonBody() : QJsonObject { { "no", "request" } };
    }
    QString toast() const { return ToastCenter::shared().text(); }

private Q_SLOTS:
    void init()
    {
        // The fixture comes first because everything built below works against the service it sets
        // up. The toast centre is shared by the whole process, so a text left by the previous test
        // has to be cleared here.
        fixture.begin();
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        genStore = std::make_unique<GenerationStore>(appState.get());
        makeStore();
    }

    void cleanup()
    {
        // Reverse of the order in init(): testers before the store whose models they watch, and
        // both stores before the AppState they were given. Waiting for the writer comes after the
        // store is gone, so nothing can queue another write, and before the fixture ends.
        pendingTester.reset();
        messagesTester.reset();
        store.reset();
        genStore.reset();
        appState.reset();
        CopilotLocalWriter::waitForDone();
        fixture.end();
    }

    // Refusals ------------------------------------------------------------------

    void refusedSendsAddNothing_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("blank text") << "blank";
        QTest::newRow("text past the cap") << "too long";
        QTest::newRow("a round runs") << "running";
        QTest::newRow("attachments upload") << "uploading";
        QTest::newRow("an archive is shown") << "archive";
    }

    // Puts the store into a state that must refuse a round, then tries text, voice and retry in
    // turn. A refusal means that neither the conversation nor the number of chat requests changes.
    void refusedSendsAddNothing()
    {
        QFETCH(QString, state);
        QString text = QStringLiteral("再来");
        if (state == "blank") {
            text = QStringLiteral(" \n\t ");
        } else if (state == "too long") {
            // One character above the cap that also limits replies, the smallest length that has
            // to be refused.
            text = QString(CopilotChatStream::maxReplyChars + 1, u'x');
        } else if (state == "running") {
            service.route("POST", kChat, heldStream({ delta("a") }));
            send("第一句");
            QVERIFY(store->sending());
            // Counted below only once it has reached the service.
            QVERIFY(service.waitForHeld("POST", kChat));
        } else if (state == "uploading") {
            service.route("POST", kAttachments, FakeReply::ok(QJsonObject { { "attachmentId", "a1" } }).heldBack());
            store->addImageAttachments({ pngBytes() });
            // Not awaited: the send waits for the upload, which is held back until the end of the
            // test. The QCoro task has already started and runs on without its handle. Uploading
            // comes before the round proper, which is why sending() is still false here.
            store->send("第一句", appState.get(), genStore.get());
            QVERIFY(service.waitForHeld("POST", kAttachments));
            QVERIFY(store->uploadingAttachments());
            QVERIFY(!store->sending());
        } else {
            // The record has to be made before signing in, while conversations are kept on this
            // machine. Once serverMode() has switched to the service, the same record can only be
            // looked at as an archive.
            store->setMessages({ message("user", "旧的") });
            store->startLocalRecord();
            const QString id = store->currentSessionIdText();
            serverMode();
            store->openLocalArchive(id);
            QVERIFY(store->viewingLocalArchive());
        }
        // Taken after the setup, because the running state has already added messages and made one
        // chat request of its own.
        const QStringList before = contents();
        const int chats = service.count("POST", kChat);

        send(text);
        // Only the text that is too long gets a word to the user. The other refusals are silent.
        QCOMPARE(toast(), state == "too long" ? CopilotRounds::messageTooLongText : QString());
        // In the blank and too long states it is the text that is refused, not the state of the
        // store. A voice message there would be taken, so it is tried only where something really
        // blocks the round.
        if (state != "blank" && state != "too long")
            awaitTask(store->sendVoice(QStringLiteral("语音"), { "v.m4a", 2 }, appState.get(), genStore.get()));
        if (state != "blank" && state != "uploading")
            awaitTask(store->retryLast(appState.get(), genStore.get()));

        QCOMPARE(contents(), before);
        // Lets a request that was wrongly sent arrive at the service before the count, which would
        // otherwise pass simply by being early.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), chats);
        service.release("POST", kAttachments);
        service.release("POST", kChat);
    }

    // Voice messages ---------------------------------------------------------------

    void voiceMessageText_data()
    {
        QTest::addColumn<QString>("transcript");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("expected");
        // Seconds are rounded to the nearest whole number, halves up, and shown as at least 1: 0.3
        // gives 1, 2.5 gives 3, 59.4 gives 59. A transcript of only white space counts as none, so
        // the duration label is used; any other transcript is trimmed and takes the label's place.
        QTest::newRow("0.3 s") << "" << 0.3 << "[语音消息 · 1″]";
        QTest::newRow("2.5 s rounds up") << "" << 2.5 << "[语音消息 · 3″]";
        QTest::newRow("59.4 s") << " \n" << 59.4 << "[语音消息 · 59″]";
        QTest::newRow("transcript trimmed") << "  画一只猫 \n" << 4.0 << "画一只猫";
    }

    void voiceMessageText()
    {
        QFETCH(QString, transcript);
        QFETCH(double, seconds);
        QFETCH(QString, expected);
        service.route("POST", kChat, FakeReply::stream({ done("好") }, 0));
        store->addImageAttachments({ pngBytes() });
        const NRVoiceAttachment clip { "clip.m4a", seconds };

        awaitTask(store->sendVoice(transcript, clip, appState.get(), genStore.get()));
        waitIdle();

        const CopilotMessage& user = store->messages().first();
        QCOMPARE(user.content, expected);
        QCOMPARE(user.voice, std::optional<NRVoiceAttachment>(clip));
        const QJsonArray sent = chatBody().value("messages").toArray();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first()["content"].toString(), expected);
        QVERIFY(!chatBody().contains("attachmentIds"));
        // The picture waits for the next text message.
        QCOMPARE(store->pendingAttachments().size(), 1);
        QCOMPARE(service.count("POST", kAttachments), 0);
    }

    void transcription_data()
    {
        // The first two columns are QVariant because an invalid one can stand for "no value". The
        // test turns it into an empty optional, which must stay distinct from an empty string.
        QTest::addColumn<QVariant>("heard");
        QTest::addColumn<QVariant>("transcript");
        QTest::addColumn<QString>("toastText");
        QTest::newRow("words trimmed") << QVariant("  你好 \n") << QVariant("你好") << "";
        QTest::newRow("nothing recognised") << QVariant() << QVariant() << "没有识别到文字";
        QTest::newRow("only spaces") << QVariant(" \n ") << QVariant() << "没有识别到文字";
    }

    void transcription()
    {
        QFETCH(QVariant, heard);
        QFETCH(QVariant, transcript);
        QFETCH(QString, toastText);
        CopilotMessage voice = message("user", "[语音消息 · 2″]");
        voice.voice = NRVoiceAttachment { "clip.m4a", 2 };
        store->setMessages({ voice });
        transcriber->answer = heard.isValid() ? std::optional<QString>(heard.toString()) : std::nullopt;

        awaitTask(store->transcribeVoiceMessage(voice.id, "clip.m4a"));

        QCOMPARE(transcriber->asked, QStringList { "clip.m4a" });
        const std::optional<QString> expected
            = transcript.isValid() ? std::optional<QString>(transcript.toString()) : std::nullopt;
        QCOMPARE(last().voiceTranscript, expected);
        // The transcript goes into a field of its own. The content, which is the text that was
        // sent, keeps the duration label.
        QCOMPARE(last().content, voice.content);
        QCOMPARE(toast(), toastText);
    }

    // The conversation of a round ---------------------------------------------------

    void memoryOffDetachesFromTheConversation()
    {
        serverMode({ QJsonObject { { "id", "s1" }, { "title", "t" }, { "archived", false }, { "messageCount", 0 },
            { "lastMessage", "" }, { "updatedAt", "2026-01-01T00:00:00Z" } } });
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("s1"));
        // Earlier messages are put in so the test can show both sides: they stay on screen, yet
        // with memory off neither they nor the id "s1" go out with the new question.
        store->setMessages({ message("user", "早先"), message("assistant", "早先的回答") });
        appState->setCopilotMemory(false);
        service.route("POST", kChat, FakeReply::stream({ delta("新") }, 0));
        const int listLoads = service.count("GET", kSessions);

        send("  新问题 ");
        waitIdle();

        QVERIFY(store->currentSessionIdText().isEmpty());
        QVERIFY(!chatBody().contains("sessionId"));
        QCOMPARE(service.count("POST", kSessions), 0);
        QCOMPARE(contents(), QStringList({ "user:早先", "assistant:早先的回答", "user:新问题", "assistant:新" }));
        // Only the new text goes out.
        QCOMPARE(chatBody().value("messages").toArray().size(), 1);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kSessions), listLoads);
    }

    void memoryOnLocalMakesARecordBeforeTheRequest()
    {
        // Starts at -1 so that a request which never came differs from one that came before any
        // record existed, which would give 0.
        qsizetype recordsAtRequest = -1;
        QString idAtRequest;
        // The context object of the connection. It is declared after the locals the lambda writes
        // to and is therefore destroyed before them, which cuts the connection to the longer-lived
        // service in time.
        QObject watcher;
        connect(&service, &FakeService::requestReceived, &watcher, [&](const RecordedRequest& r) {
            if (r.path == kChat) {
                recordsAtRequest = store->localSessions().size();
                idAtRequest = store->currentSessionIdText();
            }
        });
        service.route("POST", kChat, FakeReply::stream({ done("好的") }, 0));

        send("第一句");
        waitIdle();

        QCOMPARE(recordsAtRequest, 1);
        QVERIFY(!idAtRequest.isEmpty());
        QCOMPARE(store->localSessions().first().id, idAtRequest);
        QVERIFY(!chatBody().contains("sessionId"));
        QCOMPARE(chatBody().value("messages").toArray().size(), 1);
    }

    void serverConversationIsCreatedFirst_data()
    {
        QTest::addColumn<FakeReply>("creation");
        QTest::addColumn<QString>("failure");
        QTest::newRow("created") << created("new-1") << "";
        QTest::newRow("refused") << FakeReply::fail(500, "会话创建失败") << "会话创建失败";
        FakeReply dropped = created("x");
        // The failed creation is shown as the reply, and for this row the words say that the
        // outcome is unknown rather than that it was refused.
        dropped.dropMidReply = true;
        // The creation went out and its answer broke off: it may have been made.
        QTest::newRow("dropped") << dropped << APIError::unansweredText;
    }

    void serverConversationIsCreatedFirst()
    {
        QFETCH(FakeReply, creation);
        QFETCH(QString, failure);
        serverMode();
        service.route("POST", kSessions, creation);
        // Routed in the failing rows too, so that a count of zero chat requests below shows the
        // store did not send, not that the service had no answer.
        service.route("POST", kChat, FakeReply::stream({ done("回答") }, 0));

        send("你好");
        waitIdle();

        QVERIFY(!store->streaming());
        if (failure.isEmpty()) {
            QCOMPARE(chatBody().value("sessionId").toString(), QStringLiteral("new-1"));
            QCOMPARE(contents(), QStringList({ "user:你好", "assistant:回答" }));
            return;
        }
        QCOMPARE(contents(), QStringList({ "user:你好", "assistant:" + failure }));
        QVERIFY(!last().streaming);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), 0);
        QVERIFY(store->canRetryLast());
    }

    void industryGoesWithTheRequest()
    {
        NRIndustry industry;
        industry.slug = QStringLiteral("catering");
        appState->setIndustryContext(QVariant::fromValue(industry));
        service.route("POST", kChat, FakeReply::stream({ done("好") }, 0));
        send("菜单");
        waitIdle();
        QCOMPARE(chatBody().value("industry").toString(), QStringLiteral("catering"));
    }

    // The streamed reply -----------------------------------------------------------------

    void streamedReply_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("actionCount");
        // The rows fix which text wins. "今天" and "晴" are joined when done is empty; "今" and "天"
        // give way to "x"; an error replaces the partial "半", but a done after the error replaces
        // the error.
        QTest::newRow("deltas then empty done")
            << FakeReply::stream({ delta("今天"), delta("晴"), done("") }) << "今天晴" << 0;
        QTest::newRow("done replaces the deltas")
            << FakeReply::stream({ delta("今"), delta("天"), done("x") }) << "x" << 0;
        QTest::newRow("failure then done")
            << FakeReply::stream({ sse("error", { { "error", "出错" } }), done("x") }) << "x" << 0;
        QTest::newRow("failure alone") << FakeReply::stream({ delta("半"), sse("error", { { "error", "出错" } }) })
                                       << "出错" << 0;
        // A line starting with a colon is a comment in an event stream and carries no event, so
        // this reply counts as empty. The next row has no text either, but its action is enough to
        // keep the nap text away.
        QTest::newRow("nothing") << FakeReply::stream({ ": keep-alive\n\n" }) << kNap << 0;
        QTest::newRow("actions only") << FakeReply::stream({ actions({ balanceAction() }) }) << "" << 1;
        FakeReply dropped = FakeReply::text(200, delta("半句") + delta("还有很多很多的内容"), "text/event-stream");
        // The connection breaks inside the second, longer delta. An incomplete event adds nothing,
        // so only "半句" stays, with the network error under it after a blank line. In the row below
        // the only delta is cut, and the error stands alone.
        dropped.dropMidReply = true;
        QTest::newRow("connection dropped: the text stays, the error under it")
            << dropped << QStringLiteral("半句\n\n") + kNetwork << 0;
        FakeReply droppedEarly = FakeReply::text(200, delta("还有很多很多的内容"), "text/event-stream");
        droppedEarly.dropMidReply = true;
        QTest::newRow("connection dropped before any text") << droppedEarly << kNetwork << 0;
        // Pieces of a quarter of the cap each: the fifth passes it.
        const QString piece(CopilotChatStream::maxReplyChars / 4, u'x');
        // Four pieces fill the cap and are kept. The fifth would pass it and is dropped whole, the
        // round ends there, and the done event behind it no longer replaces the text.
        QList<QByteArray> flood(5, delta(piece));
        flood.append(done("不该出现"));
        QTest::newRow("too long: ends as a stop does, with a word why")
            << FakeReply::stream(flood, 0) << piece.repeated(4) + "\n\n" + CopilotChatStream::replyTooLongText << 0;
        // A reply sent whole rather than streamed is cut at the same cap.
        const QString whole(CopilotChatStream::maxReplyChars, u'x');
        // Here the answer is a single JSON object instead of an event stream. It is cut to the
        // character: the cap's worth of "x" stays and the "yz" after it is lost.
        QTest::newRow("plain reply too long: cut at the cap, with a word why")
            << FakeReply::ok(QJsonObject { { "reply", whole + "yz" } })
            << whole + "\n\n" + CopilotChatStream::replyTooLongText << 0;
    }

    void streamedReply()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, text);
        QFETCH(int, actionCount);
        service.route("POST", kChat, reply);

        send("天气");
        waitIdle();

        QCOMPARE(store->messages().size(), 2);
        QCOMPARE(last().role, QStringLiteral("assistant"));
        QCOMPARE(last().content, text);
        QCOMPARE(last().actions.size(), actionCount);
        QVERIFY(!last().streaming);
        QVERIFY(!store->streaming());
        QVERIFY(store->canRetryLast());
    }

    // However finely the service cuts the reply, the chat takes its text at
    // most once a frame: a burst of pieces reaches the message in one change.
    void aBurstOfPiecesReachesTheReplyOnce()
    {
        QByteArray burst;
        QString whole;
        for (int i = 0; i < 50; ++i) {
            // Fifty events are joined into one chunk, so they reach the client together. The text
            // is the digits 0 to 9 five times over, which would show a lost or misplaced piece.
            burst += delta(QString::number(i % 10));
            whole += QString::number(i % 10);
        }
        // The done event is held back so that the end of the round cannot add a change of its own
        // to the one being counted.
        service.route("POST", kChat, heldStream({ burst }, { done("") }));
        send("说吧");
        // Attached after send(), so the rows added for the question and the reply are not counted.
        // The event loop next runs in the QTRY below, which is where the text arrives.
        QSignalSpy changed(store->messagesModel(), &QAbstractItemModel::dataChanged);
        QTRY_COMPARE(last().content, whole);
        QCOMPARE(changed.size(), 1);
        store->stopStreaming();
        QCOMPARE(last().content, whole);
    }

    void stopKeepsWhatCameAndStillFollowsUp_data()
    {
        QTest::addColumn<QList<QByteArray>>("before");
        QTest::addColumn<QString>("text");
        QTest::newRow("after two deltas") << QList<QByteArray> { delta("一半"), delta("的话") } << "一半的话";
        QTest::newRow("before any delta") << QList<QByteArray> {} << kNap;
    }

    void stopKeepsWhatCameAndStillFollowsUp()
    {
        QFETCH(QList<QByteArray>, before);
        QFETCH(QString, text);
        serverMode({ QJsonObject { { "id", "s1" }, { "title", "t" }, { "archived", false }, { "messageCount", 0 },
            { "lastMessage", "" }, { "updatedAt", "2026-01-01T00:00:00Z" } } });
        // The done event sits behind the hold. If stopping did not cut the stream off, its text
        // would replace what had come so far.
        service.route("POST", kChat, heldStream(before, { done("不该出现") }));
        send("说吧");
        // Waits until both deltas have been shown, because stopping earlier would keep less.
        // Without deltas there is nothing to wait for.
        if (!before.isEmpty())
            QTRY_COMPARE(last().content, text);
        const int listLoads = service.count("GET", kSessions);

        store->stopStreaming();

        // Checked without running the event loop in between: stopping takes effect within the call
        // itself, before the connection has wound down.
        QVERIFY(!store->sending());
        QVERIFY(!store->streaming());
        QVERIFY(!last().streaming);
        QCOMPARE(last().content, text);
        // The stopped round is still the latest: once its stream has ended,
        // its follow-ups run (here the conversation list is reloaded).
        QTRY_COMPARE(service.count("GET", kSessions), listLoads + 1);
        QCOMPARE(last().content, text);
        QCOMPARE(store->messages().size(), 2);
    }

    void staleRoundChangesNothing_data()
    {
        QTest::addColumn<QString>("supersededBy");
        QTest::newRow("stop and a new round") << "round";
        QTest::newRow("new conversation") << "new";
        QTest::newRow("end of session") << "ended";
    }

    void staleRoundChangesNothing()
    {
        QFETCH(QString, supersededBy);
        signIn();
        // The first request gets the old stream, the second the new one. The old one carries a
        // balance action and a proposed image, whose follow-ups would show as a GET of kMe and a
        // POST of kGenerate; neither may happen once the round is superseded.
        service.routeSequence("POST", kChat,
            { heldStream({ delta("旧"), actions({ balanceAction(), imageAction("猫") }) }, { done("旧的结尾") }),
                heldStream({ delta("新") }, { done("新的结尾") }) });
        send("第一轮");
        QTRY_COMPARE(last().actions.size(), 2);
        const int meCalls = service.count("GET", kMe);

        // Stays empty for a new conversation and for the end of the session, since both clear the
        // messages. Only a second round leaves the old text in place.
        QStringList expected;
        if (supersededBy == "round") {
            store->stopStreaming();
            send("第二轮");
            QTRY_COMPARE(last().content, QStringLiteral("新"));
            expected = QStringList { "user:第一轮", "assistant:旧", "user:第二轮", "assistant:新" };
        } else if (supersededBy == "new") {
            store->newConversation();
        } else {
            NotificationCenter::shared().post(NRNotification::sessionTerminated);
        }
        // True when a second round has taken over, as its stream is still held. The end of the old
        // stream must not switch that state off, nor finish the new reply.
        const bool sending = store->sending();
        // The old stream, cut off, ends meanwhile.
        QVERIFY(fixture.sync());
        QVERIFY(fixture.sync());

        QCOMPARE(contents(), expected);
        QCOMPARE(store->sending(), sending);
        QCOMPARE(store->streaming(), sending);
        if (sending)
            QVERIFY(last().streaming);
        QCOMPARE(service.count("GET", kMe), meCalls);
        QCOMPARE(service.count("POST", kGenerate), 0);
    }

    void stopWhileCreatingEndsTheRound()
    {
        serverMode();
        service.route("POST", kSessions, created("late").heldBack());
        service.route("POST", kChat, FakeReply::stream({ done("不该出现") }, 0));
        // Not awaited, because the creation it waits for is held back. The round already counts as
        // streaming while the conversation is being made.
        store->send("你好", appState.get(), genStore.get());
        QVERIFY(service.waitForHeld("POST", kSessions));
        QVERIFY(store->streaming());

        store->stopStreaming();
        QVERIFY(!store->sending());
        QVERIFY(!store->streaming());
        // The creation succeeds after the stop. Its id must not be adopted and the message must
        // not follow it: no chat request goes out and the current id stays empty.
        service.release("POST", kSessions);
        QVERIFY(fixture.sync());
        QVERIFY(fixture.sync());

        QCOMPARE(service.count("POST", kChat), 0);
        QCOMPARE(contents(), QStringList { "user:你好" });
        QVERIFY(store->currentSessionIdText().isEmpty());
        QVERIFY(!store->sending());
    }

    // Retry --------------------------------------------------------------------------------

    void retryRepeatsTheLatestUserText()
    {
        serverMode();
        // The first creation fails and the second succeeds. As the failed one left no
        // conversation, the retry has to create one again before sending, and the request then
        // carries "s9".
        service.routeSequence("POST", kSessions, { FakeReply::fail(503, "忙"), created("s9") });
        service.route("POST", kChat, FakeReply::stream({ done("第二次好了") }, 0));
        send("画个猫");
        waitIdle();
        QCOMPARE(contents(), QStringList({ "user:画个猫", "assistant:忙" }));

        awaitTask(store->retryLast(appState.get(), genStore.get()));
        waitIdle();

        QCOMPARE(contents(), QStringList({ "user:画个猫", "assistant:第二次好了" }));
        QCOMPARE(chatBody().value("messages").toArray().first()["content"].toString(), QStringLiteral("画个猫"));
        QCOMPARE(chatBody().value("sessionId").toString(), QStringLiteral("s9"));
    }

    // The service takes a round and closes the kept-alive connection without
    // a word, once or every time. Each send and each retry reaches it once;
    // the chat says the outcome is unknown and, where the service kept the
    // round, shows its stored reply instead.
    void lostRoundIsSentOnce_data()
    {
        QTest::addColumn<bool>("always");
        QTest::addColumn<bool>("stored");
        QTest::newRow("dropped once, the round stored") << false << true;
        QTest::newRow("dropped once, nothing stored") << false << false;
        QTest::newRow("dropped always, the round stored") << true << true;
    }
    void lostRoundIsSentOnce()
    {
        QFETCH(bool, always);
        QFETCH(bool, stored);
        serverMode();
        service.route("POST", kSessions, created("s1"));
        // What the service keeps of the conversation: every round it took.
        QJsonArray kept;
        // Numbers the chat requests from 1. The first is the opening message, the second the one
        // that gets lost, the third its retry.
        int sends = 0;
        service.routeHandler("POST", kChat, [&](const RecordedRequest& request) {
            ++sends;
            const QString text = request.jsonBody().value("messages").toArray().last()["content"].toString();
            const QString answer = QStringLiteral("答复") + QString::number(sends);
            // The first round is kept in every row so that the conversation has a beginning. Later
            // ones are kept only where the row says the service stored them, whether or not it
            // answers.
            if (sends == 1 || stored) {
                kept.append(
                    QJsonObject { { "id", "u" + QString::number(sends) }, { "role", "user" }, { "content", text } });
                kept.append(QJsonObject {
                    { "id", "a" + QString::number(sends) }, { "role", "assistant" }, { "content", answer } });
            }
            // Request 1 is answered and request 2 is not. Request 3 is answered when the loss
            // happens once, and lost as well when it happens every time.
            if (sends == 1 || (sends == 3 && !always))
                return FakeReply::stream({ done(answer) }, 0);
            return FakeReply::unanswered();
        });
        service.routeHandler("GET", kSessions + "/s1", [&](const RecordedRequest&) {
            return FakeReply::ok(
                QJsonObject { { "id", "s1" }, { "title", "对话" }, { "archived", false }, { "messages", kept } });
        });
        const QString lost = QStringLiteral("网络中断，消息已发出但未收到回复，可能已送达，请确认后再重试");

        send("第一句");
        waitIdle();
        send("第二句");
        waitIdle();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), 2);
        // When the service stored the round, the store reads the conversation again and shows
        // "答复2" from there, without sending twice. That takes a further request, which is why the
        // comparison below is repeated until it holds.
        const QString second = stored ? QStringLiteral("assistant:答复2") : "assistant:" + lost;
        QTRY_COMPARE(contents(), QStringList({ "user:第一句", "assistant:答复1", "user:第二句", second }));
        QVERIFY(store->canRetryLast());

        awaitTask(store->retryLast(appState.get(), genStore.get()));
        waitIdle();
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), 3);
        // In the stored rows the service now holds "第二句" twice, once for each request, yet the
        // chat shows it once with the newer answer: a retry replaces the reply and does not repeat
        // the question.
        const QString third = always ? (stored ? QStringLiteral("assistant:答复3") : "assistant:" + lost)
                                     : QStringLiteral("assistant:答复3");
        QTRY_COMPARE(contents(), QStringList({ "user:第一句", "assistant:答复1", "user:第二句", third }));
    }

    void retryWithoutUserTextOnlyRemoves()
    {
        // Only the reply at the end is taken away: "二" goes and "一" stays. With no user message to
        // repeat, no round starts.
        store->setMessages({ message("assistant", "一"), message("assistant", "二") });
        awaitTask(store->retryLast(appState.get(), genStore.get()));
        QCOMPARE(contents(), QStringList { "assistant:一" });
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), 0);
        QVERIFY(!store->sending());
    }

    void canRetryLast_data()
    {
        QTest::addColumn<QString>("lastRole");
        QTest::addColumn<bool>("expected");
        QTest::newRow("assistant") << "assistant" << true;
        QTest::newRow("user") << "user" << false;
        QTest::newRow("attachment card") << "system" << false;
    }

    void canRetryLast()
    {
        QFETCH(QString, lastRole);
        QFETCH(bool, expected);
        QSignalSpy changed(store.get(), &CopilotStore::canRetryLastChanged);
        store->setMessages({ message("user", "u"), message(lastRole, "x") });
        QCOMPARE(store->canRetryLast(), expected);
        // The store starts without messages, where retry is not possible. The signal comes once
        // when that changes to true and not at all when the value stays false.
        QCOMPARE(changed.size(), expected ? 1 : 0);
    }

    // What follows a reply ---------------------------------------------------------------------

    void balanceRefresh_data()
    {
        QTest::addColumn<bool>("demo");
        QTest::addColumn<int>("refreshes");
        QTest::newRow("signed in") << false << 1;
        QTest::newRow("demo mode") << true << 0;
    }

    void balanceRefresh()
    {
        QFETCH(bool, demo);
        QFETCH(int, refreshes);
        if (demo)
            appState->enterDemoMode();
        else
            signIn();
        // Taken after signing in, which has already fetched the account once.
        const int before = service.count("GET", kMe);
        // Two balance actions in one reply must lead to a single refresh, not one for each.
        service.route(
            "POST", kChat, FakeReply::stream({ actions({ balanceAction(), balanceAction() }), done("余额如下") }, 0));

        send("我还有多少积分");
        waitIdle();
        QVERIFY(fixture.sync());
        QVERIFY(fixture.sync());

        QCOMPARE(service.count("GET", kMe), before + refreshes);
    }

    void listRefresh_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<bool>("memory");
        QTest::addColumn<int>("reloads");
        QTest::newRow("server, memory on") << true << true << 1;
        QTest::newRow("server, memory off") << true << false << 0;
        QTest::newRow("local, memory on") << false << true << 0;
    }

    void listRefresh()
    {
        QFETCH(bool, server);
        QFETCH(bool, memory);
        QFETCH(int, reloads);
        if (server)
            serverMode();
        appState->setCopilotMemory(memory);
        service.route("POST", kSessions, created("s1"));
        service.route("POST", kChat, FakeReply::stream({ done("好") }, 0));
        // The list load of serverMode() is already included. Creating the conversation is a POST
        // to the same path and is counted apart, so only reloads of the list make a difference.
        const int before = service.count("GET", kSessions);

        send("你好");
        waitIdle();
        QVERIFY(fixture.sync());
        QVERIFY(fixture.sync());

        QCOMPARE(service.count("GET", kSessions), before + reloads);
    }

    void proposedImageIsSubmittedOnce()
    {
        signIn();
        service.route("POST", kGenerate,
            FakeReply::ok(QJsonObject {
                { "generationId", "gen-7" }, { "status", "queued" }, { "creditsFrozen", 4 }, { "demo", false } }));
        // The service holds back its answer about the job, so no status from it can change the
        // generation while the checks run.
        service.route("GET", kGenerate + "/gen-7", FakeReply::ok(QJsonObject {}).heldBack());
        // Three images in one reply: two without a job and one that belongs to "gen-1". Only the
        // first prompt is submitted, trimmed from "  海边的猫 " to "海边的猫".
        service.route("POST", kChat,
            FakeReply::stream({ delta("这就画"),
                actions({ imageAction("  海边的猫 "), imageAction("第二张"), imageAction("已有", "gen-1") }) }));

        send("画一只猫");
        waitIdle();
        // The submission starts after the reply has ended, so the task id can appear later than
        // the idle state.
        QTRY_VERIFY(last().actions.first().taskId.has_value());

        QCOMPARE(service.count("POST", kGenerate), 1);
        const QJsonObject body = service.requestsTo("POST", kGenerate).first().jsonBody();
        QCOMPARE(body.value("prompt").toString(), QStringLiteral("海边的猫"));
        QCOMPARE(body.value("model").toString(), QStringLiteral("seedream-pro"));
        QCOMPARE(contents(), QStringList({ "user:画一只猫", "assistant:这就画" }));
        const QList<CopilotAction>& acts = last().actions;
        QCOMPARE(acts.size(), 3);
        // Every proposed image of the reply follows the one job; one with its own job keeps it.
        QCOMPARE(acts.at(0).taskId, std::optional<QString>("gen-7"));
        QCOMPARE(acts.at(1).taskId, std::optional<QString>("gen-7"));
        QCOMPARE(acts.at(2).taskId, std::optional<QString>("gen-1"));
        QCOMPARE(genStore->generations().first().id, QStringLiteral("gen-7"));
    }

    void refusedImageSubmission_data()
    {
        QTest::addColumn<QString>("replyText");
        QTest::addColumn<FakeReply>("refusal");
        QTest::addColumn<QString>("note");
        QTest::newRow("refused, reply with text")
            << "这就画" << FakeReply::fail(402, "积分不足") << "提交失败：积分不足";
        QTest::newRow("refused, reply without text") << "" << FakeReply::fail(500, "引擎忙") << "提交失败：引擎忙";
    }

    void refusedImageSubmission()
    {
        QFETCH(QString, replyText);
        QFETCH(FakeReply, refusal);
        QFETCH(QString, note);
        signIn();
        service.route("POST", kGenerate, refusal);
        // The balance action is there to show that a refusal removes only the proposed image. The
        // note goes under the reply's text after a blank line, or becomes the whole text when
        // there was none.
        QList<QByteArray> pieces { actions({ balanceAction(), imageAction("猫") }) };
        if (!replyText.isEmpty())
            pieces.prepend(delta(replyText));
        service.route("POST", kChat, FakeReply::stream(pieces, 0));

        send("画猫");
        waitIdle();
        QTRY_COMPARE(toast(), note);

        QCOMPARE(last().content, replyText.isEmpty() ? note : replyText + "\n\n" + note);
        QCOMPARE(last().actions.size(), 1);
        QCOMPARE(last().actions.first().kind, CopilotAction::Kind::QueryBalance);
    }

    void imageGenerationFromACard_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("prompt");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<int>("submits");
        QTest::addColumn<QString>("toastText");
        // The first column picks the setup. "guest" neither signs in nor enters demo mode;
        // "nostore" signs in but passes no generation store, so the submission fails before any
        // request and the failure note is put under the opening words.
        QTest::newRow("guest") << "guest"
                               << "猫"
                               << QStringList { "assistant:生成图片需要先登录哦～登录后跟我说一声，我直接帮你出图 "
                                                "🦉" }
                               << 0 << "登录后就能直接生成";
        QTest::newRow("blank prompt") << "user"
                                      << " \n"
                                      << QStringList {} << 0 << "";
        QTest::newRow("demo mode") << "demo"
                                   << "猫" << QStringList { "assistant:收到，这就开画 🎨" } << 0 << "";
        QTest::newRow("signed in") << "user"
                                   << "猫" << QStringList { "assistant:收到，这就开画 🎨" } << 1 << "";
        QTest::newRow("no job store")
            << "nostore"
            << "猫" << QStringList { "assistant:收到，这就开画 🎨\n\n提交失败：提交失败，请检查网络后重试" } << 0
            << "提交失败：提交失败，请检查网络后重试";
    }

    void imageGenerationFromACard()
    {
        QFETCH(QString, who);
        QFETCH(QString, prompt);
        QFETCH(QStringList, added);
        QFETCH(int, submits);
        QFETCH(QString, toastText);
        if (who == "user" || who == "nostore")
            signIn();
        if (who == "demo")
            appState->enterDemoMode();
        service.route("POST", kGenerate,
            FakeReply::ok(QJsonObject {
                { "generationId", "gen-3" }, { "status", "queued" }, { "creditsFrozen", 4 }, { "demo", false } }));
        service.route("GET", kGenerate + "/gen-3", FakeReply::ok(QJsonObject {}).heldBack());
        awaitTask(store->runImageGeneration(prompt, "16:9", "gpt-image-2.5", std::nullopt, appState.get(),
            who == "nostore" ? nullptr : genStore.get()));

        QCOMPARE(contents(), added);
        QCOMPARE(toast(), toastText);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kGenerate), submits);
        if (who == "guest") {
            const CopilotAction& link = last().actions.first();
            QCOMPARE(link.kind, CopilotAction::Kind::Navigate);
            QCOMPARE(link.to, QStringLiteral("/login"));
            QCOMPARE(link.label, QStringLiteral("去登录 →"));
        }
        // Demo mode makes a generation in the store as well, with a task id that leads to it,
        // though it sends no request.
        if ((who == "demo" || who == "user") && !added.isEmpty()) {
            QVERIFY(last().actions.first().taskId.has_value());
            QCOMPARE(*last().actions.first().taskId, genStore->generations().first().id);
        }
        // The ratio "16:9" given with this model is sent as the size "1536x1024".
        if (submits == 1)
            QCOMPARE(service.requestsTo("POST", kGenerate).first().jsonBody().value("size").toString(),
                QStringLiteral("1536x1024"));
    }

    // Attachments ------------------------------------------------------------------------------

    void pictureLimit_data()
    {
        QTest::addColumn<int>("pendingPictures");
        QTest::addColumn<int>("pendingDocuments");
        QTest::addColumn<int>("added");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("toastText");
        // At most three pictures may wait. With 2 pending and 3 offered, 3 - 2 = 1 is taken, the
        // first one offered, which is a JPEG and becomes "图片 3.jpg". With none left to take, the
        // toast leaves out how many were taken.
        QTest::newRow("2 pending, 3 added") << 2 << 0 << 3 << QStringList { "图片 1.png", "图片 2.png", "图片 3.jpg" }
                                            << "图片附件最多 3 张，已取前 1 张";
        QTest::newRow("3 pending") << 3 << 0 << 1 << QStringList { "图片 1.png", "图片 2.png", "图片 3.png" }
                                   << "图片附件最多 3 张";
        QTest::newRow("documents do not count")
            << 0 << 2 << 3 << QStringList { "a.pdf", "b.pdf", "图片 1.jpg", "图片 2.png", "图片 3.jpg" } << "";
    }

    void pictureLimit()
    {
        QFETCH(int, pendingPictures);
        QFETCH(int, pendingDocuments);
        QFETCH(int, added);
        QFETCH(QStringList, names);
        QFETCH(QString, toastText);
        for (int i = 0; i < pendingDocuments; ++i)
            store->addDocumentAttachment(QString(QChar('a' + i)) + ".pdf", "%PDF", "application/pdf");
        for (int i = 0; i < pendingPictures; ++i)
            store->addImageAttachments({ pngBytes() });
        QList<QByteArray> pictures;
        // Starts with a JPEG and alternates, so the names show both the numbering and which of the
        // offered pictures were taken.
        for (int i = 0; i < added; ++i)
            pictures.append(i % 2 ? pngBytes() : jpegBytes());

        store->addImageAttachments(pictures);

        QStringList got;
        for (const PendingAttachment& a : store->pendingAttachments()) {
            got.append(a.fileName);
            QCOMPARE(a.mimeType,
                a.kind == PendingAttachment::Kind::Document ? QStringLiteral("application/pdf")
                    : a.fileName.endsWith(".png")           ? QStringLiteral("image/png")
                                                            : QStringLiteral("image/jpeg"));
        }
        QCOMPARE(got, names);
        QCOMPARE(toast(), toastText);
    }

    void pictureNumbersFollowThePendingCount()
    {
        store->addImageAttachments({ pngBytes(), pngBytes() });
        // Leaves one picture, "图片 2.png". The next number is the count of pending pictures plus
        // one, 1 + 1 = 2, and not the highest number so far, so two pictures bear the same name.
        store->removePendingAttachment(store->pendingAttachments().first().id.toString(QUuid::WithoutBraces));
        store->addImageAttachments({ pngBytes() });
        QStringList got;
        for (const PendingAttachment& a : store->pendingAttachments())
            got.append(a.fileName);
        QCOMPARE(got, QStringList({ "图片 2.png", "图片 2.png" }));
        QCOMPARE(store->pendingAttachmentsModel()->data(
                     store->pendingAttachmentsModel()->index(0), PendingAttachmentModel::SizeTextRole),
            QVariant("1KB"));
    }

    void documentLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("accepted");
        // The limit is 10 × 1024 × 1024 = 10485760 bytes and is itself still accepted.
        QTest::newRow("exactly 10 MiB") << qint64(10485760) << true;
        QTest::newRow("one byte more") << qint64(10485761) << false;
    }

    void documentLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, accepted);
        store->addDocumentAttachment("big.pdf", QByteArray(size, 'd'), "application/pdf");
        QCOMPARE(store->pendingAttachments().size(), accepted ? 1 : 0);
        QCOMPARE(toast(), accepted ? QString() : QStringLiteral("文档超过 10MB 上限，请先压缩"));
    }

    void sizeText_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Below 1048576 bytes the size is given in whole KB: 1 byte shows as 1KB rather than 0KB,
        // 1536 / 1024 = 1.5 becomes 2KB, and one byte short of a MiB becomes 1024KB. From there on
        // it is MB with one decimal.
        QTest::newRow("1 B") << qint64(1) << "1KB";
        QTest::newRow("1536 B") << qint64(1536) << "2KB";
        QTest::newRow("1048575 B") << qint64(1048575) << "1024KB";
        QTest::newRow("1048576 B") << qint64(1048576) << "1.0MB";
        QTest::newRow("10485760 B") << qint64(10485760) << "10.0MB";
    }

    void sizeText()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(PendingAttachment::sizeText(bytes), text);
    }

    void uploadsGoOneByOneBeforeTheRound_data()
    {
        QTest::addColumn<FakeReply>("second");
        QTest::addColumn<QString>("toastText");
        // An ordinary refusal names the file and gives the reason. A 404 means the service has no
        // such path yet, so the toast speaks of the feature and not of the file.
        QTest::newRow("refused") << FakeReply::fail(500, "太大了") << "附件《图片 2.jpg》上传失败：太大了";
        QTest::newRow("not offered yet") << FakeReply::fail(404, "not found") << "附件理解即将上线";
    }

    void uploadsGoOneByOneBeforeTheRound()
    {
        QFETCH(FakeReply, second);
        QFETCH(QString, toastText);
        // The replies are given in order, which ties the failure to the second picture. A failed
        // upload must stop neither the third one nor the round.
        service.routeSequence("POST", kAttachments,
            { FakeReply::ok(QJsonObject { { "attachmentId", "a1" }, { "summary", "一只猫" } }), second,
                FakeReply::ok(QJsonObject { { "attachmentId", "a3" } }) });
        service.route("POST", kChat, FakeReply::stream({ done("看到了") }, 0));
        store->addImageAttachments({ pngBytes(), jpegBytes() });
        store->addDocumentAttachment("说明.txt", "hello", "text/plain");
        QSignalSpy uploading(store.get(), &CopilotStore::uploadingAttachmentsChanged);

        send("看看这些");
        waitIdle();

        // One change when the first upload starts and one when the last ends. The state does not
        // flicker between files.
        QCOMPARE(uploading.size(), 2);
        QVERIFY(store->pendingAttachments().isEmpty());
        const QList<RecordedRequest> uploads = service.requestsTo("POST", kAttachments);
        QCOMPARE(uploads.size(), 3);
        QCOMPARE(uploads.at(0).jsonBody().value("fileName").toString(), QStringLiteral("图片 1.png"));
        QCOMPARE(uploads.at(0).jsonBody().value("dataBase64").toString(), QString::fromLatin1(pngBytes().toBase64()));
        QCOMPARE(uploads.at(2).jsonBody().value("mimeType").toString(), QStringLiteral("text/plain"));
        // The ids keep the order of the uploads and leave a gap where one failed. The same goes
        // for the system cards: "a1" has a summary, "a3" has none, and the refused picture gets no
        // card at all.
        QCOMPARE(chatBody().value("attachmentIds").toArray(), QJsonArray({ "a1", "a3" }));
        QCOMPARE(contents(),
            QStringList({ "user:看看这些", "system:已理解附件《图片 1.png》：一只猫", "system:已理解附件《说明.txt》",
                "assistant:看到了" }));
        QCOMPARE(toast(), toastText);
    }

    // Messages the service never took ------------------------------------------------------------

    /// Sets the scene of `where` and sends "你好" into it, which the service
    /// never takes; `id` becomes the conversation it went into.
    void sendUnsent(Where where, QString& id)
    {
        // The other conversation that comeBackTo() opens in between. It is routed for every scene,
        // even the one on this machine, which does not use it.
        service.route("GET", kSessions + "/s2", sessionDetail("s2", { "user:别处", "assistant:别处的回答" }));
        switch (where) {
        case Where::ServiceConversation:
            serverMode({ sessionRow("s1", 2), sessionRow("s2", 2) });
            service.route("GET", kSessions + "/s1", sessionDetail("s1", { "user:早", "assistant:早上好" }));
            awaitTask(store->openSession("s1"));
            break;
        case Where::NewNotMade:
            serverMode({ sessionRow("s2", 2) });
            store->newConversation();
            service.route("POST", kSessions, FakeReply::fail(503, "服务暂时不可用"));
            break;
        case Where::NewMadeThenSilent:
            serverMode({ sessionRow("s2", 2) });
            store->newConversation();
            service.route("POST", kSessions, created("new-1"));
            // The service's own copy is empty, so the message can reappear later only from what
            // was kept on this machine.
            service.route("GET", kSessions + "/new-1", sessionDetail("new-1", {}));
            break;
        case Where::OnThisMachine:
            break;
        }
        service.route("POST", kChat, unanswered());
        const int posts = service.count("POST", kChat);
        send("你好");
        // Where the conversation could not be made, the round fails before any chat request. In
        // the other scenes the request must have arrived before the clock moves, or the timeout
        // would not be running yet; advancing the fixture's clock spares the real wait.
        if (where != Where::NewNotMade) {
            QTRY_COMPARE(service.count("POST", kChat), posts + 1);
            fixture.clock().advance(CopilotChatStream::idleTimeoutMs);
        }
        waitIdle();
        // Read only once the round has ended, because a new conversation gets its id on the way.
        id = store->currentSessionIdText();
    }

    /// The conversation `id` as the user finds it again: opened anew after
    /// another one (`restart`: after the program was quit and started).
    void comeBackTo(Where where, const QString& id, bool restart)
    {
        if (restart) {
            // The old store's records must be on disk before a new store reads them in
            // bootstrap().
            CopilotLocalWriter::waitForDone();
            makeStore();
            awaitTask(store->bootstrap());
        } else if (where == Where::OnThisMachine) {
            store->newConversation();
        } else {
            awaitTask(store->openSession("s2"));
            // Makes sure the view really left the conversation, so that opening it again cannot
            // pass on messages still in memory.
            QCOMPARE(store->messages().constFirst().content, QStringLiteral("别处"));
        }
        awaitTask(store->openSession(id));
        QCOMPARE(store->currentSessionIdText(), id);
    }

    // Runs parallel to contents(): one flag for each message, in the same order.
    QList<bool> unsentFlags() const
    {
        QList<bool> out;
        for (const CopilotMessage& m : store->messages())
            out.append(m.unsent);
        return out;
    }

    void unsentMessageStaysWithItsConversation_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QString>("failure");
        QTest::newRow("service conversation")
            << Where::ServiceConversation << QStringList { "user:早", "assistant:早上好" } << kLost;
        QTest::newRow("new conversation the service could not make")
            << Where::NewNotMade << QStringList() << QStringLiteral("服务暂时不可用");
        QTest::newRow("new conversation made, message unanswered")
            << Where::NewMadeThenSilent << QStringList() << kLost;
        QTest::newRow("on this machine") << Where::OnThisMachine << QStringList() << kLost;
    }

    void unsentMessageStaysWithItsConversation()
    {
        QFETCH(Where, where);
        QFETCH(QStringList, before);
        QFETCH(QString, failure);
        QString id;
        sendUnsent(where, id);
        QVERIFY(!id.isEmpty());
        const QStringList expected = before + QStringList { "user:你好", "assistant:" + failure };
        QCOMPARE(contents(), expected);
        QList<bool> flags(before.size(), false);
        // Both the message and the failure under it are marked. In the service conversation the
        // flags are thus false, false, true, true, for the two messages the service knows and the
        // two it does not.
        flags << true << true;
        QCOMPARE(unsentFlags(), flags);
        if (where == Where::NewNotMade) {
            // Kept only here for now: its row leads the list, with the words that wait.
            QVERIFY(CopilotUnsentRecords::isLocalOnly(id));
            QCOMPARE(store->sessions().constFirst().id, id);
            QCOMPARE(store->sessions().constFirst().title, QStringLiteral("你好"));
            QCOMPARE(store->sessions().constFirst().lastMessage, QStringLiteral("你好"));
        }

        // First leaves and reopens the conversation in the same store, then repeats it with a new
        // one. The routed service copies lack the message, so it has to be joined to them from the
        // local record each time.
        for (const bool restart : { false, true }) {
            comeBackTo(where, id, restart);
            QCOMPARE(contents(), expected);
            QCOMPARE(unsentFlags(), flags);
        }
        QVERIFY(store->canRetryLast());
    }

    void resendGoesOnceAndIsThenAnOrdinaryMessage_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<bool>("laterMessage");
        QTest::newRow("service conversation") << Where::ServiceConversation << false;
        QTest::newRow("service conversation, a message sent after it") << Where::ServiceConversation << true;
        QTest::newRow("new conversation the service could not make") << Where::NewNotMade << false;
        QTest::newRow("on this machine, a message sent after it") << Where::OnThisMachine << true;
    }

    void resendGoesOnceAndIsThenAnOrdinaryMessage()
    {
        QFETCH(Where, where);
        QFETCH(bool, laterMessage);
        QString ignored;
        sendUnsent(where, ignored);
        // sendUnsent() leaves the message and its failure at the end, so the user's message is the
        // last but one. The id is taken now because a later message may shift the positions.
        const QUuid unsentId = store->messages().at(store->messages().size() - 2).id;
        // From here on a creation succeeds, which the scene without a conversation needs:
        // resending makes the conversation first and then sends into it.
        service.route("POST", kSessions, created("made-later"));
        if (laterMessage) {
            service.route("POST", kChat, FakeReply::stream({ done("后来的回答") }, 0));
            send("后来");
            waitIdle();
            QCOMPARE(contents().mid(contents().size() - 4),
                QStringList({ "user:你好", "assistant:" + kLost, "user:后来", "assistant:后来的回答" }));
        }
        const int posts = service.count("POST", kChat);
        service.route("POST", kChat, FakeReply::stream({ done("收到") }, 0));

        awaitTask(store->resend(unsentId, appState.get(), genStore.get()));
        waitIdle();

        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", kChat), posts + 1);
        // Only the resent text goes out, even when another message was sent after it.
        QCOMPARE(chatBody().value("messages").toArray(),
            QJsonArray({ QJsonObject { { "role", "user" }, { "content", "你好" } } }));
        // Sent again, it is the newest message, answered, and nothing waits any more.
        QStringList tail { "user:你好", "assistant:收到" };
        // With a later message the order changes: the resent pair moves from before "后来" to the
        // end, and its failure text is gone.
        if (laterMessage)
            tail = QStringList { "user:后来", "assistant:后来的回答" } + tail;
        QCOMPARE(contents().mid(contents().size() - tail.size()), tail);
        QVERIFY(!unsentFlags().contains(true));
        if (where == Where::NewNotMade) {
            QCOMPARE(store->currentSessionIdText(), QStringLiteral("made-later"));
            QCOMPARE(chatBody().value("sessionId").toString(), QStringLiteral("made-later"));
        }
        if (where == Where::OnThisMachine)
            return;
        // Nothing of it is kept here any more: the service holds it.
        const QString id = store->currentSessionIdText();
        // The service's copy is set to exactly the resent message and its answer. Anything still
        // kept on this machine would show up as an extra message after the restart.
        service.route("GET", kSessions + "/" + id, sessionDetail(id, { "user:你好", "assistant:收到" }));
        comeBackTo(where, id, true);
        QCOMPARE(contents(), QStringList({ "user:你好", "assistant:收到" }));
        for (const CopilotSessionSummary& row : store->sessions())
            QVERIFY(!CopilotUnsentRecords::isLocalOnly(row.id));
    }

    void deleteRemovesAnUnsentMessage_data()
    {
        QTest::addColumn<Where>("where");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("service conversation")
            << Where::ServiceConversation << QStringList { "user:早", "assistant:早上好" };
        QTest::newRow("new conversation the service could not make") << Where::NewNotMade << QStringList();
        QTest::newRow("on this machine") << Where::OnThisMachine << QStringList();
    }

    void deleteRemovesAnUnsentMessage()
    {
        QFETCH(Where, where);
        QFETCH(QStringList, left);
        QString id;
        sendUnsent(where, id);
        // Only the id of the user's message is given, but the failure reply beneath it has to go
        // too, as the expected list holds neither.
        store->deleteUnsent(CopilotMessage::idText(store->messages().at(store->messages().size() - 2).id));
        QCOMPARE(contents(), left);
        if (where == Where::NewNotMade) {
            // Nothing waits in it any more: the conversation kept only here is gone.
            QVERIFY(store->currentSessionIdText().isEmpty());
            QCOMPARE(store->sessions().size(), 1);
            return;
        }
        // Comes back through a restart to show that the deletion reached the record on disk and
        // not just the view.
        comeBackTo(where, id, true);
        QCOMPARE(contents(), left);
    }

    void replyCutMidwayIsNoUnsentMessage()
    {
        // The service took this one: the reply began. It keeps what came, and
        // the service's own copy is what comes back later.
        serverMode({ sessionRow("s1", 2), sessionRow("s2", 2) });
        service.route("GET", kSessions + "/s1", sessionDetail("s1", { "user:早", "assistant:早上好" }));
        service.route("GET", kSessions + "/s2", sessionDetail("s2", { "user:别处", "assistant:别处的回答" }));
        awaitTask(store->openSession("s1"));
        FakeReply cut = FakeReply::stream({ delta("说到") }, 0);
        // The stream delivers its one delta and then breaks, in contrast to unanswered(), where
        // not a byte comes. That first piece decides that the message counts as taken.
        cut.dropMidReply = true;
        service.route("POST", kChat, cut);
        send("你好");
        waitIdle();
        QCOMPARE(contents().mid(2), QStringList({ "user:你好", "assistant:说到\n\n" + kNetwork }));
        QVERIFY(!unsentFlags().contains(true));

        // 重试 sends once and replaces the partial reply.
        service.route("POST", kChat, FakeReply::stream({ done("完整的回答") }, 0));
        awaitTask(store->retryLast(appState.get(), genStore.get()));
        waitIdle();
        QVERIFY(fixture.sync());
        // One request for the original message and one for the retry.
        QCOMPARE(service.count("POST", kChat), 2);
        QCOMPARE(contents().mid(2), QStringList({ "user:你好", "assistant:完整的回答" }));

        service.route("GET", kSessions + "/s1",
            sessionDetail("s1", { "user:早", "assistant:早上好", "user:你好", "assistant:完整的回答" }));
        comeBackTo(Where::ServiceConversation, "s1", false);
        QCOMPARE(contents(), QStringList({ "user:早", "assistant:早上好", "user:你好", "assistant:完整的回答" }));
    }

    void recordsKeepUnsentMessagesPastTheLastTwenty()
    {
        // On this machine a record keeps its last 20 messages, and every
        // older one that still waits to be sent.
        QList<CopilotMessage> all;
        // Numbered 0 to 24, with users on the even places. The last 20 are 5 to 24; 2 and 3 are
        // kept as well because they wait, which makes 22 in the old order, while 0, 1 and 4 drop
        // out.
        for (int i = 0; i < 25; ++i)
            all.append(message(i % 2 ? "assistant" : "user", QString::number(i)));
        all[2].unsent = true;
        all[3].unsent = true;
        store->startLocalRecord();
        store->setMessages(all);
        store->persistLocal();
        const QList<CopilotMessage> kept = store->localSessions().constFirst().messages;
        QCOMPARE(kept.size(), 22);
        QCOMPARE(kept.at(0).content, QStringLiteral("2"));
        QCOMPARE(kept.at(1).content, QStringLiteral("3"));
        QCOMPARE(kept.at(2).content, QStringLiteral("5"));
    }

    // Kept on the machine ----------------------------------------------------------------------

    void localConversationSurvivesARestart()
    {
        // The two rounds leave two kinds of ending to store: an error that replaced the partial
        // "半", and a reply stopped halfway whose text was kept.
        service.routeSequence("POST", kChat,
            { FakeReply::stream({ delta("半"), sse("error", { { "error", "服务出错" } }) }, 0),
                heldStream({ delta("说到一半") }) });
        send("第一句");
        waitIdle();
        awaitTask(store->sendVoice("", { "v1.m4a", 2.2 }, appState.get(), genStore.get()));
        QTRY_COMPARE(last().content, QStringLiteral("说到一半"));
        store->stopStreaming();
        // Index 2 is the voice message, after the first question and its reply. The transcript is
        // added once the round is over, so saving must also follow a change made outside a round.
        const QUuid voiceId = store->messages().at(2).id;
        transcriber->answer = QStringLiteral("听到的话");
        awaitTask(store->transcribeVoiceMessage(voiceId, "v1.m4a"));
        const QStringList expected = contents();
        QCOMPARE(expected,
            QStringList({ "user:第一句", "assistant:服务出错", "user:[语音消息 · 2″]", "assistant:说到一半" }));

        CopilotLocalWriter::waitForDone();
        makeStore();
        awaitTask(store->bootstrap());

        QCOMPARE(contents(), expected);
        QCOMPARE(store->messages().at(2).voiceTranscript, std::optional<QString>("听到的话"));
        // The exact 2.2 seconds are stored, although the label in the content shows them rounded
        // to 2.
        QCOMPARE(store->messages().at(2).voice, std::optional<NRVoiceAttachment>(NRVoiceAttachment { "v1.m4a", 2.2 }));
        service.release("POST", kChat);
    }
};

// The class is declared in this source file and uses Q_OBJECT, so its moc file has to be included
// here, below the class definition.
SORVEX_TEST_MAIN(CopilotRoundsTest)
#include "tst_copilotrounds.moc"

/*
 * Exercises the assistant's store in its two modes: local, with records in a file on the machine,
 * and server, with a fake service answering. A test arranges preferences, files, clock or routes,
 * then builds a store with makeStore or restart where earlier data matters, since a store reads
 * its local records while it is constructed. Operations return tasks that awaitTask runs to the
 * end, and replies held back let a test look at the state in between. Saves reach the disk apart
 * from the calls that cause them, so tests wait for the writer before reading the file.
 */
#include "Await.h"
#include "LateReplies.h"
#include "ServiceFixture.h"
#include "TestFiles.h"
#include "TestMain.h"

#include "Core/Assistant/CopilotService.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GuestSessionArchive.h"
#include "Core/State/LocalConversationFile.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotStore.h"
#include "Shared/NotificationCenter.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <algorithm>

namespace {

const QString kSessions = QStringLiteral("/api/copilot/sessions");

QJsonObject meData(const QString& id, bool demo = false)
{
    return QJsonObject { { "user", QJsonObject { { "id", id }, { "nickname", "N" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", demo } };
}

// The default count of 2 makes bootstrap fetch the conversation it opens. Tests that want it
// opened without a second request pass 0.
QJsonObject row(const QString& id, bool archived = false, qint64 count = 2, const QString& title = QStringLiteral("t"))
{
    return QJsonObject { { "id", id }, { "title", title }, { "archived", archived }, { "messageCount", count },
        { "lastMessage", "m" }, { "updatedAt", "2026-01-01T00:00:00Z" } };
}

// The id in the reply is "x" whatever was asked for. Tests that then find "s1" or "fast" as the
// open conversation show that the store goes by the id it requested.
QJsonObject sessionDetail(const QString& content)
{
    return QJsonObject { { "id", "x" }, { "title", "t" }, { "archived", false },
        { "messages", QJsonArray { QJsonObject { { "id", "m1" }, { "role", "user" }, { "content", content } } } } };
}

// A fresh random id per call keeps messages with the same role and text apart.
CopilotMessage msg(const QString& role, const QString& content)
{
    CopilotMessage m;
    m.id = QUuid::createUuid();
    m.role = role;
    m.content = content;
    return m;
}

// Message texts are "<id>-<index>": three messages of record c read c-0, c-1 and c-2. Tests look
// for these texts in the raw bytes to decide where to cut a file.
QJsonObject record(const QString& id, const QString& updatedAt, bool archived = false, int messages = 1)
{
    QJsonArray list;
    for (int i = 0; i < messages; ++i)
        list.append(msg(QStringLiteral("user"), QStringLiteral("%1-%2").arg(id).arg(i)).toJson());
    return QJsonObject { { "id", id }, { "title", "T" + id }, { "archived", archived }, { "updatedAt", updatedAt },
        { "messages", list } };
}

// Compact output has no spaces, and Qt writes object keys in alphabetical order: archived, id,
// messages, title, updatedAt. The tests that search for "id":"c" or chop bytes off the end depend
// on both.
QByteArray bytes(const QJsonArray& records)
{
    return QJsonDocument(records).toJson(QJsonDocument::Compact);
}

/// What a new start would read.
CopilotLocalSessions::ReadResult stored()
{
    // Goes to the disk at each call, so a caller that has just saved must first let the writer
    // finish.
    return CopilotLocalSessions::read(LocalConversationFile::load().bytes);
}

/// The copies of unreadable bytes beside the conversations file.
QStringList keptCopies()
{
    // The name pattern is built from the conversations file's own name without its last suffix, so
    // it follows if that name changes. The listing gives bare names; the loop makes them full
    // paths, as the toast texts and fileBytes need them.
    const QFileInfo file(LocalConversationFile::path());
    QStringList copies = QDir(file.absolutePath())
                             .entryList({ file.completeBaseName() + QStringLiteral("-unreadable-*") }, QDir::Files);
    for (QString& copy : copies)
        copy = file.absolutePath() + QLatin1Char('/') + copy;
    return copies;
}

QStringList ids(const QList<CopilotSessionSummary>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out.append(r.id);
    return out;
}

} // namespace

// The assistant store: modes, the conversation list and the records kept on the machine.
class CopilotStoreTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound while the object is constructed, so it has to stay declared after the fixture it
    // refers to.
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CopilotStore> store;
    // These watch the store's two models through a whole test and fail it when a change of rows is
    // signalled wrongly. They refer to models the store hands out and must go before it does.
    std::unique_ptr<QAbstractItemModelTester> messagesTester;
    std::unique_ptr<QAbstractItemModelTester> sessionsTester;

    // The old store is destroyed before the new one is constructed. Assigning the new one directly
    // would have both alive for a moment, with the new one reading records the old one might still
    // be saving.
    void makeStore()
    {
        sessionsTester.reset();
        messagesTester.reset();
        store.reset();
        store = std::make_unique<CopilotStore>(appState.get());
        messagesTester = std::make_unique<QAbstractItemModelTester>(
            store->messagesModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        sessionsTester = std::make_unique<QAbstractItemModelTester>(
            store->sessionsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }

    /// Writes pending saves and reads everything again, as a new start would.
    void restart()
    {
        // Without this wait the new store could read the file before the last save of the old one
        // is in it. The app state is kept, so a signed-in user stays signed in.
        CopilotLocalWriter::waitForDone();
        makeStore();
    }

    // The route stays in place after the call, so a later refresh would be answered with the same
    // user until another signIn replaces it.
    void signIn(const QString& id)
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(id)));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    void signOut()
    {
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        QVERIFY(!appState->signedIn());
    }

    QString toast() const { return ToastCenter::shared().text(); }

    /// Local mode with a conversation of `count` messages open and saved.
    QString openLocalConversation(int count)
    {
        // Roles alternate from the user on, and the text is the index: a count of 25 gives "0"
        // from the user, "1" from the assistant and so on up to "24". The messages are set
        // directly, so nothing is sent, and startLocalRecord makes them a saved record whose id is
        // returned.
        QList<CopilotMessage> messages;
        for (int i = 0; i < count; ++i)
            messages.append(msg(i % 2 ? QStringLiteral("assistant") : QStringLiteral("user"), QString::number(i)));
        store->setMessages(messages);
        store->startLocalRecord();
        return store->currentSessionIdText();
    }

private Q_SLOTS:
    // Files open to others under the usual mask, unless the program closes them.
    void initTestCase() { ::umask(022); }

    void init()
    {
        // The toast is cleared because it outlives a test: text left by the one before would upset
        // the checks for an empty toast. The store made here finds no records; tests that seed
        // some build another.
        fixture.begin();
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        makeStore();
    }

    void cleanup()
    {
        // Testers, store and app state go in the reverse order of their making. The writer is
        // waited for once no store can queue more, and before the fixture ends.
        sessionsTester.reset();
        messagesTester.reset();
        store.reset();
        appState.reset();
        CopilotLocalWriter::waitForDone();
        fixture.end();
    }

    // Modes --------------------------------------------------------------------

    void guestBootstrapIsLocalAndRestores()
    {
        // init has already built a store, so these records are seen just by the one made next.
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey,
            bytes({ record("old", "2026-01-01T00:00:00.000Z"), record("arch", "2026-03-01T00:00:00.000Z", true),
                record("new", "2026-02-01T00:00:00.000Z") }));
        makeStore();
        // Right after creation the list is already there, nothing is open.
        QCOMPARE(ids(store->sessions()), (QStringList { "new", "old", "arch" }));
        // Construction fills the list, and opening a conversation is left to bootstrap.
        QVERIFY(!store->currentSessionId());
        awaitTask(store->bootstrap());
        QVERIFY(!store->useServer());
        QVERIFY(store->sessionsLoaded());
        // "arch" has the latest stamp but is archived, so the choice falls on "new", the latest of
        // the others.
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("new"));
        QCOMPARE(store->messages().value(0).content, QStringLiteral("new-0"));
        QCOMPARE(service.requests().size(), 0);
        // In local mode the records are the list itself, so there is no separate guest history to
        // offer.
        QVERIFY(store->localArchives().isEmpty());
    }

    // A message kept on this machine, the user's too, is capped as the
    // service's history is, with the note that fits who wrote it; shorter
    // ones are as they were.
    void keptRepliesAreCapped()
    {
        const qsizetype cap = CopilotChatStream::maxReplyChars;
        QJsonObject long_ = record("long", "2026-02-01T00:00:00.000Z");
        QJsonArray messages = long_.value("messages").toArray();
        // Twice the cap, x in the first half and y in the second, so the result shows which end
        // was kept: the expected text has no y in it.
        messages.append(msg(QStringLiteral("assistant"), QString(cap, u'x') + QString(cap, u'y')).toJson());
        messages.append(msg(QStringLiteral("assistant"), QStringLiteral("short")).toJson());
        messages.append(msg(QStringLiteral("user"), QString(cap, u'x') + QString(cap, u'y')).toJson());
        long_.insert("messages", messages);
        putFile(LocalConversationFile::path(), bytes({ long_ }));
        restart();
        awaitTask(store->bootstrap());
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("long"));
        // One message from record() and the three appended, so the long reply is at 1, the short
        // one at 2 and the user's long one at 3.
        QCOMPARE(store->messages().size(), 4);
        const QString capped = QString(cap, u'x') + QStringLiteral("\n\n回复过长，仅载入了开头部分");
        // Sizes are compared first and the texts with QVERIFY, so a mismatch reports two numbers
        // rather than two very long strings. The note comes on top of the cap, which makes the
        // loaded text longer than maxReplyChars.
        QCOMPARE(store->messages().value(1).content.size(), capped.size());
        QVERIFY(store->messages().value(1).content == capped);
        QCOMPARE(store->messages().value(2).content, QStringLiteral("short"));
        const QString cappedUser = QString(cap, u'x') + QStringLiteral("\n\n消息过长，仅显示开头部分");
        QCOMPARE(store->messages().value(3).content.size(), cappedUser.size());
        QVERIFY(store->messages().value(3).content == cappedUser);
        QCOMPARE(toast(), QString());
    }

    void demoUserIsLocal()
    {
        appState->enterDemoMode();
        // A demo user is a user too, so the presence of one does not by itself put the store in
        // server mode.
        QVERIFY(appState->user());
        awaitTask(store->bootstrap());
        QVERIFY(!store->useServer());
        QCOMPARE(service.count("GET", kSessions), 0);
    }

    void signedInBootstrapLoadsTheServiceList()
    {
        fixture.prefs().setValue(
            CopilotLocalRecords::localSessionsKey, bytes({ record("guest", "2026-01-01T00:00:00.000Z") }));
        makeStore();
        signIn(QStringLiteral("u1"));
        // Held back so that the state between asking for the list and getting it can be looked at.
        service.route("GET", kSessions,
            FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("s0", true), row("s1", false, 0) } } })
                .heldBack());
        auto boot = store->bootstrap();
        QVERIFY(service.waitForHeld("GET", kSessions));
        // Until the list arrives the old rows stay; the guest records are read-only history.
        QVERIFY(store->useServer());
        QCOMPARE(ids(store->sessions()), QStringList { "guest" });
        QCOMPARE(ids(store->localArchives()), QStringList { "guest" });
        service.release("GET", kSessions);
        awaitTask(std::move(boot));
        QCOMPARE(ids(store->sessions()), (QStringList { "s0", "s1" }));
        // The first conversation not archived has no messages: opened without a fetch.
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("s1"));
        // The two are the user and the list. "s0" is passed over as archived, and opening "s1"
        // with its count of 0 added none.
        QCOMPARE(service.requests().size(), 2);

        // A second bootstrap in the same mode changes nothing.
        awaitTask(store->bootstrap());
        QCOMPARE(service.count("GET", kSessions), 1);

        // Guest history opens read-only.
        store->openLocalArchive(QStringLiteral("guest"));
        // A guest record is not one of the service's conversations, so viewing it leaves no
        // current id, though its messages are shown.
        QVERIFY(store->viewingLocalArchive());
        QVERIFY(!store->currentSessionId());
        QCOMPARE(store->messages().value(0).content, QStringLiteral("guest-0"));
    }

    void restoreFetchesTheLatestConversation()
    {
        signIn(QStringLiteral("u1"));
        // The row's count is 2, so this time bootstrap asks for the messages as well.
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("s1") } } }));
        service.route("GET", kSessions + "/s1", FakeReply::ok(sessionDetail(QStringLiteral("你好"))));
        awaitTask(store->bootstrap());
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("s1"));
        QCOMPARE(store->messages().value(0).content, QStringLiteral("你好"));
    }

    void failedFirstLoadRetriesAtNextBootstrap()
    {
        signIn(QStringLiteral("u1"));
        // The replies are given in turn: the first load fails, the second succeeds.
        service.routeSequence("GET", kSessions,
            { FakeReply::fail(500, QStringLiteral("忙")),
                FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("s1", true) } } }) });
        awaitTask(store->bootstrap());
        // The flag stays down after the failure and the next bootstrap loads again, where one
        // after a successful load sends nothing. The failure itself raises no toast.
        QVERIFY(!store->sessionsLoaded());
        QVERIFY(!ToastCenter::shared().active());
        awaitTask(store->bootstrap());
        QVERIFY(store->sessionsLoaded());
        QCOMPARE(ids(store->sessions()), QStringList { "s1" });
        // Everything archived: nothing opens.
        QVERIFY(!store->currentSessionId());
    }

    // Server operations -----------------------------------------------------------

    void failureToasts_data()
    {
        QTest::addColumn<QString>("op");
        // Archiving or deleting the open conversation leaves it even when the service refuses. The
        // other three operations keep it open.
        QTest::addColumn<bool>("leavesOpen"); // the open conversation is left for a new one
        QTest::newRow("open") << QStringLiteral("open") << false;
        QTest::newRow("archive the open one") << QStringLiteral("archive") << true;
        QTest::newRow("restore the open one") << QStringLiteral("restore") << false;
        QTest::newRow("rename") << QStringLiteral("rename") << false;
        QTest::newRow("delete the open one") << QStringLiteral("delete") << true;
    }

    void failureToasts()
    {
        QFETCH(QString, op);
        QFETCH(bool, leavesOpen);
        signIn(QStringLiteral("u1"));
        // A count of 0 lets bootstrap open s1 without asking for its messages, which have no route
        // yet.
        service.route(
            "GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("s1", false, 0) } } }));
        awaitTask(store->bootstrap());
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("s1"));
        const FakeReply refused = FakeReply::fail(503, QStringLiteral("服务维护中"));
        // The refusal is set for the three methods on this path, so whichever operation the row
        // names meets the same error.
        service.route("GET", kSessions + "/s1", refused);
        service.route("PATCH", kSessions + "/s1", refused);
        service.route("DELETE", kSessions + "/s1", refused);
        const int listLoads = service.count("GET", kSessions);
        const QString id = QStringLiteral("s1");
        if (op == QLatin1String("open"))
            awaitTask(store->openSession(id));
        else if (op == QLatin1String("archive") || op == QLatin1String("restore"))
            awaitTask(store->archiveSession(id, op == QLatin1String("archive")));
        else if (op == QLatin1String("rename"))
            awaitTask(store->renameSession(id, QStringLiteral("新名")));
        else
            awaitTask(store->deleteSession(id));
        QCOMPARE(toast(), QStringLiteral("服务维护中"));
        QVERIFY(ToastCenter::shared().isError());
        QCOMPARE(store->currentSessionIdText(), leavesOpen ? QString() : id);
        // A refused operation does not load the list again.
        QCOMPARE(service.count("GET", kSessions), listLoads);
    }

    void successfulOperationsReloadTheList_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("archive") << QStringLiteral("archive") << QByteArray("PATCH")
                                 << QByteArray(R"({"archived":true})");
        // The title is 59 letters and one emoji made of two code points. That is 60 characters to
        // a reader but 63 UTF-16 units, so a cut counted in units would split the emoji or drop
        // its skin tone.
        QTest::newRow("rename, trimmed and cut")
            << QStringLiteral("rename") << QByteArray("PATCH")
            << QByteArray("{\"title\":\"" + QByteArray(59, 'a') + "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\"}");
        QTest::newRow("delete") << QStringLiteral("delete") << QByteArray("DELETE") << QByteArray();
    }

    void successfulOperationsReloadTheList()
    {
        QFETCH(QString, op);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, body);
        signIn(QStringLiteral("u1"));
        // An id holding "/" travels as one segment.
        const QString id = QStringLiteral("a/b");
        // The first reply is for bootstrap, the second for the reload after the operation. The
        // second holds a different row, so finding "other" proves that the list was fetched again.
        service.routeSequence("GET", kSessions,
            { FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row(id, false, 0) } } }),
                FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("other") } } }) });
        awaitTask(store->bootstrap());
        service.route(method, kSessions + u'/' + id, FakeReply::okEmpty());
        if (op == QLatin1String("archive"))
            awaitTask(store->archiveSession(id, true));
        else if (op == QLatin1String("rename"))
            // 59 letters and a thumbs-up with its skin tone: 60 characters kept of 62.
            awaitTask(
                store->renameSession(id, QStringLiteral("  \n") + QString(59, u'a') + QStringLiteral("👍🏽xy \n")));
        else
            awaitTask(store->deleteSession(id));
        // value(0) gives an empty request when none was recorded, so a missing call fails the
        // comparison below instead of reading past the end.
        const RecordedRequest request = service.requestsTo(method, kSessions + u'/' + id).value(0);
        QCOMPARE(request.rawPath, QByteArray("/api/copilot/sessions/a%2Fb"));
        if (!body.isEmpty())
            QCOMPARE(request.jsonBody(), QJsonDocument::fromJson(body).object());
        QCOMPARE(ids(store->sessions()), QStringList { "other" });
        // Archiving and deleting leave the open conversation, renaming keeps it. It stays open
        // even though the reloaded list no longer has its row.
        QCOMPARE(store->currentSessionId().has_value(), op == QLatin1String("rename"));
    }

    void blankTitleDoesNothing()
    {
        signIn(QStringLiteral("u1"));
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray {} } }));
        awaitTask(store->bootstrap());
        // The title is trimmed first. Nothing remains of this one, and no request goes out.
        awaitTask(store->renameSession(QStringLiteral("s1"), QStringLiteral(" \n\t ")));
        QCOMPARE(service.count("PATCH", kSessions + "/s1"), 0);
    }

    void lastOpenAskedWins()
    {
        signIn(QStringLiteral("u1"));
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray {} } }));
        awaitTask(store->bootstrap());
        // The slow reply is held until the fast conversation is open, so it arrives last although
        // it was asked for first. If arrival decided, "slow" would be shown at the end.
        service.route("GET", kSessions + "/slow", FakeReply::ok(sessionDetail(QStringLiteral("slow"))).heldBack());
        service.route("GET", kSessions + "/fast", FakeReply::ok(sessionDetail(QStringLiteral("fast"))));
        auto slow = store->openSession(QStringLiteral("slow"));
        QVERIFY(service.waitForHeld("GET", kSessions + "/slow"));
        awaitTask(store->openSession(QStringLiteral("fast")));
        service.release("GET", kSessions + "/slow");
        awaitTask(std::move(slow));
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("fast"));
        QCOMPARE(store->messages().value(0).content, QStringLiteral("fast"));
    }

    void nothingOfOneAccountReachesTheNext()
    {
        signIn(QStringLiteral("A"));
        service.route(
            "GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("a1", false, 0) } } }));
        awaitTask(store->bootstrap());
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("a1"));
        // A's conversation is on its way when the session ends.
        service.route("GET", kSessions + "/a2", FakeReply::ok(sessionDetail(QStringLiteral("A的秘密"))).heldBack());
        auto late = store->openSession(QStringLiteral("a2"));
        QVERIFY(service.waitForHeld("GET", kSessions + "/a2"));
        signOut();
        // Signing out empties the list and closes the conversation at once, before A's late reply
        // has arrived.
        QVERIFY(store->sessions().isEmpty());
        QVERIFY(!store->currentSessionId());

        signIn(QStringLiteral("B"));
        // B's one conversation is archived, so bootstrap opens nothing and a message found at the
        // end could have come just from A.
        service.route(
            "GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("b1", true) } } }).heldBack());
        auto boot = store->bootstrap();
        QVERIFY(service.waitForHeld("GET", kSessions));
        QVERIFY(store->sessions().isEmpty()); // not A's rows while B's load
        // Released before B's list: A's reply comes in while B is signed in and B's own rows are
        // still missing.
        service.release("GET", kSessions + "/a2");
        awaitTask(std::move(late));
        service.release("GET", kSessions);
        awaitTask(std::move(boot));
        QCOMPARE(ids(store->sessions()), QStringList { "b1" });
        QVERIFY(store->messages().isEmpty());
        QVERIFY(!store->currentSessionId());
    }

    // Overlapping loads answer in any order: only the newest one shows, a
    // dropped one reports nothing, and no flag stays up.
    void lateReplies_data()
    {
        QTest::addColumn<QString>("loader");
        QTest::addColumn<FakeReply>("older"); // answers last
        QTest::addColumn<FakeReply>("newer");
        QTest::addColumn<bool>("overlapping"); // false: the older load is the only one
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("error");
        // Adds three rows for a loader. In the first the newer load fails and the older succeeds
        // after it; in the second it is the reverse; in the third a single load fails. The
        // expected outcome is in each case that of the newest load.
        const auto rows = [](const QString& loader, const FakeReply& oldReply, const FakeReply& newReply, int count) {
            const QByteArray name = loader.toUtf8();
            QTest::newRow(name + ": stale success")
                << loader << oldReply << FakeReply::fail(500, "新的失败") << true << 0 << "新的失败";
            QTest::newRow(name + ": stale failure")
                << loader << FakeReply::fail(500, "旧的失败") << newReply << true << count << QString();
            QTest::newRow(name + ": failure lowers every flag")
                << loader << FakeReply::fail(500, "新的失败") << FakeReply() << false << 0 << "新的失败";
        };
        // The old list has two rows and the new one has one, so the number shown tells which reply
        // was used.
        rows(QStringLiteral("list"),
            FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("old1"), row("old2") } } }),
            FakeReply::ok(QJsonObject { { "sessions", QJsonArray { row("new1") } } }), 1);
        rows(QStringLiteral("open"), FakeReply::ok(sessionDetail(QStringLiteral("旧"))),
            FakeReply::ok(sessionDetail(QStringLiteral("新"))), 1);
    }

    void lateReplies()
    {
        QFETCH(QString, loader);
        QFETCH(FakeReply, older);
        QFETCH(FakeReply, newer);
        QFETCH(bool, overlapping);
        QFETCH(int, shown);
        QFETCH(QString, error);
        signIn(QStringLiteral("u1"));
        // An empty list leaves nothing open after bootstrap, so rows and messages found later come
        // from the loads under test.
        service.route("GET", kSessions, FakeReply::ok(QJsonObject { { "sessions", QJsonArray {} } }));
        awaitTask(store->bootstrap());
        // Made after bootstrap, so that load's own report is not counted.
        QSignalSpy reports(store.get(), &CopilotStore::sessionsRefreshed);
        const bool list = loader == QLatin1String("list");
        const QString path = list ? kSessions : kSessions + QStringLiteral("/s1");
        // The callback starts one load at each call, on the path whose replies are being
        // reordered.
        loadOverlapping(service, "GET", path, older, newer, overlapping,
            [&] { return list ? store->refreshSessions() : store->openSession(QStringLiteral("s1")); });
        if (list) {
            QCOMPARE(store->sessions().size(), shown);
            // One report even when two loads ran: the dropped one is silent. Its arguments are
            // whether the load succeeded and the error text.
            QCOMPARE(reports.size(), 1);
            QCOMPARE(reports.first().at(0).toBool(), error.isEmpty());
            QCOMPARE(reports.first().at(1).toString(), error);
        } else {
            QCOMPARE(store->messages().size(), shown);
            // A failed open leaves no conversation current, rather than an id with no messages
            // behind it.
            QCOMPARE(store->currentSessionIdText(), shown ? QStringLiteral("s1") : QString());
            // The text counts just while the toast is active; otherwise it is taken as no error.
            QCOMPARE(ToastCenter::shared().active() ? toast() : QString(), error);
        }
        QVERIFY(!store->sending());
        QVERIFY(!store->streaming());
        // Bootstrap raised this flag, and a failed reload afterwards does not lower it.
        QVERIFY(store->sessionsLoaded());
    }

    // Local records ----------------------------------------------------------------

    void migration_data()
    {
        QTest::addColumn<QByteArray>("legacy");
        QTest::addColumn<QString>("title"); // empty: nothing migrated
        // 22 characters; the title expected below is the first 20 of them. The assistant's
        // greeting comes first in the list but is passed over, since the title is taken from the
        // user.
        const QString longText = QStringLiteral("一二三四五六七八九十一二三四五六七八九十多余");
        QTest::newRow("first user message")
            << bytes({ msg("assistant", "欢迎").toJson(), msg("user", longText).toJson(), msg("user", "b").toJson() })
            << QStringLiteral("一二三四五六七八九十一二三四五六七八九十");
        QTest::newRow("no user message") << bytes({ msg("assistant", "欢迎").toJson() }) << QStringLiteral("新对话");
        QTest::newRow("empty list") << QByteArray("[]") << QString();
        // A role that is a number is not a message. Nothing is migrated, and the old value stays
        // where it was.
        QTest::newRow("unreadable") << QByteArray("[{\"role\":1}]") << QString();
    }

    void migration()
    {
        QFETCH(QByteArray, legacy);
        QFETCH(QString, title);
        fixture.prefs().setValue(CopilotLocalRecords::legacyMessagesKey, legacy);
        // The clock is set before the store is made, because migration stamps the record during
        // construction. The stamp keeps the milliseconds and is in UTC: 06:07:08.123 becomes
        // "2025-03-05T06:07:08.123Z".
        fixture.clock().setNow(QDateTime(QDate(2025, 3, 5), QTime(6, 7, 8, 123), Qt::UTC));
        makeStore();
        CopilotLocalWriter::waitForDone();
        const QList<CopilotLocalSession> records = store->localSessions();
        if (title.isEmpty()) {
            QVERIFY(records.isEmpty());
            QVERIFY(fixture.prefs().contains(CopilotLocalRecords::legacyMessagesKey));
            return;
        }
        QCOMPARE(records.size(), 1);
        QCOMPARE(records[0].title, title);
        QCOMPARE(records[0].updatedAt, QStringLiteral("2025-03-05T06:07:08.123Z"));
        QVERIFY(!records[0].archived);
        // Messages are carried over whole, the assistant's among them; just the title depends on
        // the user's.
        QCOMPARE(records[0].messages.size(), QJsonDocument::fromJson(legacy).array().size());
        // Checked after the writer is done: the old key has gone and the file holds the same
        // record, so the messages are not lost between the two.
        QVERIFY(!fixture.prefs().contains(CopilotLocalRecords::legacyMessagesKey));
        QCOMPARE(stored().sessions, records);
    }

    void legacyIgnoredBesideReadableRecords()
    {
        // With a readable list present the older format is neither read nor removed, so it can add
        // no second conversation.
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey, bytes({ record("a", "1") }));
        fixture.prefs().setValue(CopilotLocalRecords::legacyMessagesKey, bytes({ msg("user", "old").toJson() }));
        makeStore();
        QCOMPARE(ids(store->sessions()), QStringList { "a" });
        QVERIFY(fixture.prefs().contains(CopilotLocalRecords::legacyMessagesKey));
    }

    void savesKeepTheLastTwentyAndTitle()
    {
        // 25 messages "0" to "24"; the last 20 are kept, so the first in the record is "5".
        const QString id = openLocalConversation(25);
        const CopilotLocalSession saved = store->localSessions().value(0);
        QCOMPARE(saved.messages.size(), 20);
        QCOMPARE(saved.messages.first().content, QStringLiteral("5"));
        // The title comes from the first user message, no longer among those kept.
        QCOMPARE(saved.title, QStringLiteral("0"));
        QCOMPARE(store->sessions().value(0).messageCount, 20);
        QCOMPARE(store->sessions().value(0).lastMessage, QStringLiteral("24"));

        // A record retitled to the default title gets the automatic one again
        // at its next save as the open conversation.
        store->newConversation();
        // Renamed while it is not open, so no save of the open conversation replaces the title
        // before the check.
        awaitTask(store->renameSession(id, QStringLiteral("新对话")));
        QCOMPARE(store->sessions().value(0).title, QStringLiteral("新对话"));
        awaitTask(store->openSession(id));
        store->persistLocal();
        // Reopened, the conversation holds the 20 kept messages: "6" is its first user message.
        QCOMPARE(store->sessions().value(0).title, QStringLiteral("6"));
        // A title of the user's own differs from the default one, so the next save leaves it
        // alone.
        awaitTask(store->renameSession(id, QStringLiteral("我的题目")));
        store->persistLocal();
        QCOMPARE(store->sessions().value(0).title, QStringLiteral("我的题目"));
    }

    void projectionOrder()
    {
        QList<CopilotLocalSession> records;
        // Builds a record with messages of 60 characters, longer than the 50 a preview shows. The
        // role is "system", which shows that a preview is not limited to the user's and the
        // assistant's messages.
        const auto add = [&records](const char* id, const char* stamp, bool archived, int messages) {
            CopilotLocalSession s { QString::fromLatin1(id), QStringLiteral("t"), archived,
                QString::fromLatin1(stamp) };
            for (int i = 0; i < messages; ++i)
                s.messages.append(msg(QStringLiteral("system"), QString(60, u'长')));
            records.append(s);
        };
        add("tieA", "2026-01-01", false, 0);
        add("newestArchived", "2027-01-01", true, 1);
        add("newer", "2026-06-01", false, 1);
        add("tieB", "2026-01-01", false, 0);
        const QList<CopilotSessionSummary> rows = CopilotLocalRecords::project(records);
        // Active rows come first, newest first, then the archived, although that one has the
        // latest stamp. tieA and tieB share a stamp and keep the order they were given in.
        QCOMPARE(ids(rows), (QStringList { "newer", "tieA", "tieB", "newestArchived" }));
        QCOMPARE(rows[0].lastMessage, QString(50, u'长'));
        QCOMPARE(rows[1].lastMessage, QString());
        QCOMPARE(rows[1].messageCount, 0);
    }

    // The conversation list previews the last message as one line of plain
    // text, the service's rows and this machine's alike; a local row takes
    // its 50 characters after the marks have gone.
    void previewsArePlainText()
    {
        CopilotLocalSession local { QStringLiteral("l"), QStringLiteral("t"), false, QStringLiteral("2026-01-01") };
        local.messages.append(msg(QStringLiteral("assistant"),
            QStringLiteral("## 方向\n给你起草了一句，**竖版**更适合[海报](https://e.example/p)：")
                + QString(60, u'长')));
        const QList<CopilotSessionSummary> rows = CopilotLocalRecords::project({ local });
        // The line break becomes a space, and the heading mark, the bold marks and the link's
        // address go. What is left of the first part is 19 characters, so 31 of the 60 follow: 19
        // + 31 = 50. Cutting before the marks were removed would leave fewer.
        QCOMPARE(
            rows.value(0).lastMessage, QStringLiteral("方向 给你起草了一句，竖版更适合海报：") + QString(31, u'长'));

        CopilotSessionModel model;
        CopilotSessionSummary fromService = rows.value(0);
        fromService.lastMessage = QStringLiteral("给你起草了一句，**竖版**更…");
        // One row as the service sends it, with its marks, and one already cleaned by the
        // projection. The model strips the first and leaves the second as it is.
        model.setList({ fromService, rows.value(0) });
        QCOMPARE(model.data(model.index(0), CopilotSessionModel::LastMessageRole).toString(),
            QStringLiteral("给你起草了一句，竖版更…"));
        QCOMPARE(
            model.data(model.index(1), CopilotSessionModel::LastMessageRole).toString(), rows.value(0).lastMessage);
    }

    void rowsFollowEverySave()
    {
        // Saves of the open record move its row incrementally; the rows must
        // always be the full projection.
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey,
            bytes({ record("a", "2026-01-03T00:00:00.000Z"), record("b", "2026-01-02T00:00:00.000Z"),
                record("c", "2026-01-01T00:00:00.000Z", true), record("d", "2026-01-01T00:00:00.000Z") }));
        makeStore();
        // Later than the seeded stamps, so a conversation that is saved moves to the top of its
        // group.
        fixture.clock().setNow(QDateTime(QDate(2026, 2, 1), QTime(0, 0), Qt::UTC));
        // The full projection is worked out afresh from the records, so a row the incremental
        // update left in the wrong place or with old contents shows up as a difference.
        const auto check
            = [this] { QCOMPARE(store->sessions(), CopilotLocalRecords::project(store->localSessions())); };
        // d rises from the bottom of the active group, b goes above it, c is saved within the
        // archived group, and d comes again to cover a row that has already moved.
        for (const char* id : { "d", "b", "c", "d" }) {
            awaitTask(store->openSession(QString::fromLatin1(id)));
            store->setMessages(store->messages() + QList<CopilotMessage> { msg("user", QString::fromLatin1(id)) });
            store->persistLocal();
            check();
            // Gives the next save a later stamp, so the order does not rest on ties.
            fixture.clock().advance(1000);
        }
        awaitTask(store->archiveSession(QStringLiteral("d"), true));
        check();
        QVERIFY(!store->currentSessionId()); // archiving the open one leaves it
        awaitTask(store->deleteSession(QStringLiteral("a")));
        check();
        // Of the active rows just b is left, as a is deleted and d archived. Among the archived, d
        // stands before c because it was saved later.
        QCOMPARE(ids(store->sessions()), (QStringList { "b", "d", "c" }));
    }

    void everythingFoundAfterARestart()
    {
        openLocalConversation(3);
        store->newConversation();
        openLocalConversation(2);
        // Archived but still a record on this machine: the restart must bring it back, and the
        // guest count below includes it.
        awaitTask(store->archiveSession(store->currentSessionIdText(), true));
        const QList<CopilotLocalSession> before = store->localSessions();
        QCOMPARE(before.size(), 2);
        restart();
        QCOMPARE(store->localSessions(), before);
        QCOMPARE(store->sessions(), CopilotLocalRecords::project(before));
        QCOMPARE(GuestSessionArchive::localSessionCount(), 2);
    }

    // What did not read is kept in a copy of its own; every record that is
    // whole still shows, the list is written again from them, and the user
    // learns where the original bytes are.
    void damagedStoreKeepsWhatReads_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        QTest::addColumn<bool>("inSettings"); // kept by an earlier version in the settings file
        QTest::addColumn<QStringList>("shown");
        // The record lacks one key and stands between two whole ones, so the reader must also go
        // on past the damage instead of stopping there.
        QJsonObject broken = record("bad", "2026-01-01T00:00:00.000Z");
        broken.remove("archived");
        // c comes last in the bytes and has three messages, so a cut inside it leaves a and b
        // whole. By date c would head the list; it is missing from the rows expected.
        const QByteArray three = bytes({ record("a", "2026-01-02T00:00:00.000Z"),
            record("b", "2026-01-01T00:00:00.000Z"), record("c", "2026-01-03T00:00:00.000Z", false, 3) });
        const QStringList ab { "a", "b" };
        QTest::newRow("a record lacking a key")
            << bytes({ record("a", "2026-01-02T00:00:00.000Z"), broken, record("b", "2026-01-01T00:00:00.000Z") })
            << false << ab;
        QTest::newRow("cut off inside a record")
            << three.left(three.indexOf("\"messages\"", three.indexOf("\"id\":\"c\""))) << false << ab;
        QTest::newRow("cut off inside a string") << three.left(three.indexOf("c-1")) << false << ab;
        // The bytes are whole here. The test cuts the settings file itself, since the value is cut
        // there in the form the settings store it.
        QTest::newRow("settings cut off inside the value") << three << true << ab;
        QTest::newRow("not JSON at all") << QByteArray("\x01garbage{") << false << QStringList();
    }
    void damagedStoreKeepsWhatReads()
    {
        QFETCH(QByteArray, damaged);
        QFETCH(bool, inSettings);
        QFETCH(QStringList, shown);
        fixture.clock().setNow(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime));
        if (inSettings) {
            // The settings file ends inside the value, as after a full disk.
            fixture.prefs().setValue(QStringLiteral("nr.appearance"), QStringLiteral("dark"));
            fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey, damaged);
            const QString settings = fixture.prefs().fileName();
            const QByteArray text = fileBytes(settings);
            // If the text were not in the file, indexOf would give -1 and the cut would not fall
            // inside the value.
            QVERIFY(text.contains("c-1"));
            putFile(settings, text.left(text.indexOf("c-1")));
            fixture.prefs().sync(); // reads the file as a new start would
        } else {
            putFile(LocalConversationFile::path(), damaged);
        }
        // The list is ready as soon as the store is made; the rewritten file is checked further
        // down, after the writer has finished.
        makeStore();
        QCOMPARE(ids(store->sessions()), shown);
        QCOMPARE(GuestSessionArchive::localSessionCount(), shown.size());
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::UnreadableConversations, copies[0]));
        // Compared just for the file. In the settings case the value was cut on disk, so the copy
        // cannot equal the whole list in "damaged".
        if (!inSettings)
            QCOMPARE(fileBytes(copies[0]), damaged);
        CopilotLocalWriter::waitForDone();
        // The file has been written again from the records that read, so the next start finds
        // nothing wrong with it.
        QVERIFY(stored().clean);
        QCOMPARE(stored().sessions, store->localSessions());
        if (inSettings) {
            QVERIFY(!fixture.prefs().contains(CopilotLocalRecords::localSessionsKey));
            // Another preference in the same file comes through the damage and the removal of the
            // conversations.
            QCOMPARE(fixture.prefs().stringValue(QStringLiteral("nr.appearance")), QStringLiteral("dark"));
        }

        // Read cleanly from then on: no second copy, nothing more to tell.
        ToastCenter::shared().dismiss();
        restart();
        QCOMPARE(ids(store->sessions()), shown);
        QCOMPARE(keptCopies(), copies);
        QCOMPARE(toast(), QString());
    }

    // Each damaged load keeps its bytes in its own copy, also twice in one second.
    void eachDamageKeptInItsOwnCopy()
    {
        // The clock stands still, so both damaged loads fall in the same second and time alone
        // cannot tell their copies apart.
        fixture.clock().setNow(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::LocalTime));
        // updatedAt is the last key, so chopping 3 bytes ends the text inside its value and
        // chopping 5 ends it before the value. Neither leaves a whole record.
        const QByteArray first = bytes({ record("a", "1") }).chopped(3);
        const QByteArray second = bytes({ record("b", "1") }).chopped(5);
        putFile(LocalConversationFile::path(), first);
        restart();
        // The first store writes its list again after the damage. That must be over before the
        // second damaged bytes are put in, or it could replace them.
        CopilotLocalWriter::waitForDone();
        putFile(LocalConversationFile::path(), second);
        restart();
        QList<QByteArray> kept;
        for (const QString& copy : keptCopies())
            kept.append(fileBytes(copy));
        // The order of the copies is not part of the check. Sorted, the bytes holding id "a" come
        // before those holding "b".
        std::sort(kept.begin(), kept.end());
        QCOMPARE(kept, (QList<QByteArray> { first, second }));
    }

    // The conversations move out of the settings file into a private file of
    // their own; the old value goes only once that file holds them.
    void conversationsMoveToAFileOfTheirOwn()
    {
        const QString path = LocalConversationFile::path();
        const QByteArray list
            = bytes({ record("a", "2026-01-02T00:00:00.000Z"), record("b", "2026-01-01T00:00:00.000Z") });
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey, list);
        // A folder in the file's place: the write fails, the old bytes stay
        // and the user is told where.
        QVERIFY(QDir().mkpath(path));
        restart();
        CopilotLocalWriter::waitForDone();
        QCOMPARE(ids(store->sessions()), (QStringList { "a", "b" }));
        // The failed write leaves the preference byte for byte as it was, so the next start can
        // try the move again.
        QCOMPARE(fixture.prefs().bytesValue(CopilotLocalRecords::localSessionsKey), list);
        QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::Unsaved, path));

        ToastCenter::shared().dismiss();
        // With the folder out of the way the second start finishes the move from the preference
        // that was kept.
        QVERIFY(QDir(path).removeRecursively());
        restart();
        CopilotLocalWriter::waitForDone();
        QVERIFY(!fixture.prefs().contains(CopilotLocalRecords::localSessionsKey));
        QCOMPARE(stored().sessions, store->localSessions());
        QCOMPARE(stored().sessions.size(), 2);
        // Looks in the file itself, since the key being gone from the preferences does not show
        // what is left on the disk.
        QVERIFY(!fileBytes(fixture.prefs().fileName()).contains("messages"));
        // Under the mask 022 set in initTestCase a new file would usually get 0644, so 0600 shows
        // that access was narrowed on purpose.
        QCOMPARE(fileMode(path), 0600);
        QCOMPARE(fileMode(fixture.prefs().fileName()), 0600);
        QCOMPARE(toast(), QString());
        // The preference is gone by now, so these rows can come from the file alone.
        restart();
        QCOMPARE(ids(store->sessions()), (QStringList { "a", "b" }));
    }

    // The move's removal of the old preference is a write no one asked for:
    // like any first write of a run, it keeps the settings as found first.
    void theMovesWriteKeepsTheSettingsAsFound()
    {
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey, bytes({ record("a", "1") }));
        const QByteArray found = fileBytes(fixture.prefs().fileName());
        // A new run over that file.
        Preferences run(fixture.prefs().fileName());
        // The store made by restart has to work with this object, whose first write is still to
        // come; the fixture's has already written.
        Preferences::setShared(&run);
        restart();
        CopilotLocalWriter::waitForDone();
        // Both results are taken before the fixture's preferences are put back, and the checks
        // come after. A failing check returns at once and would otherwise leave the shared pointer
        // on "run", which ends with this function.
        const bool moved = !run.contains(CopilotLocalRecords::localSessionsKey);
        const QByteArray previous = fileBytes(run.previousFileName());
        Preferences::setShared(&fixture.prefs());
        QVERIFY(moved);
        QCOMPARE(previous, found);
    }

    // What a start finds where the conversations are kept. A move to the file
    // cut short before the old preference went is finished: the file was
    // written from the preference and changed since, so it wins and the
    // preference goes (deleting the file later brings nothing back). An empty
    // file or preference holds nothing, and is neither damage nor kept.
    void whatAStartFinds_data()
    {
        // QByteArray() is null and stands for "not there"; QByteArray("") is empty but not null,
        // and is really written. The test tells them apart with isNull.
        QTest::addColumn<QByteArray>("file"); // null: no file
        QTest::addColumn<QByteArray>("preference"); // null: none
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("damaged");
        // In the file a has two messages and a later stamp, in the preference one message and an
        // earlier stamp. b is just in the file and c just in the preference, so the ids shown tell
        // which source was used.
        QJsonObject newer = record("a", "2026-01-03T00:00:00.000Z", false, 2);
        const QByteArray file = bytes({ newer, record("b", "2026-01-02T00:00:00.000Z") });
        const QByteArray older
            = bytes({ record("a", "2026-01-01T00:00:00.000Z"), record("c", "2026-01-01T00:00:00.000Z") });
        QTest::newRow("the file and the preference of a move cut short")
            << file << older << QStringList { "a", "b" } << false;
        // The cut falls inside b's record and a stays whole. Even a damaged file wins over the
        // preference: c does not appear.
        QTest::newRow("a damaged file and the preference")
            << file.left(file.indexOf("\"id\":\"b\"")) << older << QStringList { "a" } << true;
        QTest::newRow("an empty file") << QByteArray("") << QByteArray() << QStringList() << false;
        // An empty file counts as holding nothing, so here the preference is read.
        QTest::newRow("an empty file and the preference")
            << QByteArray("") << older << QStringList { "a", "c" } << false;
        QTest::newRow("an empty preference") << QByteArray() << QByteArray("") << QStringList() << false;
    }
    void whatAStartFinds()
    {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, preference);
        QFETCH(QStringList, shown);
        QFETCH(bool, damaged);
        const QString path = LocalConversationFile::path();
        if (!file.isNull())
            putFile(path, file);
        if (!preference.isNull())
            fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey, preference);
        restart();
        CopilotLocalWriter::waitForDone();
        QCOMPARE(ids(store->sessions()), shown);
        // In none of the cases does the old key stay: its value was moved, outdated by the file,
        // or empty.
        QVERIFY(!fixture.prefs().contains(CopilotLocalRecords::localSessionsKey));
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), damaged ? 1 : 0);
        if (damaged) {
            QCOMPARE(fileBytes(copies[0]), file);
            QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::UnreadableConversations, copies[0]));
        } else {
            QCOMPARE(toast(), QString());
        }
        if (!shown.isEmpty())
            QCOMPARE(stored().sessions, store->localSessions());
        // For a whole file the bytes must be unchanged, not just the records read from them.
        if (!file.isEmpty() && !damaged)
            QCOMPARE(fileBytes(path), file); // nothing to write: the file holds the list
        if (file == QByteArray("") && preference.isNull())
            QCOMPARE(fileBytes(path), QByteArray("")); // and nothing was made of it

        // Deletes the file, if there is one, and starts again: an old preference still in place
        // would bring its conversations back here.
        QVERIFY(!QFile::exists(path) || QFile::remove(path));
        restart();
        QVERIFY(store->sessions().isEmpty());
    }

    // Unreadable bytes an earlier version kept in the settings leave them for
    // a copy of their own.
    void oldUnreadableSlotMovesToACopy()
    {
        fixture.prefs().setValue(CopilotLocalRecords::oldUnreadableKey, QByteArray("[{\"id\":"));
        // No wait for the writer follows: the copy is there and the old key gone once the store
        // has been made.
        restart();
        QVERIFY(!fixture.prefs().contains(CopilotLocalRecords::oldUnreadableKey));
        const QStringList copies = keptCopies();
        QCOMPARE(copies.size(), 1);
        QCOMPARE(fileBytes(copies[0]), QByteArray("[{\"id\":"));
        QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::UnreadableConversations, copies[0]));
    }

    // A save that does not reach the disk is not shown as kept: the user is
    // told once, with the file's path.
    void failedSavesAreToldOnce()
    {
        const QString path = LocalConversationFile::path();
        // A folder where the file should be makes each save fail.
        QVERIFY(QDir().mkpath(path));
        openLocalConversation(2);
        CopilotLocalWriter::waitForDone();
        QCOMPARE(toast(), Preferences::problemText(Preferences::Problem::Unsaved, path));
        ToastCenter::shared().dismiss();
        // A further message gives the second save something new to write. It fails as the first
        // did, and the toast dismissed above must stay empty.
        store->setMessages(store->messages() + QList<CopilotMessage> { msg("user", "again") });
        store->persistLocal();
        CopilotLocalWriter::waitForDone();
        QCOMPARE(toast(), QString());
    }

    void latestSaveWins()
    {
        openLocalConversation(1);
        // Fifty saves queued without waiting. The conversation grows to 51 messages, of which a
        // record keeps the last 20, "30" to "49". An older save landing last would leave earlier
        // texts in the file.
        for (int i = 0; i < 50; ++i) {
            store->setMessages(store->messages() + QList<CopilotMessage> { msg("user", QString::number(i)) });
            store->persistLocal();
        }
        CopilotLocalWriter::waitForDone();
        QCOMPARE(stored().sessions, store->localSessions());
    }

    void localOperations()
    {
        const QString id = openLocalConversation(2);
        // Local archive view exists only in server mode.
        store->openLocalArchive(id);
        QVERIFY(!store->viewingLocalArchive());
        store->newConversation();
        // An unknown id opens nothing and makes no empty conversation current.
        awaitTask(store->openSession(QStringLiteral("missing")));
        QVERIFY(!store->currentSessionId());
        awaitTask(store->openSession(id));
        QCOMPARE(store->currentSessionIdText(), id);
        awaitTask(store->archiveSession(id, false)); // restoring keeps it open
        QCOMPARE(store->currentSessionIdText(), id);
        awaitTask(store->deleteSession(id));
        QVERIFY(!store->currentSessionId());
        QVERIFY(store->sessions().isEmpty());
        // Opening, restoring and deleting were done in local mode, so the service must have heard
        // nothing.
        QCOMPARE(service.requests().size(), 0);
    }
};

SORVEX_TEST_MAIN(CopilotStoreTest)
#include "tst_copilotstore.moc"

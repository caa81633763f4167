/*
 * Checks the conversation list's controller against a real store and app state, starting in local
 * mode with three records seeded in the preferences. Choices go in through the controller; the
 * results are read back from its two groups of rows, the store, the shared toast and the close
 * signal. The data-driven tests repeat the same choices embedded and as a sheet, because just the
 * sheet asks to be closed. Controller and store are handed plain pointers, so they are built from
 * the app state up and torn down the other way.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Copilot/CopilotLocalWriter.h"
#include "Features/Copilot/CopilotSessionsController.h"
#include "Features/Copilot/CopilotStore.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

namespace {
// A stored record with one user message whose text is the id. The stamp decides where the row
// stands in its group.
QJsonObject record(const QString& id, const QString& stamp, bool archived)
{
    QJsonObject m { { "role", "user" }, { "content", id } };
    return QJsonObject { { "id", id }, { "title", "T" + id }, { "archived", archived }, { "updatedAt", stamp },
        { "messages", QJsonArray { m } } };
}

// Reads the ids in row order, so one comparison covers both which rows a group holds and how they
// are sorted.
QStringList idsOf(QAbstractItemModel* model)
{
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out.append(model->index(r, 0).data(CopilotSessionModel::IdRole).toString());
    return out;
}
} // namespace

// What the conversation list does, embedded and as a sheet.
class CopilotSessionsViewTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CopilotStore> store;
    std::unique_ptr<CopilotSessionsController> controller;

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // Has to be set before the store is made, because a store reads its records while it is
        // constructed. The dates rise from a to c and b is archived, which gives two active rows
        // and one archived.
        fixture.prefs().setValue(CopilotLocalRecords::localSessionsKey,
            QJsonDocument(
                QJsonArray { record("a", "2026-01-01T00:00:00.000Z", false),
                    record("b", "2026-01-02T00:00:00.000Z", true), record("c", "2026-01-03T00:00:00.000Z", false) })
                .toJson(QJsonDocument::Compact));
        appState = std::make_unique<AppState>();
        store = std::make_unique<CopilotStore>(appState.get());
        controller = std::make_unique<CopilotSessionsController>();
        controller->setStore(store.get());
        controller->setAppState(appState.get());
    }

    void cleanup()
    {
        // The wait comes after the store is gone, so that the store can queue nothing more, and
        // before the fixture ends, so that pending writes finish within its lifetime.
        controller.reset();
        store.reset();
        appState.reset();
        CopilotLocalWriter::waitForDone();
        fixture.end();
    }

    void groups()
    {
        // The tester stays attached for the whole test, so the row that restoring b inserts is
        // also checked for correct model signals.
        QAbstractItemModelTester active(
            controller->activeSessions(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Newest first: c is of 3 January, a of 1 January.
        QCOMPARE(idsOf(controller->activeSessions()), (QStringList { "c", "a" }));
        QCOMPARE(idsOf(controller->archivedSessions()), QStringList { "b" });
        QVERIFY(controller->showsLocalHint());
        // Restoring moves the row to the active group at once in local mode.
        awaitTask(store->archiveSession(QStringLiteral("b"), false));
        QCOMPARE(controller->activeSessions()->count(), 3);
        QCOMPARE(controller->archivedSessions()->count(), 0);
    }

    void closingTheSheet_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("closes");
        // Ten rows: five actions in two placements. An id that does not exist still closes the
        // sheet, while archiving closes nothing in either placement.
        for (bool embedded : { false, true }) {
            const char* where = embedded ? "embedded" : "sheet";
            QTest::addRow("%s, new", where) << embedded << QStringLiteral("new") << !embedded;
            QTest::addRow("%s, open", where) << embedded << QStringLiteral("open") << !embedded;
            QTest::addRow("%s, open missing", where) << embedded << QStringLiteral("missing") << !embedded;
            QTest::addRow("%s, history", where) << embedded << QStringLiteral("history") << !embedded;
            QTest::addRow("%s, archive", where) << embedded << QStringLiteral("archive") << false;
        }
    }

    void closingTheSheet()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, action);
        controller->setEmbedded(embedded);
        // Made after setEmbedded, so it counts just what the action emits.
        QSignalSpy close(controller.get(), &CopilotSessionsController::closeRequested);
        if (action == QLatin1String("new"))
            controller->startNewConversation();
        else if (action == QLatin1String("open"))
            controller->openConversation(QStringLiteral("a"));
        else if (action == QLatin1String("missing"))
            controller->openConversation(QStringLiteral("zzz"));
        else if (action == QLatin1String("history"))
            controller->openHistory(QStringLiteral("a"));
        else
            controller->toggleArchived(QStringLiteral("a"), false);
        // Compares with the row's "closes" column. Where a close is expected it must come exactly
        // once: a second signal would make the left side false.
        QTEST(close.count() == 1, "closes");
        // Read without waiting: in local mode the conversation is open by the time the call
        // returns.
        if (action == QLatin1String("open"))
            QCOMPARE(store->currentSessionIdText(), QStringLiteral("a"));
        // The false passed above is the row's present state, so a joins b in the archive: 1 + 1 =
        // 2.
        if (action == QLatin1String("archive"))
            QCOMPARE(controller->archivedSessions()->count(), 2);
    }

    void aChoiceWhileAReplyComesInSaysWhy_data()
    {
        QTest::addColumn<bool>("embedded");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("told");
        for (bool embedded : { false, true }) {
            const char* where = embedded ? "embedded" : "sheet";
            QTest::addRow("%s, another conversation", where)
                << embedded << QStringLiteral("a") << CopilotSessionsController::busyText;
            QTest::addRow("%s, guest history", where)
                << embedded << QStringLiteral("history") << CopilotSessionsController::busyText;
            // Its own row has nothing to switch to: nothing to say.
            QTest::addRow("%s, the open conversation", where) << embedded << QStringLiteral("c") << QString();
        }
    }

    void aChoiceWhileAReplyComesInSaysWhy()
    {
        QFETCH(bool, embedded);
        QFETCH(QString, action);
        QFETCH(QString, told);
        controller->setEmbedded(embedded);
        // Opens c, the newest conversation not archived. It must still be the open one after the
        // refused choice.
        awaitTask(store->bootstrap());
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("c"));
        ToastCenter::shared().dismiss();
        // The flag alone stands for a reply coming in; no message is sent.
        store->setSending(true);
        QSignalSpy close(controller.get(), &CopilotSessionsController::closeRequested);

        if (action == QLatin1String("history"))
            controller->openHistory(QStringLiteral("a"));
        else
            controller->openConversation(action);

        QCOMPARE(ToastCenter::shared().text(), told);
        QCOMPARE(store->currentSessionIdText(), QStringLiteral("c"));
        // The sheet closes as after any choice: the chat shows why.
        QTRY_COMPARE(close.count(), embedded ? 0 : 1);
        // With the flag down the same kind of choice goes through, which shows that the flag was
        // what held it back.
        store->setSending(false);
        controller->openConversation(QStringLiteral("a"));
        QTRY_COMPARE(store->currentSessionIdText(), QStringLiteral("a"));
    }

    void deleteAsksFirst()
    {
        // The title carries markup to show that the question repeats it character for character.
        controller->askDelete(QStringLiteral("a"), QStringLiteral("<b>标题</b>"));
        QVERIFY(controller->confirmingDelete());
        QCOMPARE(controller->deleteQuestion(), QStringLiteral("删除会话「<b>标题</b>」？"));
        QCOMPARE(store->sessions().size(), 3);
        controller->cancelDelete();
        QVERIFY(!controller->confirmingDelete());
        controller->confirmDelete(); // nothing asked any more: nothing deleted
        QCOMPARE(store->sessions().size(), 3);
        controller->askDelete(QStringLiteral("a"), QStringLiteral("Ta"));
        controller->confirmDelete();
        QVERIFY(!controller->confirmingDelete());
        // The store's own model holds both groups, active rows before archived ones, so b follows
        // c.
        QCOMPARE(idsOf(store->sessionsModel()), (QStringList { "c", "b" }));
    }

    void hintFollowsTheSignedInUser()
    {
        QSignalSpy changed(controller.get(), &CopilotSessionsController::modeChanged);
        QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "N" } } },
            { "credits", QJsonObject { { "balance", 1 }, { "frozen", 0 } } }, { "demoMode", false } };
        fixture.service.route("GET", "/api/auth/me", FakeReply::ok(me));
        awaitTask(appState->refreshMe());
        QVERIFY(!controller->showsLocalHint());
        fixture.service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        QVERIFY(controller->showsLocalHint());
        appState->enterDemoMode();
        // The spy has run since before the sign-in, so this shows that the mode change was
        // announced at some point, not at which step.
        QVERIFY(changed.count() > 0);
        // A demo user works locally: the hint stays.
        QVERIFY(controller->showsLocalHint());
    }
};

SORVEX_TEST_MAIN(CopilotSessionsViewTest)
#include "tst_copilotsessionsview.moc"

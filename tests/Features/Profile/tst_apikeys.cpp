/*
 * Checks the API key page's controller: listing, creating, revealing, copying and revoking keys,
 * and what stays on the page when a request fails. Most tests script replies for /api/keys, wait
 * for runLoad(), runCreate() or runRevoke() to finish, then compare the controller with the
 * requests the service recorded. A create or revoke that succeeds is followed by a GET of the
 * list, so those tests need a GET route as well. Toasts go through one shared ToastCenter and
 * copies through the system clipboard, both of which outlive a single test.
 */
#include "TestMain.h"

#include "Await.h"
#include "ServiceFixture.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Profile/ApiKeysController.h"

#include <QClipboard>
#include <QDirIterator>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>

// Lets a FakeReply be stored in a QVariant, which test data columns and QFETCH rely on.
Q_DECLARE_METATYPE(FakeReply)

namespace {

// One key as the service lists it. The prefix is made from the id, so "k2" gives "nrk_k2";
// revokedKeyIsNotOffered() relies on this when it picks its secret.
QJsonObject keyJson(const QString& id, const QString& name, const QString& status)
{
    return QJsonObject { { "id", id }, { "name", name }, { "prefix", "nrk_" + id }, { "status", status },
        { "scopes", QJsonArray { "generate" } }, { "createdAt", "2026-01-05T06:30:00Z" } };
}

// Wraps keys in the list reply's shape. No keys gives an empty array under "keys", which the page
// must show as empty and not as an error.
QJsonObject listJson(const QList<QJsonObject>& keys)
{
    QJsonArray array;
    for (const QJsonObject& key : keys)
        array.append(key);
    return QJsonObject { { "keys", array } };
}

// Flattens a row into one string, so that a whole list can be compared at once. Key "a" named 生产
// gives "生产 nrk_a… · 使用中 [吊销]"; the bracketed part stands for the revoke button and appears only
// when the row is active.
QString rowText(const QVariantMap& row)
{
    return row.value("name").toString() + " " + row.value("prefixText").toString() + " · "
        + row.value("statusText").toString() + (row.value("active").toBool() ? " [吊销]" : "");
}

} // namespace

class ApiKeysTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    // Declared before keys because the controller is handed a plain pointer to this state: members
    // are destroyed in reverse order, so the controller goes first.
    std::unique_ptr<AppState> state;
    std::unique_ptr<ApiKeysController> keys;

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole program, so a toast from an earlier test would
        // otherwise still be there when this one looks.
        ToastCenter::shared().dismiss();
        state = std::make_unique<AppState>();
        keys = std::make_unique<ApiKeysController>();
        keys->setAppState(state.get());
    }
    void cleanup()
    {
        // The controller goes before the state it points to. In keyNeverReachesDisk() it is
        // already gone, and resetting an empty unique_ptr does nothing.
        keys.reset();
        state.reset();
        fixture.end();
    }

    // Demo mode: the two fixture keys, both buttons off, nothing sent, revoke included.
    void demoSendsNothing()
    {
        state->enterDemoMode();
        keys->load();
        QStringList texts;
        for (const QVariant& row : keys->rows())
            texts << rowText(row.toMap());
        QCOMPARE(texts, (QStringList { "默认密钥 nrk_demo… · 使用中 [吊销]", "CI 出图 nrk_ci88… · 已吊销" }));
        QVERIFY(!keys->canCreate());
        QVERIFY(!keys->canRevoke());
        // Asking for the dialog is refused while canCreate() is false, so the flag stays off.
        keys->setShowCreate(true);
        QVERIFY(!keys->showCreate());
        // Calls the actions directly, past the disabled buttons: the actions themselves must hold
        // back their requests in demo mode.
        awaitTask(keys->runRevoke("demo-k1"));
        awaitTask(keys->runCreate());
        QVERIFY(fixture.sync());
        QCOMPARE(service.requests().size(), 0);
    }

    void listStates_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<ApiKeysController::Content>("content");
        QTest::addColumn<QString>("detail");
        // The detail column joins the row texts with "|". "disabled" reads 已吊销 and has no revoke
        // button, just as "revoked" does in other tests.
        QTest::newRow("keys") << FakeReply::ok(
            listJson({ keyJson("a", "生产", "active"), keyJson("b", "旧", "disabled") }))
                              << ApiKeysController::Content::List << "生产 nrk_a… · 使用中 [吊销]|旧 nrk_b… · 已吊销";
        QTest::newRow("empty") << FakeReply::ok(listJson({})) << ApiKeysController::Content::Empty << "";
        QTest::newRow("service message") << FakeReply::fail(500, "服务繁忙") << ApiKeysController::Content::Error
                                         << "服务繁忙";
        // A successful reply whose "keys" is a number counts as an error, not as an empty list.
        // The blank detail means that some message is required but its wording is left open.
        QTest::newRow("not a key list") << FakeReply::ok(QJsonObject { { "keys", 3 } })
                                        << ApiKeysController::Content::Error << "";
    }
    void listStates()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, detail);
        service.route("GET", "/api/keys", reply);
        awaitTask(keys->runLoad());
        QTEST(keys->content(), "content");
        QVERIFY(!keys->isLoading());
        // What detail means depends on the content: row texts for a list, the message for an
        // error. An empty list has nothing more to compare.
        if (keys->content() == ApiKeysController::Content::List) {
            QStringList texts;
            for (const QVariant& row : keys->rows())
                texts << rowText(row.toMap());
            QCOMPARE(texts.join('|'), detail);
        } else if (keys->content() == ApiKeysController::Content::Error && !detail.isEmpty()) {
            QCOMPARE(keys->error(), detail);
        } else if (keys->content() == ApiKeysController::Content::Error) {
            QVERIFY(!keys->error().isEmpty());
        }
    }

    void createSendsTrimmedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::newRow("surrounded") << " \t CI 出图 \n"
                                    << "CI 出图";
        // A name of blanks alone is still sent, as an empty string; the request is not held back.
        QTest::newRow("blanks only") << "  \n "
                                     << "";
        QTest::newRow("plain") << "生产"
                               << "生产";
    }
    void createSendsTrimmedName()
    {
        QFETCH(QString, typed);
        // The create reply carries only the new key. The rows come from the GET that follows,
        // which is why the count of 1 and the List content are checked below.
        service.route("POST", "/api/keys", FakeReply::ok(QJsonObject { { "key", "nrk_secret_1" } }));
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("a", "x", "active") })));
        keys->setShowCreate(true);
        keys->setNewName(typed);
        awaitTask(keys->runCreate());
        QCOMPARE(service.requestsTo("POST", "/api/keys").size(), 1);
        QTEST(service.requestsTo("POST", "/api/keys").first().jsonBody().value("name").toString(), "sent");
        // The body must hold "name" and no other field.
        QCOMPARE(service.requestsTo("POST", "/api/keys").first().jsonBody().keys(), QStringList { "name" });
        QCOMPARE(keys->revealedKey(), QStringLiteral("nrk_secret_1"));
        QCOMPARE(service.count("GET", "/api/keys"), 1);
        QCOMPARE(keys->content(), ApiKeysController::Content::List);
        QCOMPARE(keys->newName(), QString());
        QVERIFY(!keys->showCreate());
    }

    // The card shows the newest key; copying puts it on the clipboard and
    // reads "已复制" for 1.5 s on the clock; "我已保存" forgets it.
    void revealCopyAndDismiss()
    {
        // Two replies in order, one for each create, so that the second key can be told from the
        // first. The dialog is never opened here: runCreate() works without it and with no name
        // set.
        service.routeSequence("POST", "/api/keys",
            { FakeReply::ok(QJsonObject { { "key", "nrk_first" } }),
                FakeReply::ok(QJsonObject { { "key", "nrk_second" } }) });
        service.route("GET", "/api/keys", FakeReply::ok(listJson({})));
        awaitTask(keys->runCreate());
        QCOMPARE(keys->revealedKey(), QStringLiteral("nrk_first"));
        awaitTask(keys->runCreate());
        QCOMPARE(keys->revealedKey(), QStringLiteral("nrk_second"));

        QCOMPARE(keys->copyLabel(), QStringLiteral("复制"));
        keys->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("nrk_second"));
        QCOMPARE(keys->copyLabel(), QStringLiteral("已复制"));
        // Copying at 0 ms and again at 1000 ms moves the end from 1500 to 2500 ms. At 1000 + 1499
        // = 2499 the label must still read 已复制, and one more millisecond ends it. If the first
        // copy's timer stayed in force, the label would already have changed at 1500.
        fixture.clock().advance(1000);
        keys->copy(); // a second copy starts the 1.5 s again
        fixture.clock().advance(1499);
        QVERIFY(keys->copied());
        fixture.clock().advance(1);
        QVERIFY(!keys->copied());
        QCOMPARE(keys->copyLabel(), QStringLiteral("复制"));

        keys->dismissRevealed();
        QCOMPARE(keys->revealedKey(), QString());
    }

    void failuresToast_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("create, service message") << "create" << FakeReply::fail(400, "名称过长") << "名称过长";
        // The request succeeds but brings no key, which must count as a failure. The empty toast
        // column asks only for some text.
        QTest::newRow("create, no key in reply") << "create" << FakeReply::ok(QJsonObject { { "id", "x" } }) << "";
        QTest::newRow("revoke, service message") << "revoke" << FakeReply::fail(404, "密钥不存在") << "密钥不存在";
    }
    void failuresToast()
    {
        QFETCH(QString, action);
        QFETCH(FakeReply, reply);
        QFETCH(QString, toast);
        // Create and revoke share a path and differ only in the method, so the action picks which
        // one fails.
        service.route(action == "create" ? "POST" : "DELETE", "/api/keys", reply);
        // Opened and named for the revoke row too, so the checks below also show that a failed
        // revoke leaves the create dialog alone.
        keys->setShowCreate(true);
        keys->setNewName("名字");
        if (action == "create")
            awaitTask(keys->runCreate());
        else
            awaitTask(keys->runRevoke("k1"));
        QVERIFY(ToastCenter::shared().isError());
        if (!toast.isEmpty())
            QCOMPARE(ToastCenter::shared().text(), toast);
        else
            QVERIFY(!ToastCenter::shared().text().isEmpty());
        QCOMPARE(keys->revealedKey(), QString());
        // A create that failed keeps its dialog and the name as typed, to send again.
        QVERIFY(keys->showCreate());
        QCOMPARE(keys->newName(), QStringLiteral("名字"));
        QVERIFY(!keys->creating());
        QCOMPARE(service.count("GET", "/api/keys"), 0); // nothing reloads after a failure
    }

    // While a create is on its way its button waits ("创建中…"): a second
    // tap makes no second key. The dialog closes once the key is made.
    void oneCreateAtATime()
    {
        // The reply is held until release(), which keeps the create in flight while the label, the
        // flag and the dialog are checked.
        service.route("POST", "/api/keys", FakeReply::ok(QJsonObject { { "key", "nrk_a_secret" } }).heldBack());
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("a", "x", "active") })));
        keys->setShowCreate(true);
        keys->setNewName("生产");
        // The task is kept without waiting for it, so the test can go on during the request. It is
        // moved into awaitTask() later because a QCoro task cannot be copied.
        QCoro::Task<> first = keys->runCreate();
        QVERIFY(service.waitForHeld("POST", "/api/keys"));
        QVERIFY(keys->creating());
        QCOMPARE(keys->createLabel(), QStringLiteral("创建中…"));
        QVERIFY(keys->showCreate());
        keys->create();
        // The second create() gives the test nothing to wait for, so sync() comes before the
        // count; a second POST sent late would otherwise be missed.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("POST", "/api/keys"), 1);
        QVERIFY(service.release("POST", "/api/keys"));
        awaitTask(std::move(first));
        QVERIFY(!keys->creating());
        QCOMPARE(keys->createLabel(), QStringLiteral("创建"));
        QVERIFY(!keys->showCreate());
        QCOMPARE(keys->newName(), QString());
        QCOMPARE(keys->revealedKey(), QStringLiteral("nrk_a_secret"));
    }

    // The one-time key stays on screen only while it works: revoked here or
    // elsewhere, it is taken off the page and can no longer be copied. Other
    // keys' revocations leave it.
    void revokedKeyIsNotOffered_data()
    {
        QTest::addColumn<QString>("revoke"); // empty: only a reload
        QTest::addColumn<FakeReply>("after"); // the list after it
        QTest::addColumn<bool>("stays");
        const QJsonObject k1 = keyJson("k1", "旧", "active");
        QTest::newRow("revoked here") << "k2" << FakeReply::ok(listJson({ k1, keyJson("k2", "新", "revoked") }))
                                      << false;
        // The revoke succeeds but the list after it does not arrive, so the key has to be dropped
        // because of the DELETE itself, without waiting for a fresh list.
        QTest::newRow("revoked here, reload fails") << "k2" << FakeReply::fail(500, "服务繁忙") << false;
        // Nothing is revoked from this page; the only sign is k2's status in the reloaded list.
        QTest::newRow("revoked elsewhere")
            << "" << FakeReply::ok(listJson({ k1, keyJson("k2", "新", "disabled") })) << false;
        QTest::newRow("another key revoked")
            << "k1" << FakeReply::ok(listJson({ keyJson("k1", "旧", "revoked"), keyJson("k2", "新", "active") }))
            << true;
        QTest::newRow("still active") << "" << FakeReply::ok(listJson({ k1, keyJson("k2", "新", "active") })) << true;
    }
    void revokedKeyIsNotOffered()
    {
        QFETCH(QString, revoke);
        QFETCH(FakeReply, after);
        QFETCH(bool, stays);
        // The create reply has no id. What ties this secret to k2 in the data is its beginning,
        // "nrk_k2", which equals that row's prefix, and that k2 is first listed after the create.
        const QString secret = QStringLiteral("nrk_k2_9f8e7d6c");
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("k1", "旧", "active") })));
        awaitTask(keys->runLoad());
        service.route("POST", "/api/keys", FakeReply::ok(QJsonObject { { "key", secret } }));
        service.route("GET", "/api/keys",
            FakeReply::ok(listJson({ keyJson("k1", "旧", "active"), keyJson("k2", "新", "active") })));
        awaitTask(keys->runCreate());
        QCOMPARE(keys->revealedKey(), secret);
        keys->copy();
        QVERIFY(keys->copied());
        // Overwrites the copied secret with a marker. After the last copy() the clipboard holds
        // the secret again only if copying was still allowed.
        QGuiApplication::clipboard()->setText(QStringLiteral("else"));

        service.route("DELETE", "/api/keys", FakeReply::okEmpty());
        service.route("GET", "/api/keys", after);
        if (revoke.isEmpty())
            awaitTask(keys->reloadSection());
        else
            awaitTask(keys->runRevoke(revoke));
        QCOMPARE(keys->revealedKey(), stays ? secret : QString());
        // This test never advances the clock, so the 1.5 s cannot run out; copied() turns false
        // only because the key was taken away.
        QCOMPARE(keys->copied(), stays);
        keys->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), stays ? secret : QStringLiteral("else"));
    }

    // The refresh command reloads the list; a failure is reported, a
    // recovery clears the page's error.
    void refreshReloadsTheList()
    {
        QVERIFY(qobject_cast<SectionReloader*>(keys.get()));
        // Starts from a failed load, so that the later recovery has an error to clear.
        service.route("GET", "/api/keys", FakeReply::fail(503, "服务维护中"));
        awaitTask(keys->runLoad());
        QCOMPARE(keys->content(), ApiKeysController::Content::Error);
        QCOMPARE(awaitTask(keys->reloadSection()), RefreshOutcome::failed(QStringLiteral("服务维护中")));
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("a", "x", "active") })));
        QCOMPARE(awaitTask(keys->reloadSection()), RefreshOutcome::done());
        QCOMPARE(keys->content(), ApiKeysController::Content::List);
        QCOMPARE(keys->error(), QString());
    }

    // Revoke: DELETE with the id as query item, "已吊销", then the list reloads.
    void revokeToastsAndReloads()
    {
        service.route("DELETE", "/api/keys", FakeReply::okEmpty());
        // The id holds a plus sign, which form-style decoding reads as a space. It must arrive as
        // "k+1", or the wrong key would be named.
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("k+1", "x", "revoked") })));
        awaitTask(keys->runRevoke("k+1"));
        const QList<RecordedRequest> deletes = service.requestsTo("DELETE", "/api/keys");
        QCOMPARE(deletes.size(), 1);
        QCOMPARE(deletes.first().query.queryItemValue("id", QUrl::FullyDecoded), QStringLiteral("k+1"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已吊销"));
        QVERIFY(!ToastCenter::shared().isError());
        QCOMPARE(service.count("GET", "/api/keys"), 1);
        // The row's text comes from the list reply, so it shows that the reload reached the rows.
        QCOMPARE(keys->rows().first().toMap().value("statusText").toString(), QStringLiteral("已吊销"));
    }

    // The key lives in memory only: once the page is gone no file of the
    // program's holds it.
    void keyNeverReachesDisk()
    {
        const QString secret = QStringLiteral("nrk_live_7f3c9a1e5b");
        service.route("POST", "/api/keys", FakeReply::ok(QJsonObject { { "key", secret } }));
        service.route("GET", "/api/keys", FakeReply::ok(listJson({ keyJson("a", "x", "active") })));
        awaitTask(keys->runCreate());
        QCOMPARE(keys->revealedKey(), secret);
        // The controller is destroyed before the search, so that anything written on the way out
        // would be found as well.
        keys.reset();
        const QList<QStandardPaths::StandardLocation> places { QStandardPaths::AppDataLocation,
            QStandardPaths::AppLocalDataLocation, QStandardPaths::AppConfigLocation, QStandardPaths::CacheLocation };
        int filesRead = 0;
        for (const QStandardPaths::StandardLocation place : places) {
            for (const QString& root : QStandardPaths::standardLocations(place)) {
                // Hidden files and subfolders are searched too. Locations may share a root, in
                // which case a file is simply read twice.
                QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    QFile file(it.next());
                    // Files above 8388608 bytes are passed over, as are those that cannot be
                    // opened; one of exactly that size is still read.
                    if (file.size() > 8 * 1024 * 1024 || !file.open(QIODevice::ReadOnly))
                        continue;
                    ++filesRead;
                    // Compares raw bytes, so the secret is found only where it stands as plain
                    // UTF-8 text.
                    QVERIFY2(!file.readAll().contains(secret.toUtf8()), qPrintable(file.fileName()));
                }
            }
        }
        Q_UNUSED(filesRead); // the locations may well be empty: nothing written is the point
    }
};

SORVEX_TEST_MAIN(ApiKeysTest)
#include "tst_apikeys.moc"

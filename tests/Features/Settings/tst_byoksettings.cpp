/*
 * Runs the settings card and its store through loading, testing, saving, switching off and
 * clearing a model configuration against a fake service. The store holds the form and talks to the
 * service; the card turns its state into texts and button states and passes user actions on. A
 * full save needs a filled form and a passed connection test, and edits made through the card undo
 * that pass. Replies can be held back, which lets tests act while a request is running. Outcomes
 * are read from the store, the card, the shared toast and the request bodies.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Settings/ByokSettingsCard.h"
#include "Features/Settings/ByokSettingsStore.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using Load = ByokSettingsStore::LoadState;
using Test = ByokSettingsStore::TestState;
using Models = ByokSettingsStore::ModelsState;

namespace {

// The first path serves reading, saving and deleting by GET, PUT and DELETE; testing and listing
// models are POSTs to paths of their own.
const QString kByok = QStringLiteral("/api/copilot/byok");
const QString kTest = QStringLiteral("/api/copilot/byok/test");
const QString kModels = QStringLiteral("/api/copilot/byok/models");

QJsonObject meData()
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "Amy" } } },
        { "credits", QJsonObject { { "balance", 100 }, { "frozen", 0 } } },
        { "stats", QJsonObject { { "generationCount", 0 } } }, { "demoMode", false } };
}

// Builds the saved configuration as the service reports it: the endpoint comes already masked, or
// null if nothing is configured, and the key only as a flag. A null `model` is left out of the
// reply instead of being sent as null.
QJsonObject status(bool configured, bool enabled, const QJsonValue& model = QJsonValue::Null, bool hasKey = true)
{
    QJsonObject o { { "configured", configured }, { "enabled", enabled }, { "has_key", hasKey },
        { "endpoint", configured ? QJsonValue("https://api****mple/v1") : QJsonValue::Null } };
    if (!model.isNull())
        o.insert("model", model);
    return o;
}

} // namespace

// Lets QTest columns hold a FakeReply in a QVariant. The macro has to stand outside any namespace
// and before the first use of the type in a column.
Q_DECLARE_METATYPE(FakeReply)

class ByokSettingsTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    std::unique_ptr<AppState> appState;
    std::unique_ptr<ByokSettingsCard> card;
    // Owned by the card and fetched anew in init(); it dangles once the card is reset.
    ByokSettingsStore* store = nullptr;

    void signIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    /// A signed-in card, shown, loaded from `saved`.
    void loadCard(const QJsonObject& saved)
    {
        // Signing in comes before appeared(), because a card shown while signed out stops at
        // LoginRequired without asking the service. The route is set before appeared() too, as
        // that is what starts the load.
        signIn();
        service.route("GET", kByok, FakeReply::ok(saved));
        card->appeared();
        QTRY_COMPARE(store->loadState(), Load::Ready);
    }

    /// A form that passed its test.
    void passTest()
    {
        // The spaces around the values are deliberate: endpoint and model are trimmed when sent,
        // the key is sent exactly as typed, and the fields keep the typed text. Tests that look at
        // request bodies rely on this.
        store->setEndpoint(" https://api.example.com/v1 ");
        store->setApiKey(" sk-secret ");
        store->setModel(" gpt-4o-mini ");
        service.route("POST", kTest, FakeReply::ok(QJsonObject { { "ok", true }, { "latencyMs", 42 } }));
        awaitTask(store->test());
        QCOMPARE(store->testState(), Test::Ok);
    }

    static QString toastText() { return ToastCenter::shared().text(); }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole process, so a toast left by an earlier test
        // would otherwise be taken for one of this test.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        card = std::make_unique<ByokSettingsCard>();
        card->setAppState(appState.get());
        store = card->store();
    }
    void cleanup()
    {
        // The card goes first because it was given a pointer to the state. `store` is invalid from
        // here until the next init().
        card.reset();
        appState.reset();
        fixture.end();
    }

    void loadOutcomes_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Load>("state");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("requests");
        // The request count tells the two LoginRequired rows apart: signed out, the store decides
        // by itself, while with a session it takes the service's 401 for the same state. Neither
        // sets an error text.
        QTest::newRow("signed out: nothing asked") << false << FakeReply::okEmpty() << Load::LoginRequired << "" << 0;
        QTest::newRow("401") << true << FakeReply::fail(401, "请先登录") << Load::LoginRequired << "" << 1;
        QTest::newRow("500 with its message")
            << true << FakeReply::fail(500, "服务开小差了") << Load::Error << "服务开小差了" << 1;
        // Neither the text `yes` nor the number 1 is a JSON boolean, so both flags read as false
        // and the load still succeeds.
        QTest::newRow("status of another type reads as defaults")
            << true << FakeReply::ok(QJsonObject { { "configured", "yes" }, { "has_key", 1 } }) << Load::Ready << ""
            << 1;
    }
    void loadOutcomes()
    {
        QFETCH(bool, signedIn);
        QFETCH(FakeReply, reply);
        if (signedIn)
            signIn();
        // The route is set even when signed out, so a count of 0 shows that the store did not ask.
        service.route("GET", kByok, reply);
        card->appeared();
        QFETCH(Load, state);
        QTRY_COMPARE(store->loadState(), state);
        QFETCH(QString, error);
        QCOMPARE(store->loadError(), error);
        QVERIFY(fixture.sync());
        QFETCH(int, requests);
        QCOMPARE(service.count("GET", kByok), requests);
        QVERIFY(!store->configured());
    }

    void retryAfterFailureLoadsAgain()
    {
        signIn();
        service.routeSequence("GET", kByok, { FakeReply::fail(500, "忙"), FakeReply::ok(status(true, true, "m1")) });
        card->appeared();
        QTRY_COMPARE(store->loadState(), Load::Error);
        // Showing the card again does not reload a store that has loaded.
        card->appeared();
        // A failed load counts as loaded here: neither appeared() nor load() asks again, and the
        // count stays at 1. The second reply of the sequence is therefore still waiting for
        // retry().
        awaitTask(store->load(appState.get()));
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kByok), 1);
        card->retry();
        QTRY_COMPARE(store->loadState(), Load::Ready);
        QCOMPARE(card->statusLine(), "自配生效 · m1");
    }

    void appliedStatusSetsTheForm_data()
    {
        // `formEnabled` is the form's own flag and `switchOn` what the closed card shows. They
        // part when nothing is configured: the form is set to on while the switch is off.
        QTest::addColumn<QJsonObject>("saved");
        QTest::addColumn<QString>("typedModel");
        QTest::addColumn<bool>("formEnabled");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("switchOn");
        QTest::newRow("configured, off: model filled") << status(true, false, "kimi-k2") << "" << false << "kimi-k2"
                                                       << "自配已停用 · 平台默认引擎" << false;
        QTest::newRow("a typed model stays") << status(true, false, "kimi-k2") << "mine" << false << "mine"
                                             << "自配已停用 · 平台默认引擎" << false;
        QTest::newRow("not configured: on whatever enabled says") << status(false, false) << "" << true << ""
                                                                  << "平台默认引擎 · 可自配第三方模型（BYOK）" << false;
        // The line needs a name for the engine, so a general word takes the place of the missing
        // model.
        QTest::newRow("enabled without a model") << status(true, true) << "" << true << ""
                                                 << "自配生效 · 自配模型" << true;
    }
    void appliedStatusSetsTheForm()
    {
        QFETCH(QJsonObject, saved);
        QFETCH(QString, typedModel);
        // Set before loading, because the saved model is filled in only if the field is empty when
        // the status arrives.
        store->setModel(typedModel);
        loadCard(saved);
        QTEST(store->formEnabled(), "formEnabled");
        QTEST(store->model(), "model");
        QTEST(card->statusLine(), "line");
        // The switch shows an enabled configuration while the card is closed.
        QVERIFY(!card->expanded());
        QTEST(card->enableSwitch(), "switchOn");
        // The saved address and key never reach the form: the status has only a masked address and
        // a key flag, and the fields stay empty for new values.
        QVERIFY(store->endpoint().isEmpty());
        QVERIFY(store->apiKey().isEmpty());
    }

    void formRules_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("model");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<bool>("canFetch");
        QTest::newRow("complete") << "https://x"
                                  << "k"
                                  << "m" << true << true;
        // The key is checked untrimmed, in line with its being sent as typed, whereas endpoint and
        // model must have something left after trimming. Fetching models needs only endpoint and
        // key, so the row with a blank model can still fetch.
        QTest::newRow("a key of spaces counts") << "https://x"
                                                << "   "
                                                << "m" << true << true;
        QTest::newRow("an endpoint of spaces does not") << " \n "
                                                        << "k"
                                                        << "m" << false << false;
        QTest::newRow("a model of spaces does not") << "https://x"
                                                    << "k"
                                                    << "  " << false << true;
        QTest::newRow("no key") << "https://x"
                                << ""
                                << "m" << false << false;
    }
    void formRules()
    {
        QFETCH(QString, endpoint);
        QFETCH(QString, key);
        QFETCH(QString, model);
        store->setEndpoint(endpoint);
        store->setApiKey(key);
        store->setModel(model);
        QTEST(store->formValid(), "valid");
        // With no test running, canTest() follows formValid(); during a test it is false even for
        // a valid form.
        QTEST(store->canTest(), "valid");
        QTEST(store->canFetchModels(), "canFetch");
        // Nothing is saved before a passed test.
        QVERIFY(!store->canSave());
        QVERIFY(!card->saveEnabled());
    }

    void testOutcomes_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Test>("state");
        QTest::addColumn<QString>("line");
        // Only `ok` is required in the answer. A missing latency shows as 0 ms and a missing error
        // gets a general text, but without `ok` the whole answer counts as unreadable, even with
        // HTTP 200.
        QTest::newRow("ok without latency")
            << FakeReply::ok(QJsonObject { { "ok", true } }) << Test::Ok << "连接成功 · 延迟 0 ms，可以保存";
        QTest::newRow("not ok without error")
            << FakeReply::ok(QJsonObject { { "ok", false } }) << Test::Fail << "测试未通过：连接测试失败";
        QTest::newRow("not ok with error") << FakeReply::ok(QJsonObject { { "ok", false }, { "error", "401 key" } })
                                           << Test::Fail << "测试未通过：401 key";
        QTest::newRow("service error") << FakeReply::fail(502, "上游超时") << Test::Fail << "测试未通过：上游超时";
        QTest::newRow("payload without ok") << FakeReply::ok(QJsonObject { { "latencyMs", 3 } }) << Test::Fail
                                            << "测试未通过：服务返回了无法识别的数据（HTTP 200），请稍后重试";
    }
    void testOutcomes()
    {
        QFETCH(FakeReply, reply);
        store->setEndpoint(" https://api.example.com/v1 ");
        store->setApiKey(" k ");
        store->setModel(" m ");
        service.route("POST", kTest, reply);
        awaitTask(store->test());
        QTEST(store->testState(), "state");
        QTEST(card->resultLine(), "line");
        // Test results appear on the card's own line and raise no toast, unlike the outcomes of
        // saving, clearing and fetching models.
        QVERIFY(!ToastCenter::shared().active());
        const QJsonObject body = service.requestsTo("POST", kTest).constFirst().jsonBody();
        QCOMPARE(body,
            (QJsonObject { { "endpoint", "https://api.example.com/v1" }, { "apiKey", " k " }, { "model", "m" } }));
    }

    void editsAfterAndDuringATest()
    {
        passTest();
        QVERIFY(store->canSave());
        store->setModel("other");
        // The setter alone leaves a passed test standing; it is fieldEdited() that puts the state
        // back to Idle, so both calls are needed to imitate typing.
        card->fieldEdited();
        QCOMPARE(store->testState(), Test::Idle);
        QVERIFY(!store->canSave());
        QCOMPARE(card->resultLine(), QStringLiteral("保存前需先通过连接测试；服务端保存时也会强制复测"));

        // An edit while the test runs lets its result land.
        service.route("POST", kTest, FakeReply::ok(QJsonObject { { "ok", true }, { "latencyMs", 7 } }).heldBack());
        card->test();
        QCOMPARE(store->testState(), Test::Testing);
        QVERIFY(!store->canTest());
        // The reply is held until release(), and waiting for the request to arrive makes sure that
        // the edit below falls in the middle of the test.
        QVERIFY(service.waitForHeld("POST", kTest));
        store->setApiKey("typed during");
        card->fieldEdited();
        QCOMPARE(store->testState(), Test::Testing);
        QVERIFY(service.release("POST", kTest));
        QTRY_COMPARE(store->testState(), Test::Ok);
        QCOMPARE(store->testLatencyMs(), 7);
    }

    // The address and model fields hold the store's texts through the
    // card's editor texts: a change there is an edit (a passed test no longer
    // counts), one of the store's own is shown without being one.
    void fieldTextsFollowTheStore()
    {
        passTest();
        store->setEndpoint(QStringLiteral("https://other.example/v1"));
        QCOMPARE(card->endpointText()->input(), QStringLiteral("https://other.example/v1"));
        // Setting the store directly updates the card's text without counting as an edit, so the
        // test stays passed. The reverse way, through the card's text, resets it further down.
        QCOMPARE(store->testState(), Test::Ok);
        card->chooseModel(QStringLiteral("kimi-k2"));
        QCOMPARE(card->modelText()->input(), QStringLiteral("kimi-k2"));
        passTest();
        card->modelText()->setInput(QStringLiteral("gpt-4o"));
        QCOMPARE(store->model(), QStringLiteral("gpt-4o"));
        QCOMPARE(store->testState(), Test::Idle);
        // passTest() brings the state back to Ok before each edit, so the Idle that follows can
        // only come from that edit.
        passTest();
        card->endpointText()->clearInput();
        QCOMPARE(store->endpoint(), QString());
        QCOMPARE(store->testState(), Test::Idle);
    }

    void modelList_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<Models>("state");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("failure");
        // The ids are out of alphabetical order on purpose, to show that the list keeps the
        // service's order.
        QTest::newRow("three in order") << FakeReply::ok(QJsonObject { { "models",
            QJsonArray {
                QJsonObject { { "id", "b" } }, QJsonObject { { "id", "a" } }, QJsonObject { { "id", "c" } } } } })
                                        << Models::Loaded << QStringList { "b", "a", "c" } << "";
        QTest::newRow("empty") << FakeReply::ok(QJsonObject { { "models", QJsonArray {} } }) << Models::Failed
                               << QStringList {} << "该服务未返回可用模型";
        // One unreadable item rejects the whole list, so the valid id `a` before it is not offered
        // either. An empty list is a failure as well, with a text of its own.
        QTest::newRow("an item without id fails whole")
            << FakeReply::ok(QJsonObject { { "models", QJsonArray { QJsonObject { { "id", "a" } }, QJsonObject {} } } })
            << Models::Failed << QStringList {} << "服务返回了无法识别的数据（HTTP 200），请稍后重试";
        QTest::newRow("service error") << FakeReply::fail(400, "地址不可达") << Models::Failed << QStringList {}
                                       << "地址不可达";
    }
    void modelList()
    {
        QFETCH(FakeReply, reply);
        store->setEndpoint(" https://api.example.com/v1 ");
        store->setApiKey("k");
        service.route("POST", kModels, reply);
        // No model has been set: fetching works without one, and the body checked below has no
        // `model` entry.
        awaitTask(store->fetchModels());
        QTEST(store->modelsState(), "state");
        QTEST(store->models(), "ids");
        QFETCH(QString, failure);
        QCOMPARE(store->modelsError(), failure);
        // A failure is both kept in the store and shown as a toast. For the loaded row both are
        // empty, which works because init() dismissed any earlier toast.
        QCOMPARE(toastText(), failure);
        QCOMPARE(service.requestsTo("POST", kModels).constFirst().jsonBody(),
            (QJsonObject { { "endpoint", "https://api.example.com/v1" }, { "apiKey", "k" } }));
        if (store->modelsState() == Models::Loaded) {
            QCOMPARE(card->modelMenuTitle(), "选择模型（3）");
            card->chooseModel("a");
            QCOMPARE(store->model(), "a");
            // Choosing a model fills the field and also ends the list, so the state returns from
            // Loaded to Idle.
            QCOMPARE(store->modelsState(), Models::Idle);
        }
    }

    void fullSave_data()
    {
        QTest::addColumn<bool>("refetchWorks");
        QTest::newRow("reloaded from the service") << true;
        QTest::newRow("reload failed: kept from what was sent") << false;
    }
    void fullSave()
    {
        QFETCH(bool, refetchWorks);
        loadCard(status(false, false));
        passTest();
        service.route("PUT", kByok, FakeReply::okEmpty());
        // Replaces the route that loadCard() used, so the read that follows the PUT meets this
        // reply instead of the first status.
        service.route(
            "GET", kByok, refetchWorks ? FakeReply::ok(status(true, true, "gpt-4o-mini")) : FakeReply::fail(500, "忙"));
        QVERIFY(card->saveEnabled());
        // Switching on opens the card. Without this step the later check that saving closes it
        // would pass on a card that was never open.
        card->setEnableSwitch(true);
        card->saveAndEnable();
        // The flag is already up when saveAndEnable() returns, before any reply can be handled, so
        // waiting for it to drop really waits for this save.
        QCOMPARE(store->saving(), true);
        QTRY_COMPARE(store->saving(), false);
        QCOMPARE(service.requestsTo("PUT", kByok).constFirst().jsonBody(),
            (QJsonObject { { "endpoint", "https://api.example.com/v1" }, { "apiKey", " sk-secret " },
                { "model", "gpt-4o-mini" }, { "enabled", true } }));
        QCOMPARE(toastText(), QStringLiteral("已保存，阿澜将使用你的自配模型"));
        QVERIFY(store->configured() && store->enabled() && store->hasKey());
        // The two masks show where the status came from. If the reload works, the service's text
        // is used; if not, the store masks the sent address itself: host `api.example.com` keeps
        // `api` and `.com`.
        QCOMPARE(store->endpointMaskedText(), refetchWorks ? "https://api****mple/v1" : "https://api****.com/v1");
        QVERIFY(store->endpoint().isEmpty());
        QVERIFY(store->apiKey().isEmpty());
        // Endpoint and key are cleared after a save, but the model stays as typed, spaces
        // included. The status line shows the trimmed name that was sent.
        QCOMPARE(store->model(), " gpt-4o-mini ");
        // The pass is used up by the save, so another full save needs a new test.
        QCOMPARE(store->testState(), Test::Idle);
        // A save that leaves the configuration on closes the card.
        QVERIFY(!card->expanded());
        QCOMPARE(card->statusLine(), "自配生效 · gpt-4o-mini");
        QCOMPARE(card->keyPlaceholder(), ByokSettingsCard::keySavedPlaceholder);
    }

    void failedSaveKeepsEverything_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::newRow("service error") << FakeReply::fail(400, "配置无效") << "配置无效";
        FakeReply dropped = FakeReply::okEmpty();
        dropped.dropMidReply = true;
        // The save went out and its answer broke off: it may have been kept.
        QTest::newRow("connection dropped")
            << dropped << QStringLiteral("网络中断，请求已发出但未收到完整答复，可能已生效，请确认后再操作");
    }
    void failedSaveKeepsEverything()
    {
        QFETCH(FakeReply, reply);
        loadCard(status(false, false));
        passTest();
        service.route("PUT", kByok, reply);
        card->setEnableSwitch(true);
        card->saveAndEnable();
        QTRY_COMPARE(store->saving(), false);
        QTEST(toastText(), "toast");
        QVERIFY(ToastCenter::shared().isError());
        // The pass and the typed key survive a failed save, so the user can save again without
        // repeating the test or typing the key.
        QCOMPARE(store->testState(), Test::Ok);
        QCOMPARE(store->apiKey(), " sk-secret ");
        QVERIFY(!store->configured());
        QVERIFY(card->expanded());
    }

    void disableOnlySaveAndSwitch()
    {
        loadCard(status(true, false, "kimi-k2"));
        // Configured and off, the form empty with the saved model: the store
        // would only switch it off, and needs no test for that ...
        QVERIFY(store->disableOnly());
        QVERIFY(store->canSave());
        // ... but the button saves with the configuration on, so it waits for a test.
        QVERIFY(!card->saveEnabled());
        service.route("PUT", kByok, FakeReply::okEmpty());
        // Called on the store because the card's button is disabled in this state. The body has
        // `enabled` alone, so the saved address, key and model are not sent again.
        awaitTask(store->save());
        QCOMPARE(service.requestsTo("PUT", kByok).constFirst().jsonBody(), (QJsonObject { { "enabled", false } }));
        QCOMPARE(toastText(), QStringLiteral("已停用，阿澜使用平台默认引擎"));
    }

    void switchOff_data()
    {
        QTest::addColumn<QJsonObject>("saved");
        QTest::addColumn<int>("requests");
        QTest::newRow("enabled: one request") << status(true, true, "m") << 1;
        QTest::newRow("disabled: none") << status(true, false, "m") << 0;
        QTest::newRow("none saved: none") << status(false, false) << 0;
    }
    void switchOff()
    {
        QFETCH(QJsonObject, saved);
        loadCard(saved);
        service.route("PUT", kByok, FakeReply::okEmpty());
        // Read before the switch is moved, since a successful save changes the value.
        const bool wasEnabled = store->enabled();
        card->setEnableSwitch(false);
        QVERIFY(!card->expanded());
        QFETCH(int, requests);
        QTRY_COMPARE(service.count("PUT", kByok), requests);
        QVERIFY(fixture.sync());
        // Counted a second time after sync(): where 0 is expected the polling above passes at
        // once, and only this check would catch a request that comes late, or a second one.
        QCOMPARE(service.count("PUT", kByok), requests);
        if (wasEnabled) {
            QTRY_VERIFY(!store->enabled());
            QCOMPARE(service.requestsTo("PUT", kByok).constFirst().jsonBody(), (QJsonObject { { "enabled", false } }));
            QCOMPARE(toastText(), QStringLiteral("已停用，阿澜使用平台默认引擎"));
            QVERIFY(!store->formEnabled());
            QVERIFY(!card->enableSwitch());
        }
    }

    void remove_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("kept");
        QTest::newRow("removed") << FakeReply::okEmpty() << QStringLiteral("已清除自配配置，阿澜使用平台默认引擎")
                                 << false;
        QTest::newRow("refused") << FakeReply::fail(409, "正在使用中") << "正在使用中" << true;
    }
    void remove()
    {
        QFETCH(FakeReply, reply);
        loadCard(status(true, false, "kimi-k2"));
        service.route("DELETE", kByok, reply);
        card->confirmClear();
        // Set as soon as confirmClear() returns, so the poll below cannot pass before the deletion
        // has begun.
        QVERIFY(store->deleting());
        QTRY_VERIFY(!store->deleting());
        QTEST(toastText(), "toast");
        // A refusal leaves the configuration in place; it is dropped only once the service has
        // agreed.
        QTEST(store->configured(), "kept");
        const RecordedRequest sent = service.requestsTo("DELETE", kByok).constFirst();
        // The request names nothing to delete: it has neither a body nor a query.
        QVERIFY(sent.body.isEmpty());
        QVERIFY(sent.query.isEmpty());
    }

    void removeWhileSavingDoesNothing()
    {
        loadCard(status(true, false, "m"));
        passTest();
        service.route("PUT", kByok, FakeReply::okEmpty().heldBack());
        // The save reads the status again once its PUT is answered, so this reply has to be ready
        // before the release.
        service.route("GET", kByok, FakeReply::ok(status(true, true, "m")));
        card->saveAndEnable();
        QVERIFY(service.waitForHeld("PUT", kByok));
        // The PUT is still held at this point, so remove() has to return without waiting for the
        // save; otherwise this await would not finish before the release below.
        awaitTask(store->remove());
        QVERIFY(service.release("PUT", kByok));
        QTRY_VERIFY(!store->saving());
        QCOMPARE(service.count("DELETE", kByok), 0);
    }

    // Signing in under the sign-in hint loads the form; signing out leaves
    // nothing of the account on the card.
    void signInAndOutReload()
    {
        // Set before signing in, because for a card already shown the sign-in itself starts the
        // load, with no further call to appeared().
        service.route("GET", kByok, FakeReply::ok(status(true, false, "kimi-k2")));
        card->appeared();
        card->setEnableSwitch(true);
        QCOMPARE(store->loadState(), Load::LoginRequired);
        signIn();
        QTRY_COMPARE(store->loadState(), Load::Ready);
        QCOMPARE(store->model(), "kimi-k2");
        QVERIFY(card->showsEndpointLine());
        QVERIFY(card->showsKeyNote());
        // Typed but not saved, so that the sign-out below has a key to clear from the form.
        store->setApiKey("typed secret");

        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        QTRY_COMPARE(store->loadState(), Load::LoginRequired);
        QCOMPARE(card->statusLine(), "平台默认引擎 · 可自配第三方模型（BYOK）");
        QVERIFY(!card->showsEndpointLine());
        QVERIFY(store->apiKey().isEmpty());
        QVERIFY(store->model().isEmpty());
        QCOMPARE(card->keyPlaceholder(), ByokSettingsCard::keyPlaceholderExample);
    }

    // The key goes to the service and nowhere else on the machine.
    void keyIsWrittenNowhere()
    {
        loadCard(status(false, false));
        passTest();
        service.route("PUT", kByok, FakeReply::okEmpty());
        service.route("GET", kByok, FakeReply::ok(status(true, true, "gpt-4o-mini")));
        card->saveAndEnable();
        QTRY_VERIFY(!store->saving());
        QVERIFY(!toastText().contains("sk-secret"));
        // Signing out before the search means that files written while the session ends are looked
        // at too.
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        for (const auto location : { QStandardPaths::AppDataLocation, QStandardPaths::AppConfigLocation,
                 QStandardPaths::CacheLocation, QStandardPaths::GenericConfigLocation }) {
            // QDirIterator skips hidden files unless asked for them, so the Hidden flag is needed
            // to cover dot files. A folder that does not exist yields no entries and passes.
            QDirIterator it(
                QStandardPaths::writableLocation(location), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                QVERIFY2(!file.readAll().contains("sk-secret"), qPrintable(file.fileName()));
            }
        }
    }

    void maskEndpoint_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("masked");
        // The host `abcdefghij` keeps its first 3 and last 4 characters around four stars, while
        // port and query are dropped. Seven characters is the shortest host that is masked; at six
        // the address stays as typed.
        QTest::newRow("long host") << "https://abcdefghij:8443/base?x=1"
                                   << "https://abc****ghij/base";
        QTest::newRow("host of 7") << "http://abcdefg/v1"
                                   << "http://abc****defg/v1";
        QTest::newRow("host of 6 kept") << "https://abcdef/v1"
                                        << "https://abcdef/v1";
        // Without `//` a URL parser takes the whole text as a path, so there is no host to mask
        // and the text comes back unchanged.
        QTest::newRow("no host kept") << "abcdefghij.com/v1"
                                      << "abcdefghij.com/v1";
        QTest::newRow("not a url kept") << "not a url at all"
                                        << "not a url at all";
        // Two slashes are enough to mark a host, so this one is masked, and the missing scheme is
        // filled in as https.
        QTest::newRow("no scheme gets https") << "//abcdefghij/v1"
                                              << "https://abc****ghij/v1";
        // The path is put back in decoded form: `%20` becomes a space. The result is meant for
        // display.
        QTest::newRow("decoded path") << "https://abcdefghij/a%20b"
                                      << "https://abc****ghij/a b";
    }
    void maskEndpoint()
    {
        QFETCH(QString, endpoint);
        QTEST(ByokSettingsStore::maskEndpoint(endpoint), "masked");
    }

    // A store that goes while its request runs applies nothing.
    void storeGoneMidRequest()
    {
        loadCard(status(false, false));
        passTest();
        // A failure is used because, if it were applied, it would raise an error toast, which is
        // what the last check looks for.
        service.route("PUT", kByok, FakeReply::fail(500, "late").heldBack());
        card->saveAndEnable();
        QVERIFY(service.waitForHeld("PUT", kByok));
        // Destroys the store together with the card while the PUT is held. `store` must not be
        // touched after this, so the result is judged by the shared toast.
        card.reset();
        QVERIFY(service.release("PUT", kByok));
        // Gives the released reply time to arrive; without it the toast check could run before
        // anything had a chance to go wrong.
        QVERIFY(fixture.sync());
        QVERIFY(!ToastCenter::shared().active());
    }
};

SORVEX_TEST_MAIN(ByokSettingsTest)
#include "tst_byoksettings.moc"

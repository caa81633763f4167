/*
 * Tests the controllers behind the fold list page and the new fold sheet, using a real AppState
 * and FoldStore over a fake HTTP service. The list controller and the sheets hold pointers to the
 * same two objects: signing in makes the list load, and a project created through a sheet reaches
 * the list controller by way of the store. The tests set routes, act on a controller, and compare
 * its texts and state with the requests the service recorded. Since signing in starts a load of
 * its own, several tests wait for that to end before they change the list's route.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Features/Fold/FoldCreateController.h"
#include "Features/Fold/FoldHomeController.h"
#include "Features/Fold/FoldStore.h"
#include "Shared/APIClient.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <memory>

namespace {
using Content = FoldHomeController::Content;
const QString kProjects = QStringLiteral("/api/fold/projects");

// The body of the account request. Only the balance varies, and signIn() passes it through.
QJsonObject meData(const QJsonValue& balance = 100)
{
    QJsonObject credits { { "frozen", 0 } };
    credits.insert("balance", balance);
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } }, { "credits", credits },
        { "stats", QJsonObject {} }, { "demoMode", false } };
}

// The 3 folds matter to the card tests, which expect two faces for each fold, so 6 for a plain
// project.
QJsonObject projectJson(const QString& id, const QString& status = "done")
{
    return QJsonObject { { "id", id }, { "title", "T-" + id }, { "folds", 3 }, { "status", status } };
}

QJsonObject list(const QJsonArray& projects)
{
    return QJsonObject { { "projects", projects } };
}

/// `n` user-perceived characters, each an emoji with a skin-tone modifier.
QString toned(int n)
{
    // Each character is two code points outside the basic plane, so four UTF-16 units: toned(100)
    // has a size() of 400. A limit counted in units would cut it after 25 characters.
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("\U0001F44D\U0001F3FD");
    return text;
}

QString toastText()
{
    const auto& t = ToastCenter::shared().current();
    return t ? t->text : QString();
}
} // namespace

// The fold list page's and new fold sheet's controllers, with a real store
// against the fake service.
class FoldPagesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    FakeService& service = fixture.service;
    // `home` and the sheets work on pointers to these two, so both must outlive them; init()
    // builds in this order and cleanup() goes backwards.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<FoldStore> store;
    std::unique_ptr<FoldHomeController> home;

    void signIn(const QJsonValue& balance = 100)
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(balance)));
        // Signs in the way the app does, by fetching the account. The list controller reacts by
        // loading the list, so a GET for the projects may still be running when this returns.
        awaitTask(appState->refreshMe());
        QVERIFY(appState->signedIn());
    }

    // The caller owns the sheet and keeps it as a local, so it is gone before cleanup() destroys
    // the store and the state it points to.
    std::unique_ptr<FoldCreateController> makeSheet()
    {
        auto sheet = std::make_unique<FoldCreateController>();
        sheet->setAppState(appState.get());
        sheet->setStore(store.get());
        return sheet;
    }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast and recharge centres are shared by the whole process, so whatever an earlier
        // test left open is closed here.
        ToastCenter::shared().dismiss();
        RechargeCenter::shared().close();
        // Set before anything can sign in, because signing in requests this list at once. Tests
        // that need other projects replace the route later.
        service.route("GET", kProjects, FakeReply::ok(list({})));
        appState = std::make_unique<AppState>();
        store = std::make_unique<FoldStore>();
        home = std::make_unique<FoldHomeController>();
        home->setAppState(appState.get());
        home->setStore(store.get());
    }
    void cleanup()
    {
        home.reset();
        store.reset();
        appState.reset();
        fixture.end();
    }

    void signedOutLoadsNothingAndRefusesToCreate()
    {
        QCOMPARE(home->content(), Content::SignedOut);
        QCOMPARE(FoldHomeController::signedOutText, QStringLiteral("登录后即可创建你的折页 📖"));
        // Showing the page normally starts a load. Signed out it must not, which the request count
        // at the end confirms.
        home->pageShown();
        QVERIFY(!home->requestCreate());
        QCOMPARE(toastText(), QStringLiteral("请先登录后再创建折页"));
        // The pointer can be used here because the comparison above ends the test unless a toast
        // with that text is up.
        QVERIFY(ToastCenter::shared().current()->isError);
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kProjects), 0);
    }

    void signingInLoadsOnceAndSigningOutNothing()
    {
        signIn();
        QTRY_COMPARE(service.count("GET", kProjects), 1);
        QTRY_COMPARE(home->content(), Content::Empty);
        QVERIFY(home->requestCreate());
        service.route("POST", "/api/auth/logout", FakeReply::okEmpty());
        awaitTask(appState->logout());
        QCOMPARE(home->content(), Content::SignedOut);
        // After signing out the count has to stay at 1, so time is given for a wrong second
        // request to arrive.
        QVERIFY(fixture.sync());
        QCOMPARE(service.count("GET", kProjects), 1);
    }

    void contentFollowsTheList()
    {
        signIn();
        // The load started by signing in must be over before the route changes; otherwise it could
        // be the one to receive the held failure.
        QTRY_VERIFY(!store->list()->listLoading());
        service.route("GET", kProjects, FakeReply::fail(500, "服务繁忙").heldBack());
        home->reload();
        QVERIFY(service.waitForHeld("GET", kProjects));
        // The earlier load succeeded but brought no projects. With no cards to keep on screen, a
        // reload counts as a first load again, and its failure may take the whole page.
        QCOMPARE(home->content(), Content::FirstLoad);
        QVERIFY(service.release("GET", kProjects));
        QTRY_COMPARE(home->content(), Content::LoadFailed);
        QCOMPARE(home->errorText(), QStringLiteral("服务繁忙"));

        service.route("GET", kProjects, FakeReply::ok(list({ projectJson("a") })));
        home->reload();
        QTRY_COMPARE(home->content(), Content::List);
        // A reload that fails with cards on screen keeps them and shows no error.
        service.route("GET", kProjects, FakeReply::fail(500, "服务繁忙").heldBack());
        home->reload();
        QVERIFY(service.waitForHeld("GET", kProjects));
        QCOMPARE(home->content(), Content::List);
        QVERIFY(service.release("GET", kProjects));
        // Waits on the store, not on content(), which is List before and after and so could not
        // tell when the failure has arrived.
        QTRY_VERIFY(!store->list()->listLoading());
        QCOMPARE(home->content(), Content::List);
        QCOMPARE(home->cards().size(), 1);
    }

    void cards_data()
    {
        QTest::addColumn<QJsonObject>("project");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        // Takes the object by value, so `base` stays unchanged and each row starts from the same
        // draft.
        const auto with = [](QJsonObject o, const QList<QPair<QString, QJsonValue>>& changes) {
            for (const auto& [k, v] : changes)
                o.insert(k, v);
            return o;
        };
        const QJsonObject base = projectJson("p1", "draft");
        QJsonArray panels;
        // 4 folds give 8 faces. The first three are done and have an image, which makes the "3/8"
        // expected of the rendering text.
        for (int i = 0; i < 8; ++i) {
            QJsonObject p { { "index", i }, { "label", "面" }, { "imageStatus", i < 3 ? "done" : "waiting" } };
            if (i < 3)
                p.insert("imageUrl", "/i.png");
            panels.append(p);
        }
        const QJsonObject rendering = with(base, { { "folds", 4 }, { "status", "composing" }, { "panels", panels } });
        QTest::newRow("panel count") << rendering << "panelsText" << QVariant("8 面");
        QTest::newRow("rendering") << rendering << "renderingText" << QVariant("渲染中 3/8");
        // A draft has no progress to show, so the text is empty rather than "0/6".
        QTest::newRow("not rendering") << base << "renderingText" << QVariant("");
        QTest::newRow("status") << base << "statusLabel" << QVariant("草稿");
        QTest::newRow("done") << with(base, { { "status", "done" } }) << "done" << QVariant(true);
        QTest::newRow("done label") << with(base, { { "status", "done" } }) << "statusLabel" << QVariant("已完成");
        QTest::newRow("untitled") << with(base, { { "title", "" } }) << "title" << QVariant("未命名折页");
        QTest::newRow("untitled label") << with(base, { { "title", "" } }) << "accessibleLabel"
                                        << QVariant("，6 面，草稿");
        // The title is handed on unchanged, neither stripped nor escaped.
        QTest::newRow("markup shows as typed")
            << with(base, { { "title", "<b>x</b>" } }) << "title" << QVariant("<b>x</b>");
        // `base` has no creation time at all; that gives an empty text, while a time that cannot
        // be read is shown as it came in the next row.
        QTest::newRow("no time") << base << "timeText" << QVariant("");
        QTest::newRow("a text that is no time")
            << with(base, { { "createdAt", "昨天" } }) << "timeText" << QVariant("昨天");
        QTest::newRow("mode") << with(base, { { "designMode", "ai" } }) << "modeLabel" << QVariant("AI 全版面设计");
        QTest::newRow("placeholder seed")
            << with(base, { { "theme", "咖啡" } }) << "placeholderSeed" << QVariant("T-p1咖啡");
        // Cover kinds: on the service at that path, on the service, as given, none.
        QTest::newRow("cover path") << with(base, { { "resultThumbUrl", "/media/c.png" } }) << "coverUrl"
                                    << QVariant("service:/media/c.png");
        QTest::newRow("cover address") << with(base, { { "resultThumbUrl", "https://cdn.example/c.png" } })
                                       << "coverUrl" << QVariant("as-is:https://cdn.example/c.png");
        QTest::newRow("no cover") << base << "coverUrl" << QVariant("none:");
    }
    void cards()
    {
        QFETCH(QJsonObject, project);
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        // card() is static and works from the project alone, so these rows need neither a sign-in
        // nor a list.
        const QVariantMap card = FoldHomeController::card(Json::decode<FoldProject>(project));
        if (key == QLatin1String("coverUrl")) {
            const QUrl url = card.value(key).toUrl();
            // Splits at the first colon only. "service:/media/c.png" becomes "service" and
            // "/media/c.png", and a full address in an "as-is" row keeps its own colons in `rest`.
            const QString kind = expected.toString().section(QLatin1Char(':'), 0, 0);
            const QString rest = expected.toString().section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("none")) {
                QVERIFY(url.isEmpty());
            } else if (kind == QLatin1String("as-is")) {
                QCOMPARE(url, QUrl(rest));
            } else {
                // Resolved against the service the test talks to.
                QCOMPARE(url.host(), APIClient::shared().baseUrl().host());
                QCOMPARE(url.port(), APIClient::shared().baseUrl().port());
                if (!rest.isEmpty())
                    QCOMPARE(url.path(), rest);
            }
        } else {
            // A missing key would give an invalid QVariant, which differs from an empty string, so
            // the rows expecting "" also check that the key is present.
            QCOMPARE(card.value(key), expected);
        }
    }

    void demoListShowsTheDemoProjectWithoutRequest()
    {
        appState->enterDemoMode();
        home->pageShown();
        QCOMPARE(home->content(), Content::List);
        QCOMPARE(home->cards().first().toMap().value("title"), QVariant("社区咖啡店开业宣传"));
        QVERIFY(fixture.sync());
        // Counts requests of any kind, not just those for the list: demo mode has to work without
        // the service.
        QCOMPARE(service.requests().size(), 0);
    }

    void aCreatedProjectOpensOnce()
    {
        QSignalSpy opened(home.get(), &FoldHomeController::projectOpened);
        // The store's created id is how a new project is announced. The controller opens it and
        // clears the id at once, and that clearing, itself a change, must not open anything again.
        store->list()->setCreatedProjectID(QStringLiteral("new1"));
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.first().first().toString(), QStringLiteral("new1"));
        QVERIFY(!(store->list()->createdProjectID()).has_value());
        QCOMPARE(home->openTarget(), QStringLiteral("new1"));
        // Closing only clears the target; the count below shows that it sends no second signal.
        home->projectClosed();
        QCOMPARE(home->openTarget(), QString());
        QCOMPARE(opened.count(), 1);
    }

    void deleteAfterConfirmationOnly()
    {
        signIn();
        QTRY_VERIFY(!store->list()->listLoading());
        // Asking to delete only remembers the project and opens the question. The request goes out
        // in confirmDelete().
        home->requestDelete("a");
        QVERIFY(home->confirmingDelete());
        home->cancelDelete();
        QVERIFY(!home->confirmingDelete());
        service.route("DELETE", "/api/fold/a", FakeReply::okEmpty());
        home->requestDelete("a");
        home->confirmDelete();
        QVERIFY(!home->confirmingDelete());
        // A single DELETE in total, so the cancelled attempt sent none.
        QTRY_COMPARE(service.count("DELETE", "/api/fold/a"), 1);
        QTRY_COMPARE(toastText(), QStringLiteral("项目已删除"));
    }

    void refreshCommandReloads()
    {
        service.route("GET", kProjects, FakeReply::fail(500, "坏了"));
        // Signed out too.
        const RefreshOutcome outcome = awaitTask(home->reloadSection());
        QVERIFY(outcome == RefreshOutcome::failed(QStringLiteral("坏了")));
        QCOMPARE(service.count("GET", kProjects), 1);
    }

    // The sheet ------------------------------------------------------------------

    void limitsCutAndNeverRefuse()
    {
        auto sheet = makeSheet();
        QSignalSpy themeSpy(sheet.get(), &FoldCreateController::themeChanged);
        sheet->setTheme(QString(99, QLatin1Char('a')));
        QCOMPARE(sheet->themeCounter(), QStringLiteral("99/100"));
        QVERIFY(!sheet->themeAtLimit());
        // Too long a text is cut to its first 100 characters, not rejected; rejecting it would
        // leave the 99 letters from before.
        sheet->setTheme(QString(150, QLatin1Char('b')));
        QCOMPARE(sheet->theme(), QString(100, QLatin1Char('b')));
        QCOMPARE(sheet->themeCounter(), QStringLiteral("100/100"));
        QVERIFY(sheet->themeAtLimit());
        // Typing on at the limit: the field is told to take the cut value back.
        const int before = themeSpy.count();
        // 101 letters are cut to the same 100 already held, so the value does not change. The
        // signal is needed all the same, because the input field still shows the letter that was
        // cut.
        sheet->setTheme(QString(101, QLatin1Char('b')));
        QCOMPARE(themeSpy.count(), before + 1);
        QCOMPARE(sheet->theme(), QString(100, QLatin1Char('b')));

        // The limit counts characters as a reader sees them: 100 emoji fit although they take 400
        // units, and the 101st is cut whole, without leaving half of it behind.
        sheet->setTheme(toned(100));
        QCOMPARE(sheet->theme(), toned(100));
        sheet->setTheme(toned(101));
        QCOMPARE(sheet->theme(), toned(100));

        sheet->setBrand(QString(41, QLatin1Char('c')));
        QCOMPARE(sheet->brand().size(), 40);
        sheet->setContent(QString(1600, QLatin1Char('d')));
        QCOMPARE(sheet->content().size(), 1500);
        QVERIFY(sheet->contentAtLimit());
        // The placeholder depends on the raw text, so one space hides it, although blanks are
        // trimmed when the sheet is submitted.
        sheet->setContent(QStringLiteral(" "));
        QVERIFY(!sheet->contentPlaceholderVisible());
    }

    void estimates_data()
    {
        QTest::addColumn<int>("folds");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("submitTitle");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("hint");
        // In this mode the figure is two faces a fold at 100 credits a face: 3 folds make 6 faces
        // and 600 credits, 5 folds make 10 and 1000.
        QTest::newRow("3 ai") << 3 << "ai"
                              << "生成折页 · 预估 600 积分"
                              << "整册 6 面 · 预估 600 积分"
                              << "预估 600 积分";
        QTest::newRow("4 ai") << 4 << "ai"
                              << "生成折页 · 预估 800 积分"
                              << "整册 8 面 · 预估 800 积分"
                              << "预估 800 积分";
        QTest::newRow("5 ai") << 5 << "ai"
                              << "生成折页 · 预估 1000 积分"
                              << "整册 10 面 · 预估 1000 积分"
                              << "预估 1000 积分";
        // This mode has a rate but no total, so the button shows no figure and the card names the
        // price of one face.
        QTest::newRow("3 compose") << 3 << "compose"
                                   << "生成折页"
                                   << "整册 6 面 · 约 30 积分/面，以实际结算为准"
                                   << "约 30 积分每面";
    }
    void estimates()
    {
        QFETCH(int, folds);
        QFETCH(QString, mode);
        QFETCH(QString, submitTitle);
        QFETCH(QString, card);
        QFETCH(QString, hint);
        auto sheet = makeSheet();
        // Checks the defaults of a new sheet first, before the row's own values replace them.
        QCOMPARE(sheet->folds(), 3);
        QCOMPARE(sheet->mode(), QStringLiteral("ai"));
        sheet->setFolds(folds);
        sheet->setMode(mode);
        QCOMPARE(sheet->submitTitle(), submitTitle);
        // The estimate comes in two parts, presumably unequal in look, but together they must read
        // as one sentence.
        QCOMPARE(sheet->estimateLead() + sheet->estimateFigure(), card);
        QCOMPARE(sheet->estimateAccessibility(), hint);
        // An empty or blank theme keeps the button off, whatever it reads.
        QVERIFY(!sheet->canSubmit());
        sheet->setTheme(QStringLiteral("  \n "));
        QVERIFY(!sheet->canSubmit());
        sheet->setTheme(QStringLiteral("x"));
        QVERIFY(sheet->canSubmit());
        // A number outside the choices is ignored, not pulled to the nearest one: after 3 the
        // sheet stays at 3 and does not go to 5.
        sheet->setFolds(6); // not offered
        QCOMPARE(sheet->folds(), folds);
    }

    void balance()
    {
        auto sheet = makeSheet();
        // The sheet is made before signing in, so the second check shows that it follows the
        // account and does not read the balance once at the start.
        QCOMPARE(sheet->balanceText(), QString());
        signIn(12345);
        QCOMPARE(sheet->balanceText(), QStringLiteral("余额 12345"));
    }

    void submitSendsTrimmedInputAndClosesOnce()
    {
        signIn();
        QTRY_VERIFY(!store->list()->listLoading());
        service.route(
            "POST", "/api/fold/generate", FakeReply::ok(QJsonObject { { "project", projectJson("n1", "composing") } }));
        auto sheet = makeSheet();
        sheet->setTheme(QStringLiteral("  社区咖啡  "));
        // Nothing is left of this after trimming, so the brand must be missing from the body
        // instead of being sent as an empty string.
        sheet->setBrand(QStringLiteral("   "));
        sheet->setContent(QStringLiteral(" 第二杯半价\n"));
        QSignalSpy dismissed(sheet.get(), &FoldCreateController::dismissRequested);
        // The sheet has no pointer to the list controller. This signal fires because the store
        // announces the new project, which ties the two together.
        QSignalSpy opened(home.get(), &FoldHomeController::projectOpened);
        awaitTask(sheet->submitTask());
        QCOMPARE(dismissed.count(), 1);
        QCOMPARE(opened.count(), 1);
        // The whole body is compared, so an extra key would fail as well. Folds and mode were not
        // touched and go out with their defaults.
        QCOMPARE(service.requestsTo("POST", "/api/fold/generate").first().jsonBody(),
            (QJsonObject {
                { "theme", "社区咖啡" }, { "content", "第二杯半价" }, { "folds", 3 }, { "designMode", "ai" } }));
        QCOMPARE(toastText(), QStringLiteral("折页已创建，开始逐面设计 📖"));
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shortage");
        // A 402 is a shortage whatever its text says. The next two rows have other statuses and
        // are recognised by their wording, and the last has neither sign.
        QTest::newRow("402") << 402 << "请求失败" << true;
        QTest::newRow("credits short in the text") << 400 << "账户积分不足" << true;
        QTest::newRow("balance short in the text") << 500 << "余额不足，请充值" << true;
        QTest::newRow("500") << 500 << "服务繁忙" << false;
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(bool, shortage);
        signIn();
        QTRY_VERIFY(!store->list()->listLoading());
        // Clears the centre so that a toast found below can only come from the submission.
        ToastCenter::shared().dismiss();
        service.route("POST", "/api/fold/generate", FakeReply::fail(status, message));
        auto sheet = makeSheet();
        sheet->setTheme(QStringLiteral("主题"));
        QSignalSpy dismissed(sheet.get(), &FoldCreateController::dismissRequested);
        awaitTask(sheet->submitTask());
        QCOMPARE(dismissed.count(), 0);
        // After a failure the sheet stays open with its input, so the user can try again without
        // typing it anew.
        QCOMPARE(sheet->theme(), QStringLiteral("主题"));
        if (shortage) {
            QCOMPARE(sheet->insufficientCreditsText(), message);
            QCOMPARE(sheet->localError(), QString());
            // A shortage is shown in the sheet with a way to recharge, so it must not also appear
            // as a toast or as a plain error.
            QVERIFY(!ToastCenter::shared().current());
            sheet->openRecharge();
            QVERIFY(RechargeCenter::shared().isOpen());
            // Opening the recharge page uses up the notice, so it is not there on return.
            QCOMPARE(sheet->insufficientCreditsText(), QString());
        } else {
            QCOMPARE(sheet->insufficientCreditsText(), QString());
            QCOMPARE(sheet->localError(), message);
            QCOMPARE(toastText(), message);
            QVERIFY(ToastCenter::shared().current()->isError);
        }
    }

    void planningFollowsTheStore()
    {
        signIn();
        QTRY_VERIFY(!store->list()->listLoading());
        service.route(
            "POST", "/api/fold/generate", FakeReply::ok(QJsonObject { { "project", projectJson("n1") } }).heldBack());
        auto sheet = makeSheet();
        sheet->setTheme(QStringLiteral("t"));
        sheet->submit();
        // Once the request is held, the sheet stays in its planning state until release(), and the
        // checks in between cannot race with the reply.
        QVERIFY(service.waitForHeld("POST", "/api/fold/generate"));
        QVERIFY(sheet->creating());
        QVERIFY(!sheet->canSubmit());
        QCOMPARE(sheet->submitTitle(), QStringLiteral("正在规划版面…"));
        // A second sheet opened meanwhile plans too.
        auto second = makeSheet();
        // The second sheet has submitted nothing itself; its state comes from the store both
        // share, which keeps it from sending another project meanwhile.
        QVERIFY(second->creating());
        QSignalSpy dismissed(sheet.get(), &FoldCreateController::dismissRequested);
        QVERIFY(service.release("POST", "/api/fold/generate"));
        QTRY_COMPARE(dismissed.count(), 1);
        // Not waited for: planning must be over by the time the sheet asks to be closed.
        QVERIFY(!sheet->creating());
    }
};

SORVEX_TEST_MAIN(FoldPagesTest)
#include "tst_foldpages.moc"

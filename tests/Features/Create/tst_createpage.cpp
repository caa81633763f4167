/*
 * Runs the image page's controller and the parts it hands out (submit flow, stage selection,
 * panels, industry mode) without QML, over real state objects and a scripted service. init()
 * builds a fresh set of objects and cleanup() takes it down, page first. Tests that need an
 * account call signIn() before setting their own routes, since it ends by resetting the service.
 * Outcomes are read from the draft, the stores, the service's request log and the shared toast,
 * notice and recharge centres, which outlive a single test. Asynchronous work is awaited before
 * its results are checked.
 */
#include "Await.h"
#include "ServiceFixture.h"
#include "TestMain.h"

#include "Core/Brand/ModelBranding.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/Design/DrawCost.h"
#include "Core/Design/RechargeCenter.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Models/IndustryCatalog.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Features/Create/CreateConsole.h"
#include "Features/Create/CreateIndustryMode.h"
#include "Features/Create/CreatePageController.h"
#include "Features/Create/CreateSubmitFlow.h"
#include "Shared/APIClient.h"
#include "Shared/NotificationCenter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonArray>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

// QTest::addColumn() needs a declared metatype, and failures_data() has a column of replies.
Q_DECLARE_METATYPE(FakeReply)

namespace {
// A job as the service lists it. `images` sets how many URLs it carries while "n" stays 1, so
// job("b", "succeeded", 2) has the frames b#img0 and b#img1: frames follow the images received,
// not the count asked for.
QJsonObject job(const QString& id, const QString& status, int images = 0)
{
    QJsonArray urls;
    for (int i = 0; i < images; ++i)
        urls.append(QStringLiteral("/media/%1-%2.png").arg(id).arg(i));
    return QJsonObject { { "id", id }, { "status", status }, { "model", "seedream-lite" }, { "prompt", "p" },
        { "size", "1024x1024" }, { "n", 1 }, { "images", urls } };
}

// Goes through the JSON decoder, so a job handed straight to the store is built from the same
// fields as one that was listed.
Generation decoded(const QJsonObject& object)
{
    return Json::decode<Generation>(object);
}

// The account as the service reports it. Tests pass a balance other than the default 100 to tell a
// fresh reading from the one made at sign-in.
QJsonObject meData(qint64 balance = 100)
{
    return QJsonObject { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
        { "credits", QJsonObject { { "balance", balance }, { "frozen", 0 } } }, { "stats", QJsonObject {} },
        { "demoMode", false } };
}

// The answer to an accepted submit. `frozen` is the amount the charge notice quotes, whatever the
// estimate on the button was.
QJsonObject submitted(const QString& id, qint64 frozen = 10)
{
    return QJsonObject { { "generationId", id }, { "status", "queued" }, { "creditsFrozen", frozen },
        { "demo", false } };
}

/// `n` colour emoji.
QString emoji(int n)
{
    // The emoji lies outside the basic plane and takes two UTF-16 units, so emoji(4000) counts as
    // 4,000 characters but has a size() of 8,000.
    QString text;
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("\U0001F600");
    return text;
}

/// `n` user-perceived characters, each made of two UTF-16 units or more.
QString graphemes(int n)
{
    // Mixes a surrogate pair with a letter plus combining accent, so that neither units nor code
    // points give `n`: for 4,000 characters there are 8,000 units and 2,000 + 4,000 = 6,000 code
    // points.
    QString text;
    for (int i = 0; i < n; ++i)
        text += (i % 2 == 0) ? QStringLiteral("\U0001F600") : QStringLiteral("e\u0301");
    return text;
}
} // namespace

// The image page's controller against the real stores and a fake service.
class CreatePageTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    // Bound to a member of the fixture, so it has to be declared after it.
    FakeService& service = fixture.service;
    // These pointers own the objects; the stores and the page are handed raw pointers, which is
    // why the order of release in cleanup() matters.
    std::unique_ptr<AppState> appState;
    std::unique_ptr<CreateDraft> draft;
    std::unique_ptr<GenerationStore> store;
    std::unique_ptr<IndustryStore> industries;
    std::unique_ptr<CreatePageController> page;

    void signIn()
    {
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        awaitTask(appState->refreshMe());
        // Drops the sign-in request from the log, so that a later count of "/api/auth/me" covers
        // just the test's own requests.
        service.reset();
    }
    // Makes the service list exactly these jobs and reads them into the store. A second call with
    // other jobs plays a later refresh.
    void loadJobs(const QJsonArray& jobs)
    {
        service.route(
            "GET", "/api/generate", FakeReply::ok(QJsonObject { { "total", jobs.size() }, { "generations", jobs } }));
        awaitTask(store->refresh(false));
    }
    // Counts the requests that reached the service, not the calls to submit(), so a submit refused
    // on the page adds nothing.
    int submits() const { return service.count("POST", "/api/generate"); }

private Q_SLOTS:
    void init()
    {
        fixture.begin();
        // The toast centre is shared by the whole process; a message left by an earlier test would
        // break the checks for an empty text.
        ToastCenter::shared().dismiss();
        appState = std::make_unique<AppState>();
        draft = std::make_unique<CreateDraft>();
        store = std::make_unique<GenerationStore>(appState.get());
        industries = std::make_unique<IndustryStore>(appState.get());
        page = std::make_unique<CreatePageController>();
        // No launch switch is in effect by default; the test of "-demoFocus" passes its own
        // arguments.
        page->setLaunchArguments({});
        page->setAppState(appState.get());
        page->setDraft(draft.get());
        page->setGenStore(store.get());
        page->setIndustryStore(industries.get());
        appState->setSection(AppSection::Create);
    }

    void cleanup()
    {
        // The page goes first because it points at the other four, and the app state goes last
        // because both stores were built on it.
        page.reset();
        store.reset();
        industries.reset();
        draft.reset();
        appState.reset();
        ToastCenter::shared().dismiss();
        fixture.end();
    }

    // Console texts ------------------------------------------------------------

    void placeholderChain()
    {
        // The placeholder has three levels: the general text, over it the industry's, and over
        // both the override held by the draft.
        QCOMPARE(page->submitFlow()->placeholderText(), QStringLiteral("写下此刻的灵感咒语…"));
        // Which industry this is does not matter, as the expected text is computed from the same
        // entry.
        const NRIndustry food = IndustryCatalog::demoIndustries().at(1);
        appState->enterIndustry(food, *draft);
        QCOMPARE(page->submitFlow()->placeholderText(), IndustryCatalog::promptPlaceholder(food));
        draft->setPromptPlaceholderOverride(QStringLiteral("描述你想修改的地方"));
        QCOMPARE(page->submitFlow()->placeholderText(), QStringLiteral("描述你想修改的地方"));
        // Two spaces hide the placeholder because the field is not blank, yet they count as an
        // empty prompt, so there is nothing to generate.
        draft->setPrompt(QStringLiteral("  "));
        QVERIFY(!page->submitFlow()->showPlaceholder());
        QVERIFY(page->submitFlow()->promptEmpty());
        QVERIFY(!page->submitFlow()->canGenerate());
    }

    void capsuleTitles_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("size");
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("references");
        QTest::addColumn<QString>("sizeTitle");
        QTest::addColumn<QString>("countTitle");
        QTest::addColumn<QString>("referenceTitle");
        QTest::newRow("fresh") << "seedream-lite"
                               << "1024x1024" << 1 << 0 << "1:1 · 1K"
                               << "1 张"
                               << "参考图";
        // For this engine the summary gives the ratio with the pixels, where the seedream rows
        // give the ratio with a clarity such as 1K or 2K.
        QTest::newRow("gpt 3:2") << "gpt-image-2.5"
                                 << "1536x1024" << 4 << 3 << "3:2 · 1536×1024"
                                 << "4 张"
                                 << "参考 ×3";
        // A size that is not among the engine's own has no ratio to name, so the title falls back
        // to the bare dimensions.
        QTest::newRow("gpt unknown size") << "gpt-image-2.5"
                                          << "2048x2048" << 2 << 1 << "2048×2048"
                                          << "2 张"
                                          << "参考 ×1";
        QTest::newRow("seedream 16:9 2K") << "seedream-pro"
                                          << "2560x1440" << 1 << 0 << "16:9 · 2K"
                                          << "1 张"
                                          << "参考图";
    }
    void capsuleTitles()
    {
        QFETCH(QString, engine);
        QFETCH(QString, size);
        QFETCH(int, n);
        QFETCH(int, references);
        draft->setModel(engine);
        if (engine != "gpt-image-2.5") {
            draft->replicate(QString(), engine, size);
        } else {
            draft->setSizeId(size);
        }
        draft->setN(n);
        // The title depends on the number of images alone, so one dummy repeated is enough; zero
        // gives an empty list and the plain title.
        draft->setReferenceImages(QList<EncodedImage>(references, EncodedImage { QByteArray("x"), "image/jpeg" }));
        QTEST(page->submitFlow()->sizeSummary(), "sizeTitle");
        QTEST(page->submitFlow()->countTitle(), "countTitle");
        QTEST(page->submitFlow()->referenceTitle(), "referenceTitle");
        QCOMPARE(page->submitFlow()->engineLabel(), brandedModelName(engine));
    }

    void generateTitleCarriesTheEstimate()
    {
        QCOMPARE(page->submitFlow()->generateTitle(), QStringLiteral("成像 · 10 积分"));
        // Two images for 30 credits is 15 apiece, against 10 for the single 1024x1024 image above:
        // both size and count enter the estimate.
        draft->replicate(QString(), "seedream-lite", "2048x2048");
        draft->setN(2);
        QCOMPARE(page->submitFlow()->generateTitle(), QStringLiteral("成像 · 30 积分"));
    }

    void stageSide_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("side");
        // The side is no plain margin off the stage: 512 is 88 less than 600, but the same margin
        // would give 812 for the next row and 112 for the last, where 620 and 180 are expected.
        QTest::newRow("700x600") << 700.0 << 600.0 << 512.0;
        QTest::newRow("1200x900") << 1200.0 << 900.0 << 620.0;
        QTest::newRow("200x200") << 200.0 << 200.0 << 180.0;
    }
    void stageSide()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QTEST(page->stageSide(w, h), "side");
    }

    // Submit flow --------------------------------------------------------------

    void promptLimitCountsUserPerceivedCharacters_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("sent");
        // The limit is inclusive: 4,000 characters go out and one more is refused.
        QTest::newRow("4000") << 4000 << true;
        QTest::newRow("4001") << 4001 << false;
    }
    void promptLimitCountsUserPerceivedCharacters()
    {
        QFETCH(int, length);
        QFETCH(bool, sent);
        signIn();
        // Routed in both rows, so a prompt that slipped past the limit would be answered and show
        // up in the count.
        service.route("POST", "/api/generate", FakeReply::ok(submitted("g1")));
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        // The spaces and the newline make 4,003 characters of the 4,000 row, which is still sent:
        // the limit applies to the trimmed prompt.
        draft->setPrompt(QStringLiteral("  ") + graphemes(length) + QStringLiteral("\n"));
        awaitTask(page->submitFlow()->submit());
        QCOMPARE(submits(), sent ? 1 : 0);
        if (sent) {
            QCOMPARE(page->submitFlow()->errorText(), QString());
        } else {
            // A refusal is told twice, in the console's own error text and in an error toast.
            QCOMPARE(page->submitFlow()->errorText(), QStringLiteral("prompt 超长（上限 4000 字符），请精简后重试"));
            QCOMPARE(ToastCenter::shared().text(), QStringLiteral("prompt 超长（上限 4000 字符），请精简后重试"));
            QVERIFY(ToastCenter::shared().isError());
        }
        QVERIFY(!draft->isSubmitting());
    }

    // A prompt of emoji is more than its editor lays out again at every key
    // quickly: the editor holds its end, the note under it counts the rest,
    // and the draft holds the whole text, edited there, counted against the
    // limit and submitted. A short prompt is shown whole, without a note.
    void longPromptIsKeptWhole_data()
    {
        QTest::addColumn<bool>("negative");
        QTest::newRow("prompt") << false;
        QTest::newRow("negative prompt") << true;
    }
    void longPromptIsKeptWhole()
    {
        QFETCH(bool, negative);
        // The cast gives both branches one type, so the same steps can run on either editor.
        EditorText* text = negative ? static_cast<EditorText*>(page->industryMode()->negativeText())
                                    : page->submitFlow()->promptText();
        // Writing and reading go through the draft, not the editor, so the checks below show what
        // would be submitted.
        const auto setHeld = [this, negative](const QString& held) {
            negative ? draft->setNegativePrompt(held) : draft->setPrompt(held);
        };
        const auto held = [this, negative] { return negative ? draft->negativePrompt() : draft->prompt(); };

        setHeld(QStringLiteral("一只猫"));
        QCOMPARE(text->shownInput(), QStringLiteral("一只猫"));
        QCOMPARE(text->hiddenNote(), QString());

        const QString long4000 = emoji(4000);
        setHeld(long4000);
        // shownStart() is an offset in UTF-16 units into the draft's text, at which the part held
        // by the editor begins.
        QVERIFY(text->shownStart() > 0);
        QVERIFY(text->shownInput().size() <= 400);
        QVERIFY(text->shownInput() == long4000.sliced(text->shownStart()));
        // The note counts characters, and an emoji is two units, hence the halving. Were the last
        // 400 of the 8,000 units shown, the start would be 7,600 and the note would say 3,800,
        // grouped as the Chinese locale does.
        QCOMPARE(text->hiddenNote(),
            QStringLiteral("前面另有 %1 字未显示，生成时一并提交")
                .arg(QLocale(QLocale::Chinese).toString(text->shownStart() / 2)));
        // Typing at the end of what the editor holds.
        text->editorEdited(text->shownInput() + QLatin1Char('a'));
        // The editor reports just its own part; the hidden beginning has to be put back in front
        // of it, or an edit at the end would cut the draft down to what is visible.
        QVERIFY(held() == long4000 + QLatin1Char('a'));
        if (!negative) {
            signIn();
            service.route("POST", "/api/generate", FakeReply::ok(submitted("g1")));
            service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
            awaitTask(page->submitFlow()->submit());
            // The added letter makes 4,001 characters, so the hidden part is counted against the
            // limit and nothing is sent.
            QCOMPARE(submits(), 0);
            QCOMPARE(page->submitFlow()->errorText(), QStringLiteral("prompt 超长（上限 4000 字符），请精简后重试"));
            // Removes the "a", which is a single unit; taking one unit off an emoji would split
            // its surrogate pair. The text is back at 4,000 characters and passes.
            text->editorEdited(text->shownInput().chopped(1));
            awaitTask(page->submitFlow()->submit());
            QCOMPARE(submits(), 1);
            QVERIFY(service.requestsTo("POST", "/api/generate").constFirst().jsonBody().value("prompt").toString()
                == long4000);
            // An accepted submit empties the prompt, so clearing is left to the negative row.
            return;
        }
        // "清除" empties it all.
        text->clearInput();
        // The hidden beginning must go as well, not just the part in the editor.
        QCOMPARE(held(), QString());
    }

    // The prompt a draft holds when the page takes it up (restored from the
    // last run, say) is where editing starts: undo does not empty it. A
    // change the draft makes itself later (a work replicated) can be undone.
    void draftsPromptStartsTheEditing()
    {
        // The prompt is set before the page gets the draft, which is what makes it the starting
        // point rather than an undoable change.
        auto restored = std::make_unique<CreateDraft>();
        restored->setPrompt(QStringLiteral("一只猫"));
        page->setDraft(restored.get());
        EditorText* text = page->submitFlow()->promptText();
        QCOMPARE(text->input(), QStringLiteral("一只猫"));
        // undo() returns false when there is no step to take back, and the draft's text stays as
        // it was.
        QVERIFY(!text->undo());
        QCOMPARE(restored->prompt(), QStringLiteral("一只猫"));
        restored->setPrompt(QStringLiteral("一只狗"));
        QVERIFY(text->undo());
        QCOMPARE(restored->prompt(), QStringLiteral("一只猫"));
        // `restored` is destroyed at the end of this test, so the page is handed back the draft
        // that lives until cleanup().
        page->setDraft(draft.get());
    }

    // A paste is judged by the field's rule over the whole text, the part
    // its editor does not show included, whether the editor would draw it
    // quickly or not; one that is taken is the draft's whole.
    void pastesAreJudgedOverTheWholeText_data()
    {
        QTest::addColumn<bool>("negative");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("refusal");
        // The prompt has two bounds: a paste may take it past the 4,000 that submit() accepts, up
        // to 8,000 characters. The negative prompt stops at 4,000 already when pasting.
        const QString beyondCeiling = QStringLiteral("粘贴后 prompt 将超过 8000 字符（上限 4000 字符），未粘贴");
        const QString negativeFull = QStringLiteral("粘贴后将超过此栏上限 4000 字，未粘贴");
        QTest::newRow("prompt: 4,000 emoji") << false << "" << emoji(4000) << "";
        QTest::newRow("prompt: 8,001 letters, quick to draw") << false << "" << QString(8001, u'a') << beyondCeiling;
        // 4,000 + 4,001 = 8,001, one beyond the ceiling; the row after it reaches 8,000 exactly
        // and is taken. Both depend on counting the emoji that the editor hides.
        QTest::newRow("prompt: 4,001 letters after 4,000 emoji")
            << false << emoji(4000) << QString(4001, u'a') << beyondCeiling;
        QTest::newRow("prompt: 4,000 letters after 4,000 emoji") << false << emoji(4000) << QString(4000, u'a') << "";
        QTest::newRow("negative: 4,000 emoji") << true << "" << emoji(4000) << "";
        // 3,999 + 2 = 4,001: the paste is refused whole, not cut down to the one letter that would
        // still fit.
        QTest::newRow("negative: two letters after 3,999 emoji") << true << emoji(3999) << "ab" << negativeFull;
        QTest::newRow("negative: 4,001 letters, quick to draw") << true << "" << QString(4001, u'a') << negativeFull;
    }
    void pastesAreJudgedOverTheWholeText()
    {
        QFETCH(bool, negative);
        QFETCH(QString, held);
        QFETCH(QString, pasted);
        QFETCH(QString, refusal);
        // Clears what was remembered of texts drawn by earlier rows, so that the outcome does not
        // depend on the order of the rows.
        DrawCost::forgetDrawn();
        EditorText* text = negative ? static_cast<EditorText*>(page->industryMode()->negativeText())
                                    : page->submitFlow()->promptText();
        negative ? draft->setNegativePrompt(held) : draft->setPrompt(held);
        QGuiApplication::clipboard()->setText(pasted);
        // The position is one in the editor's part, not in the draft's text; for a long held text
        // the two differ. Equal start and end mean an empty selection.
        const int end = int(text->shownInput().size());
        const bool taken = text->paste(end, end);
        const QString whole = negative ? draft->negativePrompt() : draft->prompt();
        if (!refusal.isEmpty()) {
            // A refused paste returns true as well: the value says that the paste was dealt with,
            // not that the text went in. The toast and the unchanged draft show the refusal.
            QVERIFY(taken);
            QCOMPARE(ToastCenter::shared().text(), refusal);
            QVERIFY(ToastCenter::shared().isError());
            QVERIFY(whole == held);
            return;
        }
        QCOMPARE(ToastCenter::shared().text(), QString());
        QVERIFY(taken);
        QVERIFY(whole == held + pasted);
        // The rows that are taken all end up longer than what the editor holds, so part of the
        // text must be hidden.
        QVERIFY(text->shownStart() > 0);
    }

    void doubleSubmitSendsOneJob()
    {
        signIn();
        // The first answer is held back to keep the submit in flight. The second is there so that
        // a surplus request would be served and counted.
        service.routeSequence(
            "POST", "/api/generate", { FakeReply::ok(submitted("g1")).heldBack(), FakeReply::ok(submitted("g2")) });
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(90)));
        draft->setPrompt(QStringLiteral("一只猫"));
        // Not awaited: the submitting flag must be up as soon as submit() returns, before any
        // answer has come.
        auto first = page->submitFlow()->submit();
        QVERIFY(draft->isSubmitting());
        QVERIFY(!page->submitFlow()->canGenerate());
        QVERIFY(service.waitForHeld("POST", "/api/generate"));
        // Tries the three ways to submit while the first is in flight. The awaited one has to
        // finish by itself, as the held answer is released only afterwards.
        page->submitFlow()->commandReturn();
        page->submitFlow()->startSubmit();
        awaitTask(page->submitFlow()->submit());
        QVERIFY(service.release("POST", "/api/generate"));
        awaitTask(std::move(first));
        // Lets the service catch up before the count, so that a surplus request still on its way
        // would be seen.
        QVERIFY(fixture.sync());
        QCOMPARE(submits(), 1);
        QVERIFY(!draft->isSubmitting());
    }

    void successShowsTheChargeAndSelectsTheJob()
    {
        signIn();
        service.route("POST", "/api/generate", FakeReply::ok(submitted("g7", 30)));
        service.route("GET", "/api/auth/me", FakeReply::ok(meData(70)));
        draft->setPrompt(QStringLiteral("海边日落"));
        // The reference image and the placeholder override are set so that their clearing after
        // success can be observed.
        draft->setReferenceImages({ EncodedImage { QByteArray("\xFF\xD8jpeg", 6), "image/jpeg" } });
        draft->setPromptPlaceholderOverride(QStringLiteral("描述你想修改的地方"));
        QSignalSpy focus(page.get(), &CreatePageController::promptFocusRequested);
        awaitTask(page->submitFlow()->submit());
        QCOMPARE(page->selection()->sessionGenIds(), QStringList { "g7" });
        // A queued job has no image yet and stands on the stage as a single frame "#0"; frames
        // with an image are named "#img0", "#img1" and so on.
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("g7#0"));
        QCOMPARE(draft->prompt(), QString());
        QCOMPARE(draft->referenceCount(), 0);
        QVERIFY(!draft->promptPlaceholderOverride());
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus.at(0).at(0).toBool(), false);
        const auto notice = ChargeNoticeCenter::shared().current();
        // Checked before it is dereferenced, since there may be no current notice.
        QVERIFY(notice);
        QCOMPARE(notice->title, QStringLiteral("已加入成像槽"));
        QCOMPARE(notice->headline, QStringLiteral("本次消耗 30 积分"));
        // The arguments repeat the draft as it was when submitted, as it has been emptied by now;
        // the last one stands for the reference image.
        QCOMPARE(notice->subline,
            QStringLiteral("Sorvex·Skarn Lite · ")
                + NRPricing::surchargeNotes(NRModel::seedreamLite, "1024x1024", 1, true).join(" · "));
        QVERIFY(!notice->demo);
        // One reading of the account after the submit. The 70 comes from the service's answer and
        // replaces the 100 read at sign-in.
        QCOMPARE(service.count("GET", "/api/auth/me"), 1);
        QCOMPARE(appState->credits()->balance, 70);
        QVERIFY(!draft->isSubmitting());
    }

    void demoSubmitChargesNothing()
    {
        appState->enterDemoMode();
        draft->setPrompt(QStringLiteral("演示"));
        awaitTask(page->submitFlow()->submit());
        const auto notice = ChargeNoticeCenter::shared().current();
        QVERIFY(notice);
        QCOMPARE(notice->title, QStringLiteral("演示模式"));
        QCOMPARE(notice->headline, QStringLiteral("不扣积分"));
        // Just the ending is compared, because the engine and any surcharge notes come before it.
        QVERIFY(notice->subline.endsWith(QStringLiteral(" · 登录后按价扣积分")));
        QVERIFY(notice->demo);
        // The whole submit stays local: no request of any kind has been made, which is also why
        // this test needs no routes.
        QCOMPARE(service.requests().size(), 0);
        QVERIFY(!draft->isSubmitting());
    }

    void failures_data()
    {
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("shortage");
        // A shortage is recognised by the status or by the words. This message has neither 积分不足
        // nor 余额不足, so the 402 alone decides; the next two rows have other statuses and are
        // decided by their text.
        QTest::newRow("402") << FakeReply::fail(402, "请先充值") << "请先充值" << true;
        QTest::newRow("积分不足") << FakeReply::fail(400, "积分不足，请充值") << "积分不足，请充值" << true;
        QTest::newRow("余额不足 on 500") << FakeReply::fail(500, "账户余额不足") << "账户余额不足" << true;
        QTest::newRow("other") << FakeReply::fail(500, "引擎繁忙") << "引擎繁忙" << false;
        // Only the service's own refusal speaks of credits: an unreadable 402
        // page is shown as what it is.
        QTest::newRow("unreadable 402") << FakeReply::text(402, "<html>payment</html>")
                                        << "服务返回了无法识别的数据（HTTP 402），请稍后重试" << false;
    }
    void failures()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, message);
        QFETCH(bool, shortage);
        signIn();
        service.route("POST", "/api/generate", reply);
        draft->setPrompt(QStringLiteral("一只猫"));
        awaitTask(page->submitFlow()->submit());
        // A shortage opens its own dialog and leaves both the error text and the toast empty, so
        // the user is not told the same thing twice.
        QCOMPARE(page->submitFlow()->insufficientCreditsOpen(), shortage);
        if (shortage) {
            QCOMPARE(page->submitFlow()->insufficientCreditsText(), message);
            QCOMPARE(page->submitFlow()->errorText(), QString());
            QCOMPARE(ToastCenter::shared().text(), QString());
            page->submitFlow()->goRecharge();
            QVERIFY(!page->submitFlow()->insufficientCreditsOpen());
            QVERIFY(RechargeCenter::shared().isOpen());
            // The recharge centre is shared by the process and would otherwise stay open into the
            // next test.
            RechargeCenter::shared().close();
        } else {
            QCOMPARE(page->submitFlow()->errorText(), message);
            QCOMPARE(ToastCenter::shared().text(), message);
            QVERIFY(ToastCenter::shared().isError());
        }
        QCOMPARE(draft->prompt(), QStringLiteral("一只猫"));
        QVERIFY(!draft->isSubmitting());
        // The service refused, so nothing was charged and the balance is not read again, unlike
        // after an answer that got lost.
        QCOMPARE(service.count("GET", "/api/auth/me"), 0);
    }

    // The service takes the submit, makes the job and closes the kept-alive
    // connection without a word: one submit, words that say the outcome is
    // unknown, the prompt kept, the job in the list, the balance read again.
    void lostAnswerIsToldTrulyAndTheJobShows()
    {
        signIn();
        // Starts from a known empty list, so that the job found at the end must come from a
        // refresh made after the submit.
        loadJobs({});
        service.route("POST", "/api/generate", FakeReply::unanswered());
        service.route("GET", "/api/generate", FakeReply::ok(FakeImage::list({ FakeImage::job("g9", "queued") })));
        service.route("GET", "/api/auth/me", FakeReply::ok(meData()));
        draft->setPrompt(QStringLiteral("一只猫"));
        awaitTask(page->submitFlow()->submit());
        QVERIFY(fixture.sync());

        // The request is not repeated by itself: the first may have created a job, and a second
        // could create and charge another.
        QCOMPARE(submits(), 1);
        const QString told
            = QStringLiteral("网络中断，提交已发出但未收到答复；若任务已创建，会出现在作品列表中，请确认后再提交");
        QCOMPARE(page->submitFlow()->errorText(), told);
        QCOMPARE(ToastCenter::shared().text(), told);
        QVERIFY(!page->submitFlow()->insufficientCreditsOpen());
        QCOMPARE(draft->prompt(), QStringLiteral("一只猫"));
        QVERIFY(!draft->isSubmitting());
        QCOMPARE(store->generations().size(), 1);
        QCOMPARE(store->generations().first().id, QStringLiteral("g9"));
        QCOMPARE(service.count("GET", "/api/auth/me"), 1);
    }

    // Stage --------------------------------------------------------------------

    void jobThatSucceedsTakesOverTheStage()
    {
        signIn();
        loadJobs({ job("a", "rendering"), job("b", "succeeded", 2), job("c", "failed") });
        // With nothing selected the stage shows the first frame of the list.
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("a#0"));
        page->selection()->selectFrame("b#img1");
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("b#img1"));
        // "a" goes from rendering to succeeded and takes the stage, even from a frame that was
        // picked by hand.
        store->applyUpdate(decoded(job("a", "succeeded", 2)));
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("a#img0"));
        page->selection()->selectFrame("b#img0");
        // "a" had already succeeded, so a further image in it does not pull the stage away again.
        store->applyUpdate(decoded(job("a", "succeeded", 3)));
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("b#img0"));
        // Nor does a job that goes from failed to succeeded: what counts is finishing after being
        // in progress.
        store->applyUpdate(decoded(job("c", "succeeded", 1)));
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("b#img0"));
    }

    void refreshWithNewJobsFallsBackToTheFirstFrame()
    {
        signIn();
        loadJobs({ job("a", "succeeded", 1) });
        page->selection()->selectFrame("a#img0");
        // "a" is gone from the second list, so its frame can't stay selected. The new first frame
        // is stored as the selection itself, not merely shown for lack of one.
        loadJobs({ job("x", "succeeded", 1), job("y", "rendering") });
        QCOMPARE(page->selection()->selectedFrameId(), QStringLiteral("x#img0"));
    }

    void tabChangeResetsTheStage()
    {
        signIn();
        loadJobs({ job("a", "succeeded", 1), job("b", "succeeded", 1) });
        page->selection()->selectFrame("b#img0");
        appState->setCreateTab(CreateTab::Video);
        appState->setCreateTab(CreateTab::Image);
        // The selection is emptied by leaving the tab, and the current frame then falls back to
        // the first one: selectedFrameId() may be empty while currentFrameId() is not.
        QCOMPARE(page->selection()->selectedFrameId(), QString());
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("a#img0"));
    }

    void tapOpensFinishedJobsOnly()
    {
        signIn();
        loadJobs({ job("q", "queued"), job("f", "failed") });
        page->selection()->frameTapped("q#0");
        // Tapping a job that is still queued selects its frame but opens no detail.
        QCOMPARE(page->selection()->currentFrameId(), QStringLiteral("q#0"));
        QVERIFY(!page->selection()->detailGen());
        page->selection()->frameTapped("f#0");
        // A failed job counts as finished here, so its detail opens.
        QCOMPARE(page->selection()->detailGen()->id, QStringLiteral("f"));
    }

    void demoFocusComesASecondAfterTheRefresh()
    {
        appState->enterDemoMode();
        page->setLaunchArguments({ "sorvex", "-demoFocus" });
        QSignalSpy focus(page.get(), &CreatePageController::promptFocusRequested);
        // Not awaited yet: the task waits on the fixture's clock, which moves only when the lines
        // below advance it.
        auto task = page->start();
        QCOMPARE(focus.size(), 0);
        // 999 + 1 milliseconds pin the delay down to exactly one second.
        fixture.clock().advance(999);
        QCOMPARE(focus.size(), 0);
        fixture.clock().advance(1);
        awaitTask(std::move(task));
        QCOMPARE(focus.size(), 1);
        QVERIFY(!page->selection()->currentFrameId().isEmpty());
    }

    void newGenerationBringsTheImageTab()
    {
        appState->setCreateTab(CreateTab::Video);
        QSignalSpy focus(page.get(), &CreatePageController::promptFocusRequested);
        // Checked right after posting, without a wait: the page switches the tab and asks for the
        // focus before post() returns.
        NotificationCenter::shared().post(NRNotification::newGeneration);
        QCOMPARE(appState->createTab(), CreateTab::Image);
        QCOMPARE(focus.size(), 1);
    }

    void menuPasteOnlyOnTheImageTab()
    {
        appState->setCreateTab(CreateTab::Video);
        NotificationCenter::shared().post(NRNotification::pasteReferenceImage);
        QCOMPARE(ToastCenter::shared().text(), QString());
        appState->setCreateTab(CreateTab::Image);
        NotificationCenter::shared().post(NRNotification::pasteReferenceImage);
        // The message proves that the paste was attempted, as the clipboard holds no image; on the
        // video tab the same notification left no trace.
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("剪贴板中没有图片"));
    }

    // Panels and industry mode -------------------------------------------------

    void engineChangeNotice_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("newSize");
        QTest::addColumn<QString>("toast");
        // An engine without the ratio takes the one nearest in shape, in the
        // clarity it starts with: the notice's "nearest" is true.
        QTest::newRow("16:9 to gpt") << "seedream-lite"
                                     << "2560x1440"
                                     << "gpt-image-2.5"
                                     << "1536x1024"
                                     << "Sorvex·Opalen Max 不支持 16:9，已切换到最接近的 3:2 档";
        // The size goes by the ratio it is offered under: 768x1344 is 4:7 in exact pixels, but the
        // notice speaks of 9:16.
        QTest::newRow("9:16 to gpt") << "seedream-pro"
                                     << "768x1344"
                                     << "gpt-image-2.5"
                                     << "1024x1536"
                                     << "Sorvex·Opalen Max 不支持 9:16，已切换到最接近的 2:3 档";
        QTest::newRow("2:3 to lite") << "gpt-image-2.5"
                                     << "1024x1536"
                                     << "seedream-lite"
                                     << "1024x1360"
                                     << "Sorvex·Skarn Lite 不支持 2:3，已切换到最接近的 3:4 档";
        // The ratio exists in the new engine, so losing the 2K clarity changes the size without a
        // notice.
        QTest::newRow("1:1 2K to gpt") << "seedream-lite"
                                       << "2048x2048"
                                       << "gpt-image-2.5"
                                       << "1024x1024"
                                       << "";
        QTest::newRow("3:2 to pro") << "gpt-image-2.5"
                                    << "1536x1024"
                                    << "seedream-pro"
                                    << "1360x1024"
                                    << "Sorvex·Veyl Pro 不支持 3:2，已切换到最接近的 4:3 档";
        // A size that the new engine offers too is kept as it is.
        QTest::newRow("lite to pro") << "seedream-lite"
                                     << "2560x1440"
                                     << "seedream-pro"
                                     << "2560x1440"
                                     << "";
    }
    void engineChangeNotice()
    {
        QFETCH(QString, from);
        QFETCH(QString, size);
        QFETCH(QString, to);
        // Puts the draft on the old engine and size in one step, so that the toast can come only
        // from the switch below.
        draft->replicate(QString(), from, size);
        page->panels()->selectEngine(to);
        QCOMPARE(draft->model(), to);
        QTEST(draft->sizeId(), "newSize");
        QTEST(ToastCenter::shared().text(), "toast");
    }

    // The nearest ratio is the nearest in shape (width over height on a
    // logarithmic scale), whatever the order of the offer.
    void nearestRatio_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("nearest");
        const QStringList gpt { "1:1", "3:2", "2:3" };
        const QStringList seedream { "1:1", "3:4", "4:3", "16:9", "9:16" };
        // The distance is the difference of the logarithms: ln(16/9) = 0.575 and ln(3/2) = 0.405
        // are 0.17 apart, while 1:1, at 0, is 0.575 away.
        QTest::newRow("16:9 among gpt") << gpt << "16:9"
                                        << "3:2";
        QTest::newRow("9:16 among gpt") << gpt << "9:16"
                                        << "2:3";
        QTest::newRow("4:3 among gpt") << gpt << "4:3"
                                       << "3:2";
        QTest::newRow("3:4 among gpt") << gpt << "3:4"
                                       << "2:3";
        // ln(3/2) = 0.405 lies 0.12 from 4:3 (0.288) and 0.17 from 16:9 (0.575), so the squarer
        // neighbour wins.
        QTest::newRow("3:2 among seedream") << seedream << "3:2"
                                            << "4:3";
        QTest::newRow("2:3 among seedream") << seedream << "2:3"
                                            << "3:4";
        QTest::newRow("21:9 among seedream") << seedream << "21:9"
                                             << "16:9";
        QTest::newRow("offered itself") << seedream << "16:9"
                                        << "16:9";
        // Both are ln 2 away, and a tie goes to the one offered first. On a plain scale 1:2 would
        // win, being 0.5 away against 1.
        QTest::newRow("1:1 between 2:1 and 1:2, the first") << QStringList { "2:1", "1:2" } << "1:1"
                                                            << "2:1";
        // Text that is no ratio, a side of zero and an empty offer have no nearest ratio, and the
        // result is an empty string.
        QTest::newRow("no ratio") << gpt << "wide"
                                  << "";
        QTest::newRow("zero side") << gpt << "0:1"
                                   << "";
        QTest::newRow("nothing offered") << QStringList {} << "16:9"
                                         << "";
    }
    void nearestRatio()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, ratio);
        QTEST(CreateConsole::nearestRatio(offered, ratio), "nearest");
    }

    void countStaysWithinOneToFour()
    {
        // A count outside the range is moved to the nearer end, not ignored: 0 becomes 1, and 9
        // becomes 4 rather than leaving the 1.
        page->panels()->setCount(0);
        QCOMPARE(draft->n(), 1);
        page->panels()->setCount(9);
        QCOMPARE(draft->n(), 4);
    }

    void removingTheLastReferenceClearsTheOverride()
    {
        draft->setReferenceImages(QList<EncodedImage>(2, EncodedImage { QByteArray("x"), "image/jpeg" }));
        draft->setPromptPlaceholderOverride(QStringLiteral("改图"));
        // Index 0 is removed twice because the second image moves up into its place. The override
        // stays while a reference is left.
        page->panels()->removeReference(0);
        QVERIFY(draft->promptPlaceholderOverride());
        page->panels()->removeReference(0);
        QVERIFY(!draft->promptPlaceholderOverride());
    }

    void industryMode()
    {
        appState->enterDemoMode();
        // The industries must be loaded first, since enterIndustry() is given just a name to look
        // up.
        awaitTask(industries->fetch(true, false));
        // Opened beforehand, so that entering an industry can be seen to close the panel.
        page->panels()->setActivePanel("industry");
        page->industryMode()->enterIndustry("ecommerce");
        QVERIFY(page->industryMode()->industryActive());
        QCOMPARE(page->panels()->activePanel(), QString());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已进入电商行业模式"));
        QCOMPARE(page->industryMode()->styleChips().size(), 4);
        QCOMPARE(page->industryMode()->negativeCapsuleTitle(), QStringLiteral("负面词：变形、模糊、水印、文字乱码"));
        draft->setPrompt(QStringLiteral("  精华液 \n"));
        page->industryMode()->appendStylePrompt(QStringLiteral("卖点海报"));
        // The prompt's outer whitespace is trimmed before the style is joined on with a full-width
        // comma.
        QCOMPARE(draft->prompt(), QStringLiteral("精华液，卖点海报"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已追加「卖点海报」"));
        page->industryMode()->exitIndustry();
        QVERIFY(!page->industryMode()->industryActive());
        QVERIFY(!draft->industrySlug());
        // Leaving the mode clears the industry but keeps the negative prompt it filled in, so that
        // text goes on applying in the general mode.
        QCOMPARE(draft->negativePrompt(), QStringLiteral("变形、模糊、水印、文字乱码"));
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已退出行业模式，回到通用模式"));
    }

    void negativeCapsuleAndSheet()
    {
        // Whitespace alone counts as no negative prompt: the capsule shows its bare name and there
        // is nothing to clear.
        draft->setNegativePrompt(QStringLiteral("  \n"));
        QCOMPARE(page->industryMode()->negativeCapsuleTitle(), QStringLiteral("负面词"));
        QCOMPARE(page->industryMode()->negativeCapsuleAccessibleName(), QStringLiteral("负面提示词，点按填写"));
        QVERIFY(!page->industryMode()->negativeClearable());
        draft->setNegativePrompt(QStringLiteral(" 水印 "));
        QCOMPARE(page->industryMode()->negativeCapsuleAccessibleName(), QStringLiteral("负面提示词：水印，点按编辑"));
        QVERIFY(page->industryMode()->negativeClearable());
        // The capsule's line shows the start of a long one, which is all laid
        // out at every key in the sheet.
        draft->setNegativePrompt(emoji(4000));
        // The capsule's title is cut to at most 200 units with an ellipsis, out of 8,000, whereas
        // the accessible name carries the full text.
        const QString title = page->industryMode()->negativeCapsuleTitle();
        QVERIFY(title.startsWith(QStringLiteral("负面词：\U0001F600")));
        QVERIFY(title.endsWith(u'…'));
        QVERIFY(title.size() <= 200);
        QVERIFY(page->industryMode()->negativeCapsuleAccessibleName().contains(emoji(4000)));
        page->industryMode()->clearNegativePrompt();
        QCOMPARE(draft->negativePrompt(), QString());
        QCOMPARE(ToastCenter::shared().text(), QStringLiteral("已清空负面词"));
    }

    void industryListText()
    {
        // Before the first fetch an empty list means loading; after an answer without entries it
        // means that there are none.
        QCOMPARE(page->industryMode()->industryListText(), QStringLiteral("行业方案加载中…"));
        service.route("GET", "/api/industries", FakeReply::ok(QJsonObject { { "industries", QJsonArray {} } }));
        awaitTask(industries->fetch(false, false));
        QCOMPARE(page->industryMode()->industryListText(), QStringLiteral("暂无可用行业方案"));
    }
};

SORVEX_TEST_MAIN(CreatePageTest)
#include "tst_createpage.moc"

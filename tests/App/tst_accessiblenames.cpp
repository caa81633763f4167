/*
 * Checks that what the pages draw can also be read through Qt's accessibility interfaces. The
 * helpers flatten a window's accessibility tree into plain `Entry` copies that the tests filter by
 * name, or walk it for a live interface when a test has to press something or follow a value. A
 * test starts either the whole window through `RoadRun` or a piece of QML through `QmlHarness`,
 * and its data comes from demo mode, the fixture's routes or objects it fills itself. Since pages
 * fill in over time, a test waits for an entry to appear before it compares role, state or
 * description. Routes are set before the application is made.
 */
#include "Await.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/Design/ChargeNoticeCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/GalleryStore.h"
#include "Features/Copilot/CopilotPageController.h"
#include "Features/Copilot/CopilotPageFixtures.h"
#include "Features/Copilot/CopilotStore.h"
#include "Features/Fold/FoldStore.h"
#include "Features/Settings/ByokSettingsCard.h"
#include "Features/Stage/StageKit.h"
#include "Features/Video/VideoPageRules.h"
#include "Features/Video/VideoStageKit.h"
#include "Shared/APIModels/Jobs.h"
#include "Shared/NRFormat.h"

#include <QAccessible>
#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

// A statically linked QML module's plugin has to be referenced by its class name, or the linker
// may drop it and the module's types would not be found.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

namespace {
// An upper limit in milliseconds, not a delay: the waiting macros go on as soon as their condition
// holds.
constexpr int kWait = SORVEX_TEST_WAIT_MS;

/// One entry of the window's accessibility tree, as a screen reader reads it.
struct Entry {
    // The fields are copied values, so an entry stays readable after its item is gone, but nothing
    // can be pressed through it; `visibleRead` finds the live interface for that.
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
    QAccessible::State state;
    QString description;
    QStringList pressKeys; // the keys of its press action
};

// Appends `iface` and then its descendants, a parent before its children and siblings in order.
// Invisible entries are included, and the callers filter them. A null or invalid interface is
// skipped with all below it while its siblings go on, and the depth limit ends the walk on a tree
// that nests without end.
void collect(QAccessibleInterface* iface, QList<Entry>& out, int depth = 0)
{
    if (!iface || !iface->isValid() || depth > 256)
        return;
    // An interface may offer no actions at all; it then gets an empty key list, the same as a
    // press action without a shortcut.
    QAccessibleActionInterface* actions = iface->actionInterface();
    // The entry is filled by position, so the order here has to follow the order of the fields in
    // `Entry`.
    out.append({ iface->text(QAccessible::Name), iface->role(), iface->state(), iface->text(QAccessible::Description),
        actions ? actions->keyBindingsForAction(QAccessibleActionInterface::pressAction()) : QStringList() });
    for (int i = 0; i < iface->childCount(); ++i)
        collect(iface->child(i), out, depth + 1);
}

// A snapshot of the moment. The waiting macros evaluate their condition again on each try, so a
// condition that calls this, directly or through the filters below, sees the window as it has
// become.
QList<Entry> tree(QQuickWindow* window)
{
    QList<Entry> entries;
    collect(QAccessible::queryAccessibleInterface(window), entries);
    return entries;
}

/// The visible entries whose name contains every one of `parts`.
QList<Entry> named(QQuickWindow* window, const QStringList& parts)
{
    QList<Entry> found;
    for (const Entry& entry : tree(window)) {
        // An invisible item can stay in the tree with its name, so without this a text that is not
        // on screen would count as read out.
        if (entry.state.invisible)
            continue;
        // The parts may stand in any order, and each is matched as a substring: "喜欢" and "5" also
        // match "喜欢 15". An empty part is contained in every name, and an empty list of parts
        // matches every visible entry.
        if (std::all_of(parts.begin(), parts.end(), [&](const QString& p) { return entry.name.contains(p); }))
            found.append(entry);
    }
    return found;
}

/// The visible entries named exactly `name`.
QList<Entry> namedExactly(QQuickWindow* window, const QString& name)
{
    QList<Entry> found;
    for (const Entry& entry : tree(window)) {
        // The whole name has to be equal, so "余额" does not find "余额 321"; the ledger test relies
        // on this.
        if (!entry.state.invisible && entry.name == name)
            found.append(entry);
    }
    return found;
}

/// The first visible entry below `iface` named exactly `name`, to act on.
QAccessibleInterface* visibleRead(QAccessibleInterface* iface, const QString& name, int depth = 0)
{
    // The same bounds as in `collect`, so both walks reach the same entries.
    if (!iface || !iface->isValid() || depth > 256)
        return nullptr;
    // The entry itself is tried before its children, so a parent wins over a child of the same
    // name. An invisible entry is not answered, yet the search still goes on below it.
    if (!iface->state().invisible && iface->text(QAccessible::Name) == name)
        return iface;
    for (int i = 0; i < iface->childCount(); ++i) {
        // The interface belongs to Qt's accessibility cache: callers must not delete it, nor keep
        // it longer than the item it describes.
        if (QAccessibleInterface* found = visibleRead(iface->child(i), name, depth + 1))
            return found;
    }
    return nullptr;
}

// Text for failure messages, one visible entry a line with its role as a number: an editable field
// named "API Key" gives "API Key [42]".
QString dump(QQuickWindow* window)
{
    QStringList lines;
    for (const Entry& entry : tree(window)) {
        if (!entry.name.isEmpty() && !entry.state.invisible)
            lines << QStringLiteral("%1 [%2]").arg(entry.name).arg(int(entry.role));
    }
    return lines.join(QLatin1Char('\n'));
}

// Turns demo mode on whatever the caller passed; `options` is a copy, so the caller's own stay as
// they were. A caller sets just what it needs besides, such as the section or tab to open.
bool startDemo(RoadRun& run, SorvexApplication::Options options)
{
    options.demoMode = true;
    return run.start(QStringLiteral("light"), options);
}
} // namespace

// What the window draws that carries state is in its accessibility tree, read
// as a screen reader reads it: the video stage's status word, the charge
// notice, the assistant's draft card with its chosen ratio and its
// composer's note of a long text's unshown part, the credits
// ledger, the fold panel editor's counter and note, and the like count of a
// gallery tile.
class AccessibleNamesTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

    /// The assistant in demo mode, signed out, its conversations loaded.
    bool startAssistant(RoadRun& run)
    {
        // Answers a bool because QVERIFY returns without a value and so cannot stand in this
        // function; the calling test verifies the answer and stops there.
        SorvexApplication::Options options;
        options.section = AppSection::Copilot;
        fixture.service.route("GET", "/api/auth/me", FakeReply::fail(401, QStringLiteral("未登录")));
        // The order matters: when the start fails, the expression ends before `run.app` is used.
        return startDemo(run, options)
            && QTest::qWaitFor([&run] { return run.app->copilotStore()->sessionsLoaded(); }, kWait);
    }

private Q_SLOTS:
    // No screen reader runs during a test, so accessibility is switched on by hand, before the
    // first window is made; Qt Quick does part of its accessibility work only while it is active.
    void initTestCase() { QAccessible::setActive(true); }
    // QtTest calls `init` and `cleanup` around each test function and each data row, so no two
    // rows share one begun fixture.
    void init() { beginRoadRow(fixture); }
    void cleanup() { fixture.end(); }

    // Two independent readings of one window: the stage's status word for a sample task, then the
    // notice shown through the shared notice centre.
    void videoStageAndChargeNotice()
    {
        RoadRun run;
        SorvexApplication::Options options;
        options.createTab = CreateTab::Video;
        QVERIFY(startDemo(run, options));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "videoStage"), kWait);
        // A job developing on the stage.
        QQuickItem* stage = findVisible(run.window, "videoStage");
        // The task is set on the item itself, so no job has to be submitted. The stage's state is
        // waited for before its word is looked up.
        stage->setProperty("task", VideoStageKit::sample(QStringLiteral("processing")));
        QTRY_COMPARE_WITH_TIMEOUT(stage->property("stageState").toInt(), int(VideoStageState::Active), kWait);
        // The expected word is worked out from the task the stage now holds, not written out here,
        // so a change of wording in `monoStatus` does not break the test. It must not be empty:
        // every name contains the empty text, and the search would then succeed on any visible
        // entry.
        const QString word = StageKit::monoStatus(stage->property("task").value<VideoTask>().status);
        QVERIFY(!word.isEmpty());
        QTRY_VERIFY2(!named(run.window, { word }).isEmpty(), qPrintable(dump(run.window)));

        ChargeNoticeCenter::shared().show(QStringLiteral("已加入成像槽"), QStringLiteral("本次消耗 225 积分"),
            QStringLiteral("Sorvex引擎 · 5s · 16:9 · 720p"), false, 600);
        // Both texts are asked for in one call, so a single entry has to carry the title and the
        // cost; two entries with one text each would not do.
        QTRY_VERIFY2_WITH_TIMEOUT(
            !named(run.window, { QStringLiteral("已加入成像槽"), QStringLiteral("本次消耗 225 积分") }).isEmpty(),
            qPrintable(dump(run.window)), kWait);
        // Checked last, so that warnings from all the steps above count.
        run.expectNoWarnings();
    }

    // Chooses another ratio in a filled conversation and expects the draft card's heading and the
    // ratio chips to agree on it.
    void draftCardAndRatioChips()
    {
        RoadRun run;
        QVERIFY(startAssistant(run));
        CopilotStore* store = run.app->copilotStore();
        CopilotPageFixtures::populate(store, QStringLiteral("cards"));
        // The chip is clicked as an item on screen, so the conversation is moved before the click.
        conversationToTop(run.window);
        clickVisible(run.window, "ratioChip-3:4");

        // Waits for the heading to carry the chosen ratio. From here on the card has taken the
        // click, so the checks below need no wait of their own.
        QTRY_VERIFY2(
            !named(run.window, { QStringLiteral("咒语已备好（3:4）") }).isEmpty(), qPrintable(dump(run.window)));
        QVERIFY2(!named(run.window, { QStringLiteral("偏暖色调，适合海报") }).isEmpty(), qPrintable(dump(run.window)));
        // The chosen chip and two others: a chip that stayed checked after the choice moved would
        // fail as surely as one that never became checked.
        const QList<std::pair<QString, bool>> chips { { QStringLiteral("比例 1:1"), false },
            { QStringLiteral("比例 3:4"), true }, { QStringLiteral("比例 9:16"), false } };
        for (const auto& [name, checked] : chips) {
            const QList<Entry> found = named(run.window, { name });
            // Exactly one entry for each ratio, so a chip that is read twice, say once as a button
            // and once as its text, fails too.
            QVERIFY2(found.size() == 1, qPrintable(name));
            QVERIFY2(found.first().state.checkable, qPrintable(name));
            // `checked` is a one-bit field of an integer type; the cast gives QCOMPARE two values
            // of the same type.
            QCOMPARE(bool(found.first().state.checked), checked);
        }
        run.expectNoWarnings();
    }

    // The note under the composer that tells how much of a long text is not
    // shown is read out whole, though it may be elided.
    void composerHiddenNote()
    {
        RoadRun run;
        QVERIFY(startAssistant(run));
        auto* page = run.window->findChild<CopilotPageController*>();
        QVERIFY(page);
        // Only has to be long enough to leave a part unshown. The check that the note is not empty
        // fails if 30000 characters no longer do that.
        page->composer()->setInput(QString(30000, u'字'));
        const QString note = page->composer()->hiddenNote();
        QVERIFY(!note.isEmpty());
        // The exact comparison is the point here: a name cut short with an ellipsis would not be
        // equal to the controller's full note.
        QTRY_VERIFY2_WITH_TIMEOUT(!namedExactly(run.window, note).isEmpty(), qPrintable(dump(run.window)), kWait);
        QCOMPARE(namedExactly(run.window, note).first().role, QAccessible::StaticText);
        run.expectNoWarnings();
    }

    // The conversation's scroll bar is named, and tells where the view stands
    // in the conversation: from 0 at its start to 100 at its end.
    void conversationScrollBar()
    {
        RoadRun run;
        QVERIFY(startAssistant(run));
        CopilotStore* store = run.app->copilotStore();
        CopilotPageFixtures::populate(store, QStringLiteral("cards"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(run.window, "messageScrollBar"), kWait);
        QQuickItem* bar = findVisible(run.window, "messageScrollBar");
        // The size is the share of the conversation in view. At 1 everything fits, and its start
        // and end would be the same place.
        QTRY_VERIFY_WITH_TIMEOUT(bar->property("size").toReal() < 1, kWait);
        QAccessibleInterface* read = nullptr;
        // The assignment inside the condition keeps the interface of the try that succeeded, for
        // the checks that follow.
        QTRY_VERIFY2_WITH_TIMEOUT(
            (read = visibleRead(QAccessible::queryAccessibleInterface(run.window), QStringLiteral("对话滚动条"))),
            qPrintable(dump(run.window)), kWait);
        QCOMPARE(read->role(), QAccessible::ScrollBar);
        // Null for an interface that carries no value, so it is checked before it is asked for its
        // range.
        QAccessibleValueInterface* value = read->valueInterface();
        QVERIFY(value);
        QCOMPARE(value->minimumValue().toInt(), 0);
        QCOMPARE(value->maximumValue().toInt(), 100);
        auto* list = qobject_cast<QQuickItem*>(findVisible(run.window, "messageList"));
        QVERIFY(list);
        // As Home and End take it (the list opened at its end holds it until the user moves it).
        QMetaObject::invokeMethod(list, "scrollToStart");
        // `value` is a live interface, unlike an `Entry`, so each try reads the current position
        // without a new search.
        QTRY_COMPARE_WITH_TIMEOUT(value->currentValue().toInt(), 0, kWait);
        // The end comes second, so reaching 100 takes a real move away from 0. The method is
        // called by its name, which the compiler does not check; a wrong name would show as this
        // wait running out.
        QMetaObject::invokeMethod(list, "holdTheEnd");
        QTRY_COMPARE_WITH_TIMEOUT(value->currentValue().toInt(), 100, kWait);
        run.expectNoWarnings();
    }

    // The own-model form's fields are read by their labels; the key's is a
    // password field, named all the same.
    void ownModelFields()
    {
        // A signed-in user outside demo mode. The second route answers that no own model is
        // configured, so the test has to turn the form on itself.
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 900 }, { "frozen", 0 } } }, { "demoMode", false } };
        fixture.service.route("GET", "/api/auth/me", FakeReply::ok(me));
        fixture.service.route("GET", "/api/copilot/byok",
            FakeReply::ok(QJsonObject { { "configured", false }, { "enabled", false }, { "has_key", false } }));
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        app.windowContentShown();
        // The page is loaded only once the sign-in has arrived, so it starts signed in and does
        // not change under the test.
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->signedIn(), kWait);
        QVERIFY2(harness.loadPage("SettingsView { anchors.fill: parent; appState: App.appState }"),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        auto* card = window->findChild<ByokSettingsCard*>();
        QVERIFY(card);
        // The switch is turned on only after the settings have loaded; otherwise the reply's
        // `enabled: false` could arrive later and meet a form already switched on.
        QTRY_COMPARE_WITH_TIMEOUT(card->store()->loadState(), ByokSettingsStore::LoadState::Ready, kWait);
        card->setEnableSwitch(true);
        QTRY_VERIFY2_WITH_TIMEOUT(
            !namedExactly(window, QStringLiteral("API Key")).isEmpty(), qPrintable(dump(window)), kWait);
        const Entry key = namedExactly(window, QStringLiteral("API Key")).first();
        QCOMPARE(key.role, QAccessible::EditableText);
        // The state marks the password, not the role: the role is the same as that of the two
        // plain fields below.
        QVERIFY(key.state.passwordEdit);
        // No wait is needed for these two, as the key field of the same form has already appeared.
        for (const QString name : { QStringLiteral("API 地址"), QStringLiteral("模型名") }) {
            const QList<Entry> found = namedExactly(window, name);
            QVERIFY2(found.size() == 1 && found.first().role == QAccessible::EditableText, qPrintable(dump(window)));
        }
        // Unloaded before the check, so warnings raised while the page is torn down count as well.
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A field is read by its label, not by the example in its placeholder,
    // which is its description.
    void fieldsReadByTheirLabels_data()
    {
        // `page` is QML source that the test loads as it stands, `name` the label a field must be
        // read by, and `placeholder` the example it must have as its description.
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("placeholder");
        // The harness only loads the page, so a sheet has to open itself once it is complete.
        QTest::newRow("leaflet theme") << QByteArray("FoldCreateSheet { Component.onCompleted: open() }") << "折页主题"
                                       << "例如：社区咖啡店开业宣传";
        QTest::newRow("leaflet brand") << QByteArray("FoldCreateSheet { Component.onCompleted: open() }") << "品牌名"
                                       << "例如：Sorvex咖啡";
        QTest::newRow("drama title") << QByteArray(
            "DramaCreateSheet { initialMode: \"manual\"; Component.onCompleted: open() }")
                                     << "项目标题"
                                     << "例如：企鹅飞行员的霓虹夜";
        // The shot editor can be opened only when the project's board is there. The timer looks
        // every 50 ms and stops itself before it opens the editor, so the editor is opened once.
        QTest::newRow("shot dialogue") << QByteArray(
            "StackView { anchors.fill: parent; initialItem: DramaProjectDetailView { id: b; projectID: "
            "\"demo-drama-1\" } "
            "Timer { running: true; repeat: true; interval: 50; onTriggered: if (b.controller.content === "
            "DramaBoardController.Board) { running = false; b.controller.openNewShot() } } }")
                                       << "台词 / 旁白"
                                       << "这一镜说什么……";
        QTest::newRow("composer") << QByteArray("CopilotPageView { anchors.fill: parent }") << "发给阿澜的消息"
                                  << "说点什么，比如「帮我写个咖啡店海报咒语」";
    }
    void fieldsReadByTheirLabels()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, name);
        QFETCH(QString, placeholder);
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication::Options options;
        // The pages take their content from demo mode, so this test sets no routes, and the
        // project named in the shot row is a demo one.
        options.demoMode = true;
        harness.makeApp(options).windowContentShown();
        QVERIFY2(harness.loadPage(page), qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        // The field, not the section title over it that reads the same.
        const auto field = [&]() -> std::optional<Entry> {
            for (const Entry& entry : namedExactly(window, name)) {
                if (entry.role == QAccessible::EditableText)
                    return entry;
            }
            return std::nullopt;
        };
        // Each try searches the tree again. Once it has succeeded, the optional can be
        // dereferenced in the next comparison.
        QTRY_VERIFY2_WITH_TIMEOUT(field().has_value(), qPrintable(dump(window)), kWait);
        QCOMPARE(field()->description, placeholder);
        // The example may appear as an entry of its own, for instance as plain text, but no
        // editable field may have it as its name.
        for (const Entry& entry : namedExactly(window, placeholder))
            QVERIFY2(entry.role != QAccessible::EditableText, qPrintable(dump(window)));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // Every text of a ledger row is read out (type, source badge, remark,
    // date, amount), and so are the summary's balance and count.
    void ledgerRowsAndSummary()
    {
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 321 }, { "frozen", 0 } } }, { "demoMode", false } };
        fixture.service.route("GET", "/api/auth/me", FakeReply::ok(me));
        const QString createdAt = QStringLiteral("2025-03-08T21:40:00Z");
        // The two rows differ on purpose. The first has every field: -15 is read "-15", the type
        // "生成实扣" and the source `org` "企业池". The second has no remark, date or source and is still
        // read, as "每日签到" and "+10", the plus sign being added for a gain.
        const QJsonArray ledger { QJsonObject { { "id", "a" }, { "amount", -15 }, { "type", "GENERATION_SETTLE" },
                                      { "remark", "Sorvex·Veyl Pro 精绘" }, { "createdAt", createdAt },
                                      { "source", "org" } },
            QJsonObject { { "id", "b" }, { "amount", 10 }, { "type", "CHECKIN" } } };
        // The balance is 321 here and in the account reply, so the summary reads the same
        // whichever of them it has taken.
        fixture.service.route("GET", "/api/credits",
            FakeReply::ok(QJsonObject { { "balance", 321 }, { "frozen", 0 }, { "ledger", ledger }, { "total", 2 } }));
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        app.windowContentShown();
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->signedIn(), kWait);
        QVERIFY2(harness.loadPage("StackView { anchors.fill: parent; initialItem: LedgerView { pageSize: 20 } }"),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        // Formatted by `shortDate` because the text depends on the machine's time zone: 21:40 UTC
        // on 8 March reads "03-08 21:40" in UTC, but "03-09 05:40" eight hours east of it.
        const QString date = NRFormat::shortDate(createdAt);
        // An unreadable time stamp gives the empty text, and searching for that would find any
        // visible entry without a name.
        QVERIFY(!date.isEmpty());
        const QStringList names { QStringLiteral("生成实扣"), QStringLiteral("企业池"),
            QStringLiteral("Sorvex·Veyl Pro 精绘"), date, QStringLiteral("-15"), QStringLiteral("每日签到"),
            QStringLiteral("+10"), QStringLiteral("余额 321"), QStringLiteral("共 2 条") };
        // Every text is waited for on its own, and its name is put before the dump so that a
        // failure tells which one is missing.
        for (const QString& name : names)
            QTRY_VERIFY2_WITH_TIMEOUT(
                !namedExactly(window, name).isEmpty(), qPrintable(name + "\n" + dump(window)), kWait);
        // The caption is read with its figure, not once more on its own.
        QVERIFY2(namedExactly(window, QStringLiteral("余额")).isEmpty(), qPrintable(dump(window)));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The panel editor's brief counter and, once saved, its note are read out.
    void foldBriefCounterAndSavedNote()
    {
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 900 }, { "frozen", 0 } } }, { "demoMode", false } };
        fixture.service.route("GET", "/api/auth/me", FakeReply::ok(me));
        fixture.service.route(
            "GET", "/api/fold/projects", FakeReply::ok(QJsonObject { { "projects", QJsonArray {} } }));
        // 35 characters, which the counter has to read as "字数 35/900".
        const QString brief(35, QChar(u'字'));
        const QJsonObject project { { "id", "p1" }, { "title", "咖啡" }, { "folds", 3 }, { "status", "done" },
            { "designMode", "ai" },
            { "panels",
                QJsonArray { QJsonObject {
                    { "index", 0 }, { "label", "封面" }, { "imageStatus", "done" }, { "designBrief", brief } } } } };
        fixture.service.route("GET", "/api/fold/p1", FakeReply::ok(QJsonObject { { "project", project } }));
        // Saving is answered with the same project, so the brief stays as it was and the saved
        // note is the change the test looks for.
        fixture.service.route("PATCH", "/api/fold/p1", FakeReply::ok(QJsonObject { { "project", project } }));
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        app.windowContentShown();
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->signedIn(), kWait);
        // The sheet is given just a panel index, so the project it belongs to has to be open in
        // the store before the sheet is loaded.
        awaitTask(app.foldStore()->project()->openDetail(QStringLiteral("p1")));
        QVERIFY(app.foldStore()->project()->detail().has_value());
        QVERIFY2(harness.loadPage("Item { anchors.fill: parent; FoldPanelSheet { panelIndex: 0; "
                                  "Component.onCompleted: open() } }"),
            qPrintable(harness.error()));
        QQuickWindow* window = harness.window();
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(window, "foldBriefCounter"), kWait);
        QTRY_VERIFY2(!namedExactly(window, QStringLiteral("字数 35/900")).isEmpty(), qPrintable(dump(window)));
        // The note must be absent before the save; otherwise finding it afterwards would prove
        // nothing.
        QVERIFY(namedExactly(window, QStringLiteral("已保存 · 重出该面后才生效")).isEmpty());
        click(window, findVisible(window, "foldPanelSave"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisible(window, "foldSavedNote"), kWait);
        QTRY_VERIFY2(
            !namedExactly(window, QStringLiteral("已保存 · 重出该面后才生效")).isEmpty(), qPrintable(dump(window)));
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // A menu row reads its title, whether it can be chosen now, and the
    // shortcut it shows beside its title (as its description and as the key
    // of its action).
    void menuRows_data()
    {
        // The four rows are the combinations of with or without a shortcut and enabled or
        // disabled. Empty `keys` stand for no shortcut.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("with a shortcut") << "刷新当前页"
                                         << "Ctrl+R" << true;
        QTest::newRow("disabled, with a shortcut") << "新建生成"
                                                   << "Ctrl+N" << false;
        QTest::newRow("disabled") << "重命名"
                                  << "" << false;
        QTest::newRow("plain") << "删除"
                               << "" << true;
    }
    void menuRows()
    {
        QFETCH(QString, title);
        QFETCH(QString, keys);
        QFETCH(bool, enabled);
        QmlHarness harness(QStringLiteral("light"));
        // The values are placed between quotes in QML source, so a title or shortcut in the data
        // must not hold a quote or a backslash. The second item makes sure a row is found by its
        // title and not for being the only one.
        const QString page = QStringLiteral("Item { anchors.fill: parent; NRMenu { objectName: \"menu\"; "
                                            "NRMenuItem { text: \"%1\"; keys: \"%2\"; enabled: %3 } "
                                            "NRMenuItem { text: \"另一项\" } } }")
                                 .arg(title, keys, enabled ? QStringLiteral("true") : QStringLiteral("false"));
        QVERIFY2(harness.loadPage(page.toUtf8()), qPrintable(harness.error()));
        QObject* menu = harness.find(QStringLiteral("menu"));
        QVERIFY(menu);
        QMetaObject::invokeMethod(menu, "open");
        // Waits until the menu is fully open before its rows are looked up.
        QTRY_VERIFY(menu->property("opened").toBool());
        QList<Entry> rows;
        QTRY_VERIFY2((rows = namedExactly(harness.window(), title)).size() == 1, qPrintable(dump(harness.window())));
        const Entry& row = rows.first();
        QCOMPARE(row.role, QAccessible::MenuItem);
        QCOMPARE(bool(row.state.disabled), !enabled);
        QCOMPARE(row.description, keys);
        // "Ctrl+R" has to give a list of that one key. Without a shortcut the list has to be
        // empty, not a list holding one empty text.
        QCOMPARE(row.pressKeys, keys.isEmpty() ? QStringList() : QStringList { keys });
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The window's menu bar reads as a bar of menus: each title a menu that
    // opens its own, a row that opens a further menu says so, and the
    // appearance rows can be checked, the chosen one checked. The window's
    // rows are components made of the kit's row, as a page's may be.
    void windowMenuRoles()
    {
        RoadRun run;
        QVERIFY(startDemo(run, {}));
        // The bar is made after the window's first frame.
        QQuickItem* bar = nullptr;
        // The assignment in the condition keeps the bar that the last try found.
        QTRY_VERIFY_WITH_TIMEOUT(bar = run.window->findChild<QQuickItem*>(QStringLiteral("menuBar")), kWait);
        QAccessibleInterface* barRead = QAccessible::queryAccessibleInterface(bar);
        QVERIFY(barRead);
        QCOMPARE(barRead->role(), QAccessible::MenuBar);
        QStringList titles;
        // The children are read in their order, so the comparison of `titles` below also fails
        // when a menu is added, missing or moved.
        for (int i = 0; i < barRead->childCount(); ++i) {
            QAccessibleInterface* title = barRead->child(i);
            QVERIFY(title);
            const QString name = title->text(QAccessible::Name);
            QVERIFY2(title->role() == QAccessible::PopupMenu,
                qPrintable(QStringLiteral("%1 [%2]").arg(name).arg(int(title->role()))));
            QVERIFY2(title->state().hasPopup, qPrintable(name));
            titles << name;
        }
        // The parentheses keep the commas of the list from being taken as separators of the
        // macro's arguments.
        QCOMPARE(titles, (QStringList { "Sorvex", "文件", "编辑", "显示", "前往", "帮助" }));

        // Opened as a screen reader opens it, by the title's action.
        QAccessibleInterface* view = visibleRead(barRead, QStringLiteral("显示"));
        // The search may answer null, so the action is asked for only when the title was found,
        // and one check covers both cases.
        QAccessibleActionInterface* opens = view ? view->actionInterface() : nullptr;
        QVERIFY(opens);
        opens->doAction(QAccessibleActionInterface::pressAction());
        QList<Entry> trigger;
        QTRY_VERIFY2_WITH_TIMEOUT((trigger = namedExactly(run.window, QStringLiteral("外观"))).size() == 1,
            qPrintable(dump(run.window)), kWait);
        QCOMPARE(trigger.first().role, QAccessible::MenuItem);
        QVERIFY(trigger.first().state.hasPopup);
        // The row that opens the further menu is not a choice itself; only the rows inside that
        // menu can be checked.
        QVERIFY(!trigger.first().state.checkable);

        // Gathers the appearance rows that are visible now. Called again on each try, it reaches
        // three once the further menu is open.
        const auto appearanceRows = [&] {
            QList<Entry> rows;
            for (const char* name : { "跟随系统", "浅色", "深色" })
                rows += namedExactly(run.window, QString::fromUtf8(name));
            return rows;
        };
        // `trigger` is a copy and cannot be pressed, so the row is searched for once more as a
        // live interface.
        QAccessibleInterface* triggerRead
            = visibleRead(QAccessible::queryAccessibleInterface(run.window), QStringLiteral("外观"));
        QVERIFY(triggerRead && triggerRead->actionInterface());
        triggerRead->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QList<Entry> rows;
        QTRY_VERIFY2_WITH_TIMEOUT((rows = appearanceRows()).size() == 3, qPrintable(dump(run.window)), kWait);
        int checked = 0;
        for (const Entry& row : rows) {
            QCOMPARE(row.role, QAccessible::MenuItem);
            QVERIFY2(row.state.checkable, qPrintable(row.name));
            checked += row.state.checked ? 1 : 0;
        }
        // Exactly one row is checked. Which one is left open, so the test does not depend on the
        // appearance in use.
        QCOMPARE(checked, 1);
        run.expectNoWarnings();
    }

    void galleryLikeCount()
    {
        RoadRun run;
        SorvexApplication::Options options;
        options.section = AppSection::Gallery;
        QVERIFY(startDemo(run, options));
        GalleryStore* gallery = run.app->galleryStore();
        // Either list is enough to go on, as the search below looks through both.
        QTRY_VERIFY_WITH_TIMEOUT(!gallery->works().isEmpty() || !gallery->forYouWorks().isEmpty(), kWait);
        // Every tile on screen tells its like count with its heart.
        const auto counted = [&] {
            for (const GalleryWork& work : gallery->works() + gallery->forYouWorks()) {
                // A work without likes is passed over. The count is tested first because the name
                // search walks the whole accessibility tree for each work it is asked about.
                if (work.likeCount >= 1
                    && !named(run.window, { QStringLiteral("喜欢"), QString::number(work.likeCount) }).isEmpty())
                    return true;
            }
            return false;
        };
        // One work with a matching entry is enough, since which tiles are on screen is not known
        // here. Both lists and the tree are read again on each try, so works that arrive later
        // count too.
        QTRY_VERIFY2_WITH_TIMEOUT(counted(), qPrintable(dump(run.window)), kWait);
        run.expectNoWarnings();
    }
};

// The `.moc` include that follows is needed because the Q_OBJECT class is defined in this source
// file, not in a header.
SORVEX_TEST_MAIN(AccessibleNamesTest)
#include "tst_accessiblenames.moc"

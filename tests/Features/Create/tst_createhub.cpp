/*
 * Drives the create hub in two ways: as a bare controller bound to an AppState, and as real QML in
 * a window, once light and once dark. The QML run is one long walk in which a step starts from the
 * state the step before left, so the order of its blocks matters. It acts partly by mouse click
 * and partly through the page controller's parts, then waits with the QTRY macros for the sheets
 * to follow. Job progress runs on the fixture's clock, and warnings are checked after the scene is
 * gone.
 */
#include "Await.h"
#include "QmlHarness.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "Core/Design/ToastCenter.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Features/Create/CreateHubController.h"
#include "Features/Create/CreatePageController.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

// References the statically linked plugin so that the linker keeps it and its types get
// registered; the host's `import Sorvex` relies on that.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

// The toast and charge-notice hosts come after the hub, and QML paints later siblings on top, so
// their messages appear over the page.
const QByteArray hostQml = R"(
import QtQuick
import QtQuick.Controls.Basic
import Sorvex
ApplicationWindow {
    id: host
    width: 1320; height: 860; visible: true
    required property var appState
    required property var draft
    required property var genStore
    required property var industryStore
    CreateHub {
        anchors.fill: parent
        appState: host.appState
        draft: host.draft
        genStore: host.genStore
        industryStore: host.industryStore
    }
    ToastHost {}
    NRChargeNoticeHost {}
}
)";
} // namespace

// The hub's tabs, and the hub with the image page loaded offscreen in demo
// mode through every panel and sheet, failing on any QML warning.
class CreateHubTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;

    /// The panel sheet is open on `panel`: the sheet is up and shows that panel's view.
    static bool panelShown(const QmlHarness& harness, QObject* sheet, const char* view)
    {
        // Both halves are needed: the panels share one sheet, so `opened` alone would not tell
        // which view it holds.
        return sheet->property("opened").toBool() && !harness.objectsOfType(QString::fromLatin1(view), true).isEmpty();
    }

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void tabsFollowAppState()
    {
        // Declared before the hub, so it is destroyed after the controller that points at it.
        AppState state;
        CreateHubController hub;
        hub.setAppState(&state);
        QCOMPARE(hub.tabs().size(), 5);
        QStringList labels;
        for (const QVariant& tab : hub.tabs())
            labels << tab.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList { "图片", "视频", "漫剧", "折页", "作品库" }));
        // A fresh state is already on tab 0, so selecting it must emit no change; the spy would
        // count a needless write.
        QSignalSpy tabWrites(&state, &AppState::createTabChanged);
        hub.selectTab(0);
        QCOMPARE(tabWrites.size(), 0);
        hub.selectTab(4);
        QVERIFY(hub.worksShown());
        // Set while the works are shown, then read back after a trip to tab 1: the choice inside
        // the works tab outlives leaving it.
        hub.setWorksTab("video");
        hub.selectTab(1);
        QVERIFY(!hub.worksShown());
        QCOMPARE(hub.currentIndex(), 1);
        hub.selectTab(4);
        QCOMPARE(hub.worksTab(), QStringLiteral("video"));
        // A switch from elsewhere is followed too.
        state.setCreateTab(CreateTab::Image);
        QCOMPARE(hub.currentIndex(), 0);
        QVERIFY(!hub.worksShown());
    }

    void hubLoadsWithoutWarnings_data()
    {
        QTest::addColumn<QString>("appearance");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }
    void hubLoadsWithoutWarnings()
    {
        QFETCH(QString, appearance);
        // Lives outside the inner block, so the warnings it gathered can still be read once the
        // scene and the stores are gone.
        QmlHarness harness(appearance);
        {
            // The stores take a pointer to this state, so it is declared first and destroyed last.
            AppState state;
            state.enterDemoMode();
            state.setSection(AppSection::Create);
            CreateDraft draft;
            GenerationStore store(&state);
            IndustryStore industries(&state);
            // The keys must match the host's required properties: QML does not create an object
            // whose required property is left unset.
            QVERIFY2(harness.loadData(hostQml,
                         { { "appState", QVariant::fromValue(static_cast<QObject*>(&state)) },
                             { "draft", QVariant::fromValue(static_cast<QObject*>(&draft)) },
                             { "genStore", QVariant::fromValue(static_cast<QObject*>(&store)) },
                             { "industryStore", QVariant::fromValue(static_cast<QObject*>(&industries)) } }),
                qPrintable(harness.error()));
            QQuickWindow* window = harness.window();
            // The controller belongs to the scene, so it is looked up in the object tree and may
            // be used only until unload().
            auto* page = harness.root()->findChild<CreatePageController*>();
            QVERIFY(page);
            QObject* panelSheet = harness.find(QStringLiteral("panelSheet"));
            QObject* negativeSheet = harness.find(QStringLiteral("negativePromptSheet"));
            QVERIFY(panelSheet && negativeSheet);
            // The demo jobs arrive after loading; the detail step further down needs one of them
            // as the current frame.
            QTRY_VERIFY(store.rowCount() > 0);

            draft.setPrompt(QStringLiteral("一只在霓虹雨夜里的猫"));
            // Each console capsule opens its panel when clicked.
            const QList<std::tuple<QString, QString, const char*>> capsules {
                { "Sorvex·Skarn Lite", "model", "EnginePanel" }, { "1:1 · 1K", "size", "SizePanel" },
                { "1 张", "count", "CountPanel" }, { "参考图", "reference", "ReferencePanel" }
            };
            // The titles are those of a fresh draft, so this loop must run before anything changes
            // the engine, size, count or references.
            for (const auto& [title, panel, view] : capsules) {
                QQuickItem* capsule = nullptr;
                for (QObject* object : harness.objectsOfType(QStringLiteral("NRParamCapsule"), true)) {
                    if (object->property("title").toString() == title)
                        capsule = qobject_cast<QQuickItem*>(object);
                }
                QVERIFY2(capsule, qPrintable(title));
                WindowDriver::scrollIntoView(capsule); // the capsules scroll sideways in one row
                // Taken after the scroll, which moves the capsule within the scene; a point
                // computed earlier would miss it.
                const QPointF centre = capsule->mapToScene(QPointF(capsule->width() / 2, capsule->height() / 2));
                QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
                QTRY_COMPARE(page->panels()->activePanel(), panel);
                QTRY_VERIFY2(panelShown(harness, panelSheet, view), view);
                page->panels()->closePanel();
                // Waits for the sheet to leave the screen, not just to start closing, so that the
                // next click lands on a capsule.
                QTRY_VERIFY(!panelSheet->property("visible").toBool());
            }
            // Every panel by name, the industry one among them.
            const QList<QPair<QString, const char*>> panels { { "model", "EnginePanel" }, { "size", "SizePanel" },
                { "count", "CountPanel" }, { "reference", "ReferencePanel" }, { "industry", "IndustryPanel" } };
            for (const auto& [panel, view] : panels) {
                page->panels()->openPanel(panel);
                QTRY_VERIFY2(panelShown(harness, panelSheet, view), view);
                page->panels()->closePanel();
                QTRY_VERIFY(!panelSheet->property("visible").toBool());
            }
            // The detail sheet of a finished job.
            page->selection()->frameTapped(page->selection()->currentFrameId());
            QTRY_VERIFY(page->selection()->detailGen().has_value());
            // A function rather than a list taken once, so that the retrying comparison below
            // searches the object tree afresh until the sheet exists.
            const auto detailSheets
                = [&harness] { return harness.objectsOfType(QStringLiteral("GenerationDetailSheet")); };
            QTRY_COMPARE(detailSheets().size(), 1);
            QObject* detailSheet = detailSheets().constFirst();
            QTRY_VERIFY(detailSheet->property("opened").toBool());
            page->selection()->closeDetail();
            QTRY_VERIFY(!detailSheet->property("visible").toBool());
            // Industry mode: the negative prompt sheet, then the size panel of another engine.
            page->industryMode()->enterIndustry(QStringLiteral("food"));
            page->industryMode()->openNegativeSheet();
            QTRY_VERIFY(negativeSheet->property("opened").toBool());
            page->industryMode()->setEditingNegative(false);
            QTRY_VERIFY(!negativeSheet->property("visible").toBool());
            draft.setModel(QStringLiteral("gpt-image-2.5"));
            page->panels()->openPanel(QStringLiteral("size"));
            QTRY_VERIFY(panelShown(harness, panelSheet, "SizePanel"));
            page->panels()->closePanel();
            QTRY_VERIFY(!panelSheet->property("visible").toBool());
            // A demo job from the industry: rendering after two seconds on the clock.
            awaitTask(page->submitFlow()->submit());
            // The store already holds demo jobs, but the session list counts just the one
            // submitted here.
            QCOMPARE(page->selection()->sessionGenIds().size(), 1);
            const QString jobId = page->selection()->sessionGenIds().constFirst();
            QCOMPARE(store.job(jobId)->status, QStringLiteral("queued"));
            // Three seconds is past the two-second mark. The status is compared at once, with no
            // retry, because advancing the clock runs what has fallen due.
            fixture.clock().advance(3000);
            QCOMPARE(store.job(jobId)->status, QStringLiteral("rendering"));
            QVERIFY(harness.frame());
            // The works tab and back: the image page fades out and in again.
            QQuickItem* imagePage = nullptr;
            for (QObject* object : harness.objectsOfType(QStringLiteral("CreatePage")))
                imagePage = qobject_cast<QQuickItem*>(object);
            QVERIFY(imagePage);
            state.setCreateTab(CreateTab::Works);
            // Visibility drops when the fade has ended, so this waits out the whole fade before
            // switching back.
            QTRY_VERIFY(!imagePage->isVisible());
            state.setCreateTab(CreateTab::Image);
            page->industryMode()->exitIndustry();
            // Full opacity is required, so a fade that stopped partway would fail here.
            QTRY_COMPARE(imagePage->opacity(), 1.0);
            QVERIFY(harness.frame());
            // Unloads while the state, draft and stores are still alive; bindings left to outlive
            // them would lose their objects and could warn.
            harness.unload();
        }
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(CreateHubTest)
#include "tst_createhub.moc"

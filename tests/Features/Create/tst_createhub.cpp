#include "Await.h"
#include "ManualClock.h"
#include "QmlWarnings.h"
#include "TestMain.h"

#include "Core/Design/Brand.h"
#include "Core/Design/ToastCenter.h"
#include "Core/Platform/Preferences.h"
#include "Core/State/AppState.h"
#include "Core/State/CreateDraft.h"
#include "Core/State/GenerationStore.h"
#include "Core/State/IndustryStore.h"
#include "Features/Create/CreateHubController.h"
#include "Features/Create/CreatePageController.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {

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

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<Preferences> prefs;

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Basic"));
        dir = std::make_unique<QTemporaryDir>();
        prefs = std::make_unique<Preferences>(dir->filePath("prefs.ini"));
        Preferences::setShared(prefs.get());
        QmlWarnings::install();
    }
    void cleanupTestCase()
    {
        QmlWarnings::uninstall();
        Preferences::setShared(nullptr);
    }

    void tabsFollowAppState()
    {
        AppState state;
        CreateHubController hub;
        hub.setAppState(&state);
        QCOMPARE(hub.tabs().size(), 5);
        QStringList labels;
        for (const QVariant &tab : hub.tabs())
            labels << tab.toMap().value("label").toString();
        QCOMPARE(labels, (QStringList{"图片", "视频", "漫剧", "折页", "作品库"}));
        QSignalSpy tabWrites(&state, &AppState::createTabChanged);
        hub.selectTab(0);
        QCOMPARE(tabWrites.size(), 0);
        hub.selectTab(4);
        QVERIFY(hub.worksShown());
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
        Brand::shared().setAppearance(appearance);
        QmlWarnings::messages().clear();
        {
            ScopedManualClock clock;
            AppState state;
            state.enterDemoMode();
            state.setSection(AppSection::Create);
            CreateDraft draft;
            GenerationStore store(&state);
            IndustryStore industries(&state);
            QQmlEngine engine;
            engine.addImportPath(QStringLiteral("qrc:/"));
            QQmlComponent component(&engine);
            component.setData(hostQml, QUrl(QStringLiteral("qrc:/tst_createhub/Host.qml")));
            QVERIFY2(component.isReady(), qPrintable(component.errorString()));
            std::unique_ptr<QObject> root(component.createWithInitialProperties(
                {{"appState", QVariant::fromValue(static_cast<QObject *>(&state))},
                 {"draft", QVariant::fromValue(static_cast<QObject *>(&draft))},
                 {"genStore", QVariant::fromValue(static_cast<QObject *>(&store))},
                 {"industryStore", QVariant::fromValue(static_cast<QObject *>(&industries))}}));
            QVERIFY2(root, qPrintable(component.errorString()));
            auto *window = qobject_cast<QQuickWindow *>(root.get());
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            auto *page = root->findChild<CreatePageController *>();
            QVERIFY(page);
            QTRY_VERIFY(store.rowCount() > 0);

            draft.setPrompt(QStringLiteral("一只在霓虹雨夜里的猫"));
            // Each console capsule opens its panel when clicked.
            const QList<QPair<QString, QString>> capsules{
                {"Sorvex·Skarn Lite", "model"}, {"1:1 · 1K", "size"}, {"1 张", "count"}, {"参考图", "reference"}};
            for (const auto &[title, panel] : capsules) {
                QQuickItem *capsule = nullptr;
                for (QQuickItem *item : root->findChildren<QQuickItem *>()) {
                    if (item->property("title").toString() == title && item->isVisible()
                        && QString::fromLatin1(item->metaObject()->className()).contains("CreateConsoleCapsule"))
                        capsule = item;
                }
                QVERIFY2(capsule, qPrintable(title));
                const QPointF centre = capsule->mapToScene(QPointF(capsule->width() / 2, capsule->height() / 2));
                QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
                QTRY_COMPARE(page->panels()->activePanel(), panel);
                page->panels()->closePanel();
                QTest::qWait(20);
            }
            for (const QString &panel : {"model", "size", "count", "reference", "industry"}) {
                page->panels()->openPanel(panel);
                QTest::qWait(50);
                page->panels()->closePanel();
            }
            // The detail sheet of a finished job, then the polish sheet.
            page->selection()->frameTapped(page->selection()->currentFrameId());
            QTRY_VERIFY(page->selection()->detailGen().has_value());
            QTest::qWait(50);
            page->selection()->closeDetail();
            QTest::qWait(50);
            page->industryMode()->enterIndustry(QStringLiteral("food"));
            page->industryMode()->openNegativeSheet();
            QTest::qWait(50);
            page->industryMode()->setEditingNegative(false);
            draft.setModel(QStringLiteral("gpt-image-2.5"));
            page->panels()->openPanel(QStringLiteral("size"));
            QTest::qWait(50);
            page->panels()->closePanel();
            awaitTask(page->submitFlow()->submit());
            clock.clock.advance(3000);
            QTest::qWait(50);
            state.setCreateTab(CreateTab::Works);
            QTest::qWait(50);
            state.setCreateTab(CreateTab::Image);
            page->industryMode()->exitIndustry();
            QTest::qWait(50);
        }
        QVERIFY2(QmlWarnings::messages().isEmpty(), qPrintable(QmlWarnings::messages().join(QLatin1Char('\n'))));
    }
};

SORVEX_TEST_MAIN(CreateHubTest)
#include "tst_createhub.moc"

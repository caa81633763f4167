/*
 * Finds out whether the wheel alone can bring a sheet's lowest button into view, whatever part of
 * the sheet the pointer is over. A data row names the sheet and an item inside it; the test loads
 * the sheet, checkSheet() finds the popup around that item and waits for its layout, and
 * unreachedFrom() wheels at a grid of points and returns those that failed. The demo sheets run in
 * demo mode, while the panel sheet first needs a sign-in and a leaflet opened from the fake
 * service.
 */
#include "Await.h"
#include "QmlHarness.h"
#include "RoadRun.h"
#include "ServiceFixture.h"
#include "TestMain.h"
#include "WindowDriver.h"

#include "App/SorvexApplication.h"
#include "Core/State/AppState.h"
#include "Features/Fold/FoldOpenProject.h"
#include "Features/Fold/FoldStore.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>
#include <QWheelEvent>

Q_IMPORT_QML_PLUGIN(SorvexPlugin)

using namespace WindowDriver;

namespace {
// Bounds the wait for a sheet to open; each point of the grid gets a twentieth of it.
constexpr int kWait = SORVEX_TEST_WAIT_MS;

// One notch of a common mouse wheel: 120 eighths of a degree, negative for down. It is sent to the
// window and not to an item, so Qt Quick picks the receiver by position, and a control that
// swallows the wheel shows up as it would for a user.
void wheelDown(QQuickWindow* window, QPointF at)
{
    QWheelEvent event(
        at, window->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(window, &event);
}

void collect(QQuickItem* item, const char* type, QList<QQuickItem*>& out)
{
    // An item is not visible when its parent is hidden, so the whole branch can be left out.
    if (!item->isVisible())
        return;
    // Matches by class name, derived classes included, so the private Qt Quick headers are not
    // needed.
    if (item->inherits(type))
        out.append(item);
    const auto children = item->childItems();
    for (QQuickItem* child : children)
        collect(child, type, out);
}

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

/// The open sheet (a popup) whose content holds an item named `name`.
QQuickItem* openSheetContent(QQuickWindow* window, const QString& name)
{
    // Starts from a visible item and climbs to the popup item around it. While the sheet is still
    // closed this gives null, which lets checkSheet() ask again until it opens.
    QQuickItem* named = findVisible(window->contentItem(), name);
    for (QQuickItem* p = named; p; p = p->parentItem()) {
        if (p->inherits("QQuickPopupItem"))
            return p;
    }
    return nullptr;
}

QJsonObject panel(int index, const QJsonObject& extra = {})
{
    QJsonObject o { { "index", index }, { "label", QStringLiteral("面%1").arg(index) }, { "imageStatus", "done" },
        { "title", "标题" }, { "body", "正文" } };
    // insert() replaces the value of a key already there, so `extra` can override a default as
    // well as add to it.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}
} // namespace

// Every sheet at the window's default size keeps its buttons within reach:
// wherever the pointer is over the sheet (its title bar, a picture, a
// field, a margin), the wheel scrolls the sheet until its lowest button is
// in sight.
class SheetReachTest : public QObject
{
    Q_OBJECT

    ServiceFixture fixture;
    RoadShots shots { QStringLiteral("sheet-") };

    /// Wheels down at points all over `sheet` (each time from the top) and
    /// names the points where its lowest button stayed out of sight.
    static QStringList unreachedFrom(QQuickWindow* window, QQuickItem* sheet)
    {
        QList<QQuickItem*> buttons;
        // Buttons and scroll views are gathered once and used for the whole sweep, so the sheet
        // must keep these items while it is wheeled.
        collect(sheet, "QQuickAbstractButton", buttons);
        QList<QQuickItem*> views;
        collect(sheet, "QQuickFlickable", views);
        // Without a button the lowest one below would be read from an empty list; reporting it
        // also keeps such a sheet from passing unchecked.
        if (buttons.isEmpty())
            return { QStringLiteral("no button") };
        const auto lowest = [&buttons] {
            return *std::max_element(buttons.cbegin(), buttons.cend(),
                [](QQuickItem* a, QQuickItem* b) { return sceneRect(a).bottom() < sceneRect(b).bottom(); });
        };
        const auto toTop = [&views] {
            // The content of a Flickable may begin at an origin other than 0, so its top is
            // `originY`.
            for (QQuickItem* view : views)
                view->setProperty("contentY", view->property("originY"));
        };
        toTop();
        QQuickItem* last = lowest();
        const QRectF shown = sceneRect(sheet);
        QStringList unreached;
        // Points start 12 inside the edges. On a sheet 560 wide and 600 high, x takes 12, 122,
        // 232, 342 and 452, and y runs from 12 to 572 in nine steps: 45 points.
        for (qreal y = shown.top() + 12; y < shown.bottom() - 8; y += 70) {
            for (qreal x = shown.left() + 12; x < shown.right() - 8; x += 110) {
                toTop();
                QCoreApplication::processEvents();
                for (int i = 0; i < 40; ++i)
                    wheelDown(window, QPointF(x, y));
                // Scrolling may be animated, so the position is polled. The whole button has to
                // lie inside the sheet; one that is partly cut off counts as out of sight.
                const bool inSight = QTest::qWaitFor([&] { return shown.contains(sceneRect(last)); }, kWait / 20);
                if (!inSight)
                    unreached << QStringLiteral("(%1, %2)").arg(x - shown.left()).arg(y - shown.top());
            }
        }
        toTop();
        return unreached;
    }

    void checkSheet(QmlHarness& harness, const QString& inside)
    {
        QQuickWindow* window = harness.window();
        // The result depends on how much of a sheet fits, so it holds for this window size only.
        QCOMPARE(window->size(), QSize(1320, 860));
        QQuickItem* sheet = nullptr;
        // The assignment is part of the condition, so each retry looks the sheet up again and the
        // last result stays in `sheet`.
        QTRY_VERIFY_WITH_TIMEOUT((sheet = openSheetContent(window, inside)) != nullptr, kWait);
        // Opened and laid out.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->height() > 300, kWait);
        QVERIFY(harness.frame());
        shots.take(window, QStringLiteral("light"), QString::fromLatin1(QTest::currentDataTag()) + "-top");
        const QStringList unreached = unreachedFrom(window, sheet);
        QVERIFY2(unreached.isEmpty(), qPrintable(unreached.join(QStringLiteral(" "))));
        // Wheeled down from over its picture (or its top), as a user would.
        for (int i = 0; i < 40; ++i)
            wheelDown(window, sceneRect(sheet).topLeft() + QPointF(sheet->width() / 2, 120));
        // Nothing is checked after this wheeling; it serves the picture.
        shots.take(window, QStringLiteral("light"), QString::fromLatin1(QTest::currentDataTag()) + "-wheeled");
    }

private Q_SLOTS:
    void init() { fixture.begin(); }
    void cleanup() { fixture.end(); }

    void demoSheets_data()
    {
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("inside"); // an item of the sheet
        QTest::newRow("new leaflet") << QByteArray("FoldCreateSheet { Component.onCompleted: open() }")
                                     << "foldThemeField";
        QTest::newRow("new drama, story")
            << QByteArray("DramaCreateSheet { Component.onCompleted: open() }") << "dramaStoryField";
        QTest::newRow("new drama, by hand")
            << QByteArray("DramaCreateSheet { initialMode: \"manual\"; Component.onCompleted: open() }")
            << "dramaTitleField";
        // The new-shot sheet belongs to the drama board, which has to be loaded first. The timer
        // looks every 50 ms and stops itself before opening the sheet, so it opens once.
        QTest::newRow("new shot") << QByteArray(
            "StackView { anchors.fill: parent; initialItem: DramaProjectDetailView { id: b; projectID: "
            "\"demo-drama-1\" } "
            "Timer { running: true; repeat: true; interval: 50; onTriggered: if (b.controller.content === "
            "DramaBoardController.Board) { running = false; b.controller.openNewShot() } } }")
                                  << "dramaSceneField";
        QTest::newRow("password reset") << QByteArray("ResetPasswordView { Component.onCompleted: open() }")
                                        << "emailField";
    }
    void demoSheets()
    {
        QFETCH(QByteArray, item);
        QFETCH(QString, inside);
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication::Options options;
        options.demoMode = true;
        harness.makeApp(options).windowContentShown();
        QVERIFY2(harness.loadPage(item), qPrintable(harness.error()));
        checkSheet(harness, inside);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }

    // The panel editor of a leaflet from the service: a picture over the
    // form, both forms.
    void panelSheet_data()
    {
        QTest::addColumn<QString>("designMode");
        QTest::addColumn<QString>("inside");
        // The awaited item differs by mode: if the sheet showed the other form, the wait in
        // checkSheet() would run out.
        QTest::newRow("AI design brief") << "ai"
                                         << "foldBriefField";
        QTest::newRow("composition") << "compose"
                                     << "foldPanelTitleField";
    }
    void panelSheet()
    {
        QFETCH(QString, designMode);
        QFETCH(QString, inside);
        const QJsonObject me { { "user", QJsonObject { { "id", "u1" }, { "nickname", "u" } } },
            { "credits", QJsonObject { { "balance", 900 }, { "frozen", 0 } } }, { "demoMode", false } };
        fixture.service.route("GET", "/api/auth/me", FakeReply::ok(me));
        const QJsonArray stats { QJsonObject { { "num", "100" }, { "label", "亩" } },
            QJsonObject { { "num", "9" }, { "label", "米" } }, QJsonObject { { "num", "3" }, { "label", "座" } } };
        const QJsonObject project { { "id", "p1" }, { "title", "咖啡" }, { "folds", 3 }, { "status", "done" },
            { "designMode", designMode },
            { "panels", QJsonArray { panel(0, { { "stats", stats }, { "designBrief", "整面设计" } }) } } };
        fixture.service.route("GET", "/api/fold/p1", FakeReply::ok(QJsonObject { { "project", project } }));
        QmlHarness harness(QStringLiteral("light"));
        SorvexApplication& app = harness.makeApp();
        app.windowContentShown();
        QTRY_VERIFY_WITH_TIMEOUT(app.appState()->signedIn(), kWait);
        // The sheet is given just a panel index, so the leaflet with that panel has to be open in
        // the store before the sheet loads.
        awaitTask(app.foldStore()->project()->openDetail(QStringLiteral("p1")));
        QVERIFY(app.foldStore()->project()->detail().has_value());
        QVERIFY2(harness.loadPage("Item { anchors.fill: parent; FoldPanelSheet { panelIndex: 0; "
                                  "Component.onCompleted: open() } }"),
            qPrintable(harness.error()));
        checkSheet(harness, inside);
        harness.unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(harness);
    }
};

SORVEX_TEST_MAIN(SheetReachTest)
#include "tst_sheetreach.moc"

/*
 * Loads one QML scene for the whole run, then checks which backdrop each glass surface reports and
 * whether backdrops are active. The test functions reach the scene's objects by objectName and
 * read their QML properties as QVariants, so a name has to match in the scene, the data rows and
 * the lookups. As the scene is shared, a change made by one test is visible to those after it: Qt
 * Test runs the slots in declaration order, and the last one destroys a surface that an earlier
 * one looks up.
 */
#include "QmlHarness.h"
#include "TestMain.h"

#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickWindow>

// Links the QML module's static plugin into the test, so that the scene's import of it can be
// resolved.
Q_IMPORT_QML_PLUGIN(SorvexPlugin)

namespace {
// Glass surfaces in the places that matter for finding their backdrop.
const QByteArray scene = R"(
import QtQuick
import Sorvex
Window {
    width: 400; height: 300
    property Item nrBackdrop: windowBackdrop
    Item { id: windowSource; anchors.fill: parent }
    NRBackdrop { objectName: "windowBackdrop"; id: windowBackdrop; sourceItem: windowSource }

    Item {
        objectName: "page"
        anchors.fill: parent
        property Item nrBackdrop: pageBackdrop
        Item {
            id: pageSource
            anchors.fill: parent
            NRGlass { objectName: "insidePageSource"; width: 40; height: 20 }
        }
        NRBackdrop { objectName: "pageBackdrop"; id: pageBackdrop; sourceItem: pageSource }
        NRGlass { objectName: "onPage"; width: 40; height: 20 }
        Item {
            width: 100; height: 100
            NRGlass { objectName: "nestedOnPage"; width: 40; height: 20 }
        }
        Item {
            width: 100; height: 100
            layer.enabled: true
            NRGlass { objectName: "inLayer"; width: 40; height: 20 }
        }
        NRGlass {
            objectName: "chosen"
            width: 40; height: 20
            backdrop: windowBackdrop
        }
    }
    Item {
        objectName: "elsewhere"
        NRGlass { objectName: "offPage"; width: 40; height: 20 }
    }
}
)";
} // namespace

// Which blurred backdrop each glass surface takes: the nearest ancestor's,
// else the window's; never one whose source contains the surface (it would
// draw itself), and none inside a layer (its window position is unknown).
class GlassBackdropTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<QmlHarness> harness;
    // Taken from the harness in initTestCase and never deleted here; it is cleared before the
    // harness unloads the scene.
    QQuickWindow* window = nullptr;

    // Searches the window's QObject children recursively. An unknown name gives null, which the
    // callers dereference unchecked.
    QObject* named(const QString& name) const { return window->findChild<QObject*>(name); }
    QString foundName(const QString& glass) const
    {
        // A null item in the property becomes "none", so the rows can compare plain strings.
        auto* found = named(glass)->property("found").value<QObject*>();
        return found ? found->objectName() : QStringLiteral("none");
    }

private Q_SLOTS:
    void initTestCase()
    {
        harness = std::make_unique<QmlHarness>();
        QVERIFY2(harness->loadData(scene), qPrintable(harness->error()));
        window = harness->window();
        QVERIFY(window);
    }
    void cleanupTestCase()
    {
        window = nullptr;
        // Unloading comes before the warning check, so that the check follows the teardown of the
        // scene too.
        harness->unload();
        QMLHARNESS_VERIFY_NO_WARNINGS(*harness);
        harness.reset();
    }

    void findsItsBackdrop_data()
    {
        QTest::addColumn<QString>("glass");
        QTest::addColumn<QString>("backdrop");
        QTest::newRow("on the page") << "onPage"
                                     << "pageBackdrop";
        QTest::newRow("nested deeper on the page") << "nestedOnPage"
                                                   << "pageBackdrop";
        // The nearest backdrop belongs to the page, but its source item contains this surface, so
        // the search has to go on to the window's.
        QTest::newRow("inside the page backdrop's own source") << "insidePageSource"
                                                               << "windowBackdrop";
        QTest::newRow("outside any page") << "offPage"
                                          << "windowBackdrop";
        QTest::newRow("inside a layer") << "inLayer"
                                        << "none";
    }
    void findsItsBackdrop()
    {
        QFETCH(QString, glass);
        QFETCH(QString, backdrop);
        QCOMPARE(foundName(glass), backdrop);
    }

    void followsItsParent()
    {
        auto* glass = qobject_cast<QQuickItem*>(named(QStringLiteral("onPage")));
        auto* page = qobject_cast<QQuickItem*>(named(QStringLiteral("page")));
        // This changes only the visual parent. The QObject parent stays, so the lookup by name
        // still finds the surface after the move.
        glass->setParentItem(qobject_cast<QQuickItem*>(named(QStringLiteral("elsewhere"))));
        QCOMPARE(foundName(QStringLiteral("onPage")), QStringLiteral("windowBackdrop"));
        // Moving back checks the other direction and also restores the shared scene for the next
        // test.
        glass->setParentItem(page);
        QCOMPARE(foundName(QStringLiteral("onPage")), QStringLiteral("pageBackdrop"));
    }

    // A surface holds its backdrop (which then draws) only where the renderer
    // draws shaders; the software renderer gets the translucent fill and the
    // backdrops stay idle.
    void backdropsDrawOnlyWhenUsed()
    {
        const bool effects = window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
        auto* pageBackdrop = named(QStringLiteral("pageBackdrop"));
        auto* chosen = named(QStringLiteral("chosen"));
        QCOMPARE(chosen->property("activeBackdrop").value<QObject*>() != nullptr, effects);
        QCOMPARE(pageBackdrop->property("active").toBool(), effects);
        if (effects) {
            const int users = pageBackdrop->property("users").toInt();
            // Destroying a surface must release its hold on the backdrop, so the count falls by
            // one. The surface stays gone, so a test that needs it has to run earlier.
            delete named(QStringLiteral("nestedOnPage"));
            QCOMPARE(pageBackdrop->property("users").toInt(), users - 1);
        }
    }
};

SORVEX_TEST_MAIN(GlassBackdropTest)
#include "tst_glassbackdrop.moc"
